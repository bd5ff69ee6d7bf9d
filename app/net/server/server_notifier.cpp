#include "app/net/server/server_notifier.h"

#include <QCoroTimer>
#include <chrono>

#include "app/core/base/logging.h"
#include "app/core/identity/security_identity.h"
#include "app/core/settings/persistence_service.h"
#include "app/core/settings/security_context_notifier.h"
#include "app/core/settings/settings_notifier.h"
#include "app/net/peers/paired_devices.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/wire_records.h"

namespace vf {

bool PairAnswerChannel::deliver(bool approved) {
    if (closed_) {
        return false;
    }
    closed_ = true;
    answer_ = approved;
    emit answered(approved);
    return true;
}

SettingsNotifier& ServerContext::settings() const {
    return container_.read(settingsProvider);
}

FavoriteDevicesNotifier& ServerContext::pairedDevices() const {
    return container_.read(favoriteDevicesProvider);
}

const DeviceInfo& ServerContext::deviceInfo() const {
    return container_.read(deviceInfoProvider);
}

const StoredSecurityContext& ServerContext::identity() const {
    return container_.read(securityContextProvider).state();
}

const std::optional<ServerState>& ServerContext::currentServerState() const {
    return notifier_.state_;
}

void ServerContext::updateServerState(
    const std::function<ServerState(const ServerState&)>& update) {
    if (notifier_.state_) {
        notifier_.publish(update(*notifier_.state_));
    }
}

QCoro::Task<> awaitServerReady(QString fingerprint, int port, ReadinessOptions options) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), fingerprint);
    const QUrl target =
        urlWithQuery(apiRouteUrl(ApiRoute::info, QStringLiteral("127.0.0.1"), port), query);
    QString lastError = QStringLiteral("no attempt made");
    for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        // A fresh plain client per attempt that accepts any certificate.
        std::unique_ptr<PeerHttpClient> client =
            createPeerHttpClient(options.connectTimeoutMs, StoredSecurityContext{}, nullptr);
        try {
            const PeerResponse response = co_await client->get(target);
            lastError = QStringLiteral("Unexpected HTTPS readiness response: ") +
                        QString::number(response.status);
        } catch (const PeerHttpError& e) {
            if (e.status() == 412) {
                co_return;
            }
            lastError = e.status() ? QStringLiteral("Unexpected HTTPS readiness response: ") +
                                         QString::number(*e.status())
                                   : QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            lastError = QString::fromUtf8(e.what());
        }
        client.reset();
        if (attempt < options.attempts) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(options.delayMs));
        }
    }
    throw ServerReadinessError(QStringLiteral("HTTPS server did not become ready: ") + lastError,
                               target);
}

ServerNotifier::ServerNotifier(AppContainer& container, QObject* parent)
    : QObject(parent), container_(container), context_(container, *this) {}

ServerNotifier::~ServerNotifier() {
    if (state_ && state_->httpServer) {
        state_->httpServer->close();
    }
}

void ServerNotifier::publish(std::optional<ServerState> next) {
    state_ = std::move(next);
    emit changed();
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServer() {
    const SettingsState& settings = container_.read(settingsProvider).state();
    return startServerOnPort(settings.deviceName, settings.port);
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServerOnPort(QString alias, int port) {
    auto turn = co_await chain_.enter();
    co_return co_await start(std::move(alias), port);
}

QCoro::Task<> ServerNotifier::stopServer() {
    auto turn = co_await chain_.enter();
    co_await stop();
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServer() {
    const SettingsState& settings = container_.read(settingsProvider).state();
    return restartServerOnPort(settings.deviceName, settings.port);
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServerOnPort(QString alias,
                                                                            int port) {
    auto turn = co_await chain_.enter();
    co_await stop();
    co_return co_await start(std::move(alias), port);
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::start(QString alias, int port) {
    const Logger& log = loggers::server();
    if (state_) {
        log.info(QStringLiteral("Server already running."));
        co_return std::nullopt;
    }
    alias = alias.trimmed();
    if (alias.isEmpty()) {
        alias = kDefaultDeviceName;
    }
    port = clampPort(port);
    const StoredSecurityContext identity = context_.identity();

    Router router;
    const RouteSetup setup{alias, identity.certificateHash, port};
    for (const auto& routes : routeSets_) {
        routes->registerRoutes(router, setup);
    }
    log.info(QStringLiteral("Starting server..."));
    auto server = std::make_shared<HttpServer>(std::move(router), identity, serverOptions_);
    server->listen(listenAddress_, static_cast<quint16>(port));
    try {
        co_await awaitServerReady(identity.certificateHash, port, readinessOptions_);
    } catch (...) {
        server->close();
        throw;
    }
    ServerState next;
    next.httpServer = server;
    next.alias = alias;
    next.port = port;
    publish(next);
    log.info(QStringLiteral("Server started. (Port: ") + QString::number(port) +
             QStringLiteral(", HTTPS only)"));

    if (hooks_.startDiscovery && container_.read(settingsProvider).state().mdnsScan) {
        try {
            co_await hooks_.startDiscovery(port);
        } catch (const std::exception& e) {
            log.warning(QStringLiteral("Starting DNS-SD discovery failed"),
                        QString::fromUtf8(e.what()));
        }
    }
    co_return next;
}

QCoro::Task<> ServerNotifier::stop() {
    const Logger& log = loggers::server();
    log.info(QStringLiteral("Stopping server..."));
    // The server stops whatever becomes of the shows and of DNS-SD.
    if (hooks_.endShows) {
        try {
            co_await hooks_.endShows();
        } catch (const std::exception& e) {
            log.warning(QStringLiteral("Ending the shows failed"), QString::fromUtf8(e.what()));
        }
    }
    if (hooks_.stopDiscovery) {
        try {
            co_await hooks_.stopDiscovery();
        } catch (const std::exception& e) {
            log.warning(QStringLiteral("Stopping DNS-SD discovery failed"),
                        QString::fromUtf8(e.what()));
        }
    }
    if (state_ && state_->httpServer) {
        state_->httpServer->close();
    }
    publish(std::nullopt);
    log.info(QStringLiteral("Server stopped."));
}

}  // namespace vf
