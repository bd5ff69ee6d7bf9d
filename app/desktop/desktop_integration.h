#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "app/base/clock.h"
#include "app/settings/settings_state.h"

class QWindow;

namespace vf {

class AppLifecycle;
class DisplayQuery;
class PlatformColorScheme;
class ShowEndings;
class SleepNotifier;
class TrayIcon;
class WindowManager;
class WindowWatcher;

// The platform services the desktop runs on; tests hand in fakes.
struct DesktopPlatform {
    std::unique_ptr<WindowManager> window;
    std::unique_ptr<DisplayQuery> displays;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<PlatformColorScheme> colorScheme;
    std::shared_ptr<Clock> clock;
};

// The real ones, over the host's main window.
DesktopPlatform systemDesktopPlatform();

// Everything that makes the application live on the desktop, made by the
// desktop start and kept for the life of the process: the window and its
// watcher, the tray entry, quitting and closing, the desktop's colour
// scheme, and sleep and termination.
class DesktopIntegration : public QObject {
    Q_OBJECT
  public:
    explicit DesktopIntegration(DesktopPlatform platform, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    WindowManager& window() const { return *platform_.window; }
    const DisplayQuery& displays() const { return *platform_.displays; }
    TrayIcon& tray() const { return *platform_.tray; }
    PlatformColorScheme& colorScheme() const { return *platform_.colorScheme; }
    Clock& clock() const { return *platform_.clock; }
    WindowWatcher& watcher() const { return *watcher_; }
    AppLifecycle& lifecycle() const { return *lifecycle_; }
    SleepNotifier& sleep() const { return *sleep_; }

    // Watches the window's events; the first frame turns prevent-close on.
    void watchWindow(QWindow* window);

    // The theme mode in effect now (the settings once they exist).
    void setThemeModeSource(std::function<ThemeMode()> themeMode) {
        themeMode_ = std::move(themeMode);
    }
    // Whether a theme mode shows dark: system follows the desktop.
    bool isDark(ThemeMode mode) const;
    // The window frame follows the theme mode.
    void applyThemeBrightness(ThemeMode mode);
    // The desktop's scheme changed: only theme mode `system` follows it.
    void onPlatformBrightnessChanged();

  private:
    DesktopPlatform platform_;
    std::unique_ptr<WindowWatcher> watcher_;
    std::unique_ptr<AppLifecycle> lifecycle_;
    std::unique_ptr<SleepNotifier> sleep_;
    std::function<ThemeMode()> themeMode_;
};

// The process's desktop integration; null before the desktop start made it,
// after it was removed (and on platforms without one).
DesktopIntegration* desktopIntegration();
// Makes `desktop` (not null) the process's one and returns it.
DesktopIntegration& installDesktopIntegration(std::unique_ptr<DesktopIntegration> desktop);
// Destroys the installed one, if any.
void removeDesktopIntegration();

}  // namespace vf
