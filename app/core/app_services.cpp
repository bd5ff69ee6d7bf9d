/*
 * Starts the network services in sequence and ties later network changes to discovery restarts.
 * Both paths reach the scan controller through the container, which therefore has to outlive the
 * tasks and the connection made here.
 */
#include "app/core/app_services.h"

#include <QObject>

#include "app/core/app_container.h"
#include "app/core/logging.h"
#include "app/net/discovery_providers.h"
#include "app/net/network_state_notifier.h"

namespace vf {

QCoro::Task<> startAppServices(AppContainer& container) {
    loggers::init().fine(QStringLiteral("Starting application services"));
    co_await startNetworkServices(container);
}

QCoro::Task<> startNetworkServices(AppContainer& container) {
    // Awaited first, so the scan starts only after the network state has been initialised.
    co_await container.read(networkStateProvider).initNetworkState();
    co_await container.read(scanControllerProvider).smartScan(true);
}

void watchNetworkStateForRestarts(AppContainer& container) {
    NetworkInfoNotifier& networkState = container.read(networkStateProvider);
    // The notifier is also the context object, so the connection ends with it. The returned task
    // is dropped; QCoro runs it on regardless.
    QObject::connect(&networkState, &NetworkInfoNotifier::changed, &networkState,
                     [&container] { restartDiscoveryOnNetworkChange(container); });
    // A state published before this listener was there counts as new too.
    if (networkState.state().initialized) {
        restartDiscoveryOnNetworkChange(container);
    }
}

QCoro::Task<> restartDiscoveryOnNetworkChange(AppContainer& container) {
    // The watcher awaits no result, so a failure has to be caught and logged here.
    try {
        co_await container.read(scanControllerProvider).requestNetworkRestart();
    } catch (const std::exception& e) {
        loggers::network().warning(QStringLiteral("Network restart failed"),
                                   QString::fromUtf8(e.what()));
    }
}

}  // namespace vf
