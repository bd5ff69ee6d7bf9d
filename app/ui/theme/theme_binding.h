#pragma once

#include <QCoroTask>

#include "app/ui/theme/theme.h"

namespace vf {

class LocaleSettings;
class SettingsNotifier;

// Feeds a theme from the application: the theme mode and accent of the
// settings (only a change of one of them reaches it), the platform's colours
// read at start, and the layout direction of the interface language. Every
// change of brightness applies the system interface for it.
void bindTheme(Theme& theme, SettingsNotifier& settings, const OptionalColorSchemes& dynamic,
               LocaleSettings& locales);

// Where the desktop's colour-scheme preference arrives (the portal reader):
// the theme mode `system` follows it.
void setSystemPrefersDark(Theme& theme, bool dark);

// The system interface for a brightness: no system bars on the desktop,
// the main window's brightness through the window manager.
QCoro::Task<> applySystemUiForTheme(Brightness brightness);

}  // namespace vf
