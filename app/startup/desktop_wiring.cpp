// The desktop integration joined to the provider container: what quitting,
// closing and the tray need of the settings, discovery, the shows and the
// screens.

#include "app/base/app_container.h"
#include "app/base/logging.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/app_screens.h"
#include "app/desktop/app_window_calls.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/show_endings.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/scan_controller.h"
#include "app/settings/settings_notifier.h"
#include "app/startup/app_services.h"
#include "app/startup/provider_parts.h"

namespace vf {

namespace {

// The headless screens of a desktop: bringing the window forward (a second
// start, a pairing request) activates the main window.
class DesktopHeadlessScreens : public AppScreens {
  public:
    QCoro::Task<> bringWindowForward() override {
        if (DesktopIntegration* desktop = desktopIntegration()) {
            desktop->lifecycle().activateAppWindow(false);
        }
        co_return;
    }
    QCoro::Task<> bringWindowForwardOnce() override {
        if (DesktopIntegration* desktop = desktopIntegration()) {
            co_await desktop->lifecycle().activateAppWindowOnce();
        }
    }
};

QCoro::Task<> startForcedQuickScan(AppContainer& container) {
    loggers::trayHelper().fine(QStringLiteral("Window brought forward: forced quick scan"));
    try {
        co_await container.read(scanControllerProvider).quickScan(true);
    } catch (const std::exception& e) {
        loggers::trayHelper().warning(QStringLiteral("Quick scan failed"),
                                      QString::fromUtf8(e.what()));
    }
}

}  // namespace

void connectDesktopToContainer(AppContainer& container) {
    DesktopIntegration* desktop = desktopIntegration();
    if (!desktop) {
        return;
    }
    if (!container.contains(appScreensProvider)) {
        container.override(appScreensProvider,
                           std::shared_ptr<AppScreens>(std::make_shared<DesktopHeadlessScreens>()));
    }
    AppContainer* services = &container;
    DesktopHooks hooks;
    hooks.closeToTray = [services] { return services->read(settingsProvider).state().closeToTray; };
    hooks.announceExit = [services] { return services->read(multicastProvider).announceExit(); };
    hooks.startForcedQuickScan = [services] { startForcedQuickScan(*services); };
    hooks.screens = [services] { return services->readShared(appScreensProvider); };
    hooks.windowIsOnTop = [] { return appWindowIsOnTop(); };
    desktop->lifecycle().setHooks(std::move(hooks));
    desktop->lifecycle().setShowEndings(
        std::make_shared<SessionShowEndings>(showEndingsParts(container)));
    desktop->setThemeModeSource(
        [services] { return services->read(settingsProvider).state().themeMode; });
}

}  // namespace vf
