#include "app/desktop/desktop_integration.h"

#include <QQuickWindow>

#include "app/base/host_environment.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/platform_color_scheme.h"
#include "app/desktop/show_endings.h"
#include "app/desktop/sleep_notifier.h"
#include "app/desktop/tray_icon.h"
#include "app/desktop/window_brightness.h"
#include "app/desktop/window_manager.h"
#include "app/desktop/window_watcher.h"

namespace vf {

namespace {

// Before the container exists no show can run.
class NoShows : public ShowEndings {
  public:
    RunningShows running() const override { return {}; }
    QCoro::Task<bool> endOutgoingShow() override { co_return true; }
    QCoro::Task<> endOutgoingSession(EndSessionOptions) override { co_return; }
    QCoro::Task<> endIncomingSession(EndSessionOptions) override { co_return; }
    QCoro::Task<> endLocalShow() override { co_return; }
};

std::unique_ptr<DesktopIntegration>& installed() {
    static std::unique_ptr<DesktopIntegration> desktop;
    return desktop;
}

}  // namespace

DesktopPlatform systemDesktopPlatform() {
    DesktopPlatform platform;
    platform.window = std::make_unique<QtWindowManager>(hostEnvironment().window);
    platform.displays = std::make_unique<ScreenDisplayQuery>();
    platform.tray = std::make_unique<SystemTrayIcon>();
    platform.colorScheme = std::make_unique<PortalColorScheme>();
    platform.clock = systemClock();
    return platform;
}

DesktopIntegration::DesktopIntegration(DesktopPlatform platform, QObject* parent)
    : QObject(parent), platform_(std::move(platform)) {
    watcher_ = std::make_unique<WindowWatcher>(*platform_.window, platform_.clock);
    lifecycle_ = std::make_unique<AppLifecycle>(*platform_.window, *watcher_, *platform_.tray,
                                                std::make_shared<NoShows>(), platform_.clock);
    sleep_ = std::make_unique<SleepNotifier>();
    connect(platform_.colorScheme.get(), &PlatformColorScheme::changed, this,
            &DesktopIntegration::onPlatformBrightnessChanged);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::watchWindow(QWindow* window) {
    if (!window) {
        return;
    }
    window->installEventFilter(watcher_.get());
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        connect(quick, &QQuickWindow::frameSwapped, lifecycle_.get(),
                &AppLifecycle::enablePreventClose,
                static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    } else {
        lifecycle_->enablePreventClose();
    }
}

bool DesktopIntegration::isDark(ThemeMode mode) const {
    switch (mode) {
        case ThemeMode::dark:
            return true;
        case ThemeMode::light:
            return false;
        case ThemeMode::system:
            break;
    }
    return platform_.colorScheme->isDark();
}

void DesktopIntegration::applyThemeBrightness(ThemeMode mode) {
    applyWindowBrightness(*platform_.window, isDark(mode));
}

void DesktopIntegration::onPlatformBrightnessChanged() {
    if (themeMode_ && themeMode_() == ThemeMode::system) {
        applyWindowBrightness(*platform_.window, platform_.colorScheme->isDark());
    }
}

DesktopIntegration* desktopIntegration() {
    return installed().get();
}

DesktopIntegration& installDesktopIntegration(std::unique_ptr<DesktopIntegration> desktop) {
    Q_ASSERT(desktop);
    installed() = std::move(desktop);
    return *installed();
}

void removeDesktopIntegration() {
    installed().reset();
}

}  // namespace vf
