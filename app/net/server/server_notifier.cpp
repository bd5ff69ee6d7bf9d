#include "app/net/server/server_notifier.h"

#include "app/base/logging.h"
#include "app/base/port_range.h"
#include "app/identity/security_identity.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/settings/persistence_service.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

SettingsNotifier& ServerContext::settings() const {
    return *parts_.settings;
}

FavoriteDevicesNotifier& ServerContext::pairedDevices() const {
    return *parts_.paired;
}

const DeviceInfo& ServerContext::deviceInfo() const {
    return *parts_.deviceInfo;
}

const StoredSecurityContext& ServerContext::identity() const {
    return parts_.identity->state();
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

ServerNotifier::ServerNotifier(ServerContext::Parts parts, QObject* parent)
    : QObject(parent), context_(std::move(parts), *this) {}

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
    const SettingsState& settings = context_.settings().state();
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
    const SettingsState& settings = context_.settings().state();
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
    HttpServer::Options options = serverOptions_;
    if (!options.trustedClient) {
        // Paired devices' connections are closed last when the server is full.
        options.trustedClient = [this](const QSslCertificate& certificate) {
            return context_.pairedDevices()
                .findByFingerprint(fingerprintOfCertificate(certificate))
                .has_value();
        };
    }
    auto server = std::make_shared<HttpServer>(std::move(router), identity, std::move(options));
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

    if (hooks_.startDiscovery && context_.settings().state().mdnsScan) {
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
