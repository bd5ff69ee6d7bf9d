#include "app/ui/theme/theme_binding.h"

#include "app/base/logging.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/window_brightness.h"
#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

bool isRightToLeft(AppLocale locale) {
    return toPlatformLocale(locale).textDirection() == Qt::RightToLeft;
}

// Side work: a failure of the window manager is logged and changes nothing.
QCoro::Task<> applySystemUiLogged(Brightness brightness) {
    try {
        co_await applySystemUiForTheme(brightness);
    } catch (const std::exception& e) {
        loggers::screens().warning(QStringLiteral("Applying the window brightness failed"),
                                   QString::fromUtf8(e.what()));
    }
}

}  // namespace

void bindTheme(Theme& theme, SettingsNotifier& settings, const OptionalColorSchemes& dynamic,
               LocaleSettings& locales) {
    ThemeInputs inputs = theme.inputs();
    inputs.mode = settings.state().themeMode;
    inputs.accent = settings.state().primaryColor;
    inputs.dynamic = dynamic;
    inputs.rightToLeft = isRightToLeft(locales.currentLocale());
    theme.setInputs(inputs);

    QObject::connect(&settings, &SettingsNotifier::changed, &theme, [&theme, &settings] {
        ThemeInputs next = theme.inputs();
        next.mode = settings.state().themeMode;
        next.accent = settings.state().primaryColor;
        theme.setInputs(next);
    });
    QObject::connect(&locales, &LocaleSettings::localeApplied, &theme, [&theme](AppLocale locale) {
        ThemeInputs next = theme.inputs();
        next.rightToLeft = isRightToLeft(locale);
        theme.setInputs(next);
    });
    // The window's brightness now and on every change.
    QCoro::connect(applySystemUiLogged(theme.targetScheme().brightness), &theme, [] {});
    QObject::connect(&theme, &Theme::brightnessChanged, &theme, [&theme] {
        QCoro::connect(applySystemUiLogged(theme.targetScheme().brightness), &theme, [] {});
    });
}

void setSystemPrefersDark(Theme& theme, bool dark) {
    ThemeInputs next = theme.inputs();
    next.systemPrefersDark = dark;
    theme.setInputs(next);
}

QCoro::Task<> applySystemUiForTheme(Brightness brightness) {
    // The window's frame follows the theme; there are no system bars to
    // style here.
    if (DesktopIntegration* desktop = desktopIntegration()) {
        applyWindowBrightness(desktop->window(), brightness == Brightness::dark);
    }
    co_return;
}

}  // namespace vf
