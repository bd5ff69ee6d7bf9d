#include "app/startup/app_services.h"

#include <QObject>
#include <QTimer>

#include "app/base/app_container.h"
#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/app_screens.h"
#include "app/desktop/autostart.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/sleep_notifier.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/mdns/mdns_discovery.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/scan_controller.h"
#include "app/net/netstate/network_info_notifier.h"
#include "app/net/server/server_notifier.h"
#include "app/session/incoming_show.h"
#include "app/session/outgoing_show.h"
#include "app/settings/settings_notifier.h"
#include "app/startup/provider_parts.h"
#include "app/ui/home/home_tab.h"

namespace vf {

void reportServerStartFailure(const QString& errorText) {
    loggers::init().warning(QStringLiteral("Starting the server failed"), errorText);
}

QCoro::Task<> startAppServices(AppContainer& container) {
    loggers::init().fine(QStringLiteral("Starting application services"));
    // The home page starts on its first destination.
    container.read(homeTabProvider).setHomeTab(HomeTab::show);
    // Every new network state restarts discovery from now on, the one
    // published while the first frame was on its way included: binding the
    // multicast socket is no work for the way to that frame.
    watchNetworkStateForRestarts(container);
    co_await startNetworkServices(container);
    // Last: sleep, wake and termination events from now on.
    if (DesktopIntegration* desktop = desktopIntegration()) {
        AppContainer* services = &container;
        desktop->sleep().setHandler(
            [services](QString event) { return handleSleepEvent(*services, std::move(event)); });
        loggers::init().fine(QStringLiteral("Application services started"));
    }
}

namespace {

// The window's frame in the theme's brightness (the desktop's system UI).
void applySystemUiForTheme(AppContainer& container) {
    if (DesktopIntegration* desktop = desktopIntegration()) {
        desktop->applyThemeBrightness(container.read(settingsProvider).state().themeMode);
    }
}

// The autostart entry follows the setting as it is when the timer fires.
void applyAutoStartLater(AppContainer& container) {
    SettingsNotifier* settings = &container.read(settingsProvider);
    QTimer::singleShot(kAutostartDelayMs, settings,
                       [settings] { applyAutoStart(settings->state().autostart); });
}

}  // namespace

void connectServerToShows(AppContainer& container) {
    // A server stop ends the incoming show first, with the source told,
    // then the outgoing one, with the display told (it can no longer fetch
    // the photos from here).
    AppContainer* c = &container;
    ServerNotifier& server = container.read(serverProvider);
    ServerNotifier::Hooks hooks = server.hooks();
    hooks.endShows = [c]() -> QCoro::Task<> {
        co_await c->read(incomingShowProvider).endIncomingSession(true, true, true);
        co_await c->read(outgoingShowProvider).endOutgoingSession(true, true);
    };
    server.setHooks(std::move(hooks));
}

QCoro::Task<> startNetworkServices(AppContainer& container) {
    applySystemUiForTheme(container);
    // The local addresses first, so the server and discovery see them.
    co_await container.read(networkStateProvider).initNetworkState();
    // Then the server, advertising and browsing over DNS-SD once it runs; a
    // failure is reported and start-up goes on.
    connectServerToDiscovery(container.read(serverProvider), lateRead(container, mdnsProvider));
    connectServerToShows(container);
    try {
        co_await container.read(serverProvider).startServer();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        reportServerStartFailure(text);
        AppScreens& screens = container.read(appScreensProvider);
        if (screens.screenStackAvailable()) {
            screens.showErrorSnackBar(text);
        }
    }
    co_await container.read(scanControllerProvider).smartScan(true);
    if (isDesktopPlatform()) {
        applyAutoStartLater(container);
    }
}

QCoro::Task<> handleSleepEvent(AppContainer& container, QString event) {
    if (event == kSleepEvent) {
        loggers::network().info(QStringLiteral("Going to sleep: announcing the exit"));
        co_await container.read(multicastProvider).announceExit();
    } else if (event == kWokeUpEvent) {
        loggers::network().info(QStringLiteral("Network restart after waking up"));
        co_await container.read(networkStateProvider).initNetworkState();
        co_await container.read(scanControllerProvider).requestNetworkRestart();
        co_await container.read(scanControllerProvider).quickScan(true);
    } else if (event == kTerminateEvent) {
        if (DesktopIntegration* desktop = desktopIntegration()) {
            co_await desktop->lifecycle().endForTermination();
        }
    }
}

void watchNetworkStateForRestarts(AppContainer& container) {
    NetworkInfoNotifier& networkState = container.read(networkStateProvider);
    QObject::connect(&networkState, &NetworkInfoNotifier::changed, &networkState,
                     [&container] { restartDiscoveryOnNetworkChange(container); });
    // A state published before this listener was there counts as new too.
    if (networkState.state().initialized) {
        restartDiscoveryOnNetworkChange(container);
    }
}

QCoro::Task<> restartDiscoveryOnNetworkChange(AppContainer& container) {
    try {
        co_await container.read(scanControllerProvider).requestNetworkRestart();
    } catch (const std::exception& e) {
        loggers::network().warning(QStringLiteral("Network restart failed"),
                                   QString::fromUtf8(e.what()));
    }
}

}  // namespace vf
