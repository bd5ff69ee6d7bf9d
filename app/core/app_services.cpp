#include "app/core/app_services.h"

#include "app/core/app_container.h"
#include "app/core/logging.h"
#include "app/net/network_state_notifier.h"
#include "app/net/server_notifier.h"

namespace vf {

void reportServerStartFailure(const QString& errorText) {
    loggers::init().warning(QStringLiteral("Starting the server failed"), errorText);
}

QCoro::Task<> startAppServices(AppContainer& container) {
    loggers::init().fine(QStringLiteral("Starting application services"));
    // The local addresses first, so the server and discovery see them.
    co_await container.read(networkStateProvider).initNetworkState();
    // Then the server; a failure is reported and start-up goes on.
    std::optional<QString> failure;
    try {
        co_await container.read(serverProvider).startServer();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        reportServerStartFailure(*failure);
    }
}

}  // namespace vf
