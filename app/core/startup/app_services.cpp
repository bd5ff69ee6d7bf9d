#include "app/core/startup/app_services.h"

#include <QObject>

#include "app/core/base/app_container.h"
#include "app/core/base/logging.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/netstate/network_info_notifier.h"
#include "app/net/server/server_notifier.h"

namespace vf {

void reportServerStartFailure(const QString& errorText) {
    loggers::init().warning(QStringLiteral("Starting the server failed"), errorText);
}

QCoro::Task<> startAppServices(AppContainer& container) {
    loggers::init().fine(QStringLiteral("Starting application services"));
    co_await startNetworkServices(container);
}

QCoro::Task<> startNetworkServices(AppContainer& container) {
    // The local addresses first, so the server and discovery see them.
    co_await container.read(networkStateProvider).initNetworkState();
    // Then the server, advertising and browsing over DNS-SD once it runs; a
    // failure is reported and start-up goes on.
    connectServerToDiscovery(container);
    try {
        co_await container.read(serverProvider).startServer();
    } catch (const std::exception& e) {
        reportServerStartFailure(QString::fromUtf8(e.what()));
    }
    co_await container.read(scanControllerProvider).smartScan(true);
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
