#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoroTask>

#include "app/core/base/app_container.h"
#include "app/core/base/device_info.h"
#include "app/core/base/operation_chain.h"
#include "app/core/identity/security_context.h"
#include "app/net/http/http_server.h"
#include "app/net/http/router.h"

namespace vf {

class FavoriteDevicesNotifier;
class ServerNotifier;
class SettingsNotifier;

// Where the local user's yes or no to a waiting pairing request goes. It
// takes one answer; a later one is ignored.
class PairAnswerChannel : public QObject {
    Q_OBJECT
  public:
    // False when the channel was already closed.
    bool deliver(bool approved);
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }
    const std::optional<bool>& answer() const { return answer_; }

  signals:
    void answered(bool approved);

  private:
    bool closed_ = false;
    std::optional<bool> answer_;
};

// The running server.
struct ServerState {
    std::shared_ptr<HttpServer> httpServer;
    QString alias;                           // trimmed, or the default device name
    int port = 0;                            // 1..65535
    std::optional<QString> pairFingerprint;  // the pairing request waiting for the user
    std::shared_ptr<PairAnswerChannel> pairResponseHandler;

    friend bool operator==(const ServerState&, const ServerState&) = default;
};

// What the route sets reach the application through.
class ServerContext {
  public:
    ServerContext(AppContainer& container, ServerNotifier& notifier)
        : container_(container), notifier_(notifier) {}

    AppContainer& container() const { return container_; }
    SettingsNotifier& settings() const;
    FavoriteDevicesNotifier& pairedDevices() const;
    const DeviceInfo& deviceInfo() const;
    const StoredSecurityContext& identity() const;

    // The nearby-devices registry's `discoverable` flag (true until the
    // registry supplies it).
    bool isDiscoverable() const { return discoverable_ ? discoverable_() : true; }
    void setDiscoverableSource(std::function<bool()> source) { discoverable_ = std::move(source); }

    // The running server's state, or none.
    const std::optional<ServerState>& currentServerState() const;
    // Replaces the running server's state with update(current) and notifies
    // watchers; does nothing when no server runs.
    void updateServerState(const std::function<ServerState(const ServerState&)>& update);

  private:
    AppContainer& container_;
    ServerNotifier& notifier_;
    std::function<bool()> discoverable_;
};

// What a route set receives when a server is started: the values it keeps
// for the life of that server.
struct RouteSetup {
    QString alias;
    QString fingerprint;
    int port = 0;
};

// A set of routes of the server (the remote API, the show sessions).
class RouteSet {
  public:
    virtual ~RouteSet() = default;
    virtual void registerRoutes(Router& router, const RouteSetup& setup) = 0;
};

// The server could not be started: the readiness check failed.
class ServerReadinessError : public std::runtime_error {
  public:
    ServerReadinessError(const QString& message, const QUrl& address)
        : std::runtime_error(message.toStdString()), address_(address) {}
    const QUrl& address() const { return address_; }

  private:
    QUrl address_;
};

struct ReadinessOptions {
    int attempts = 20;
    int delayMs = 50;
    int connectTimeoutMs = 500;
};

// Completes when the server at 127.0.0.1:port answers its own info route
// with 412 (it recognised its own fingerprint); throws ServerReadinessError
// ("HTTPS server did not become ready: " + last error) otherwise.
QCoro::Task<> awaitServerReady(QString fingerprint, int port, ReadinessOptions options = {});

// Owns the HTTPS server's life: start, stop, restart. Starts and stops run
// one after another, so overlapping calls never make two servers; a start
// that finds a server running returns none.
class ServerNotifier : public QObject {
    Q_OBJECT
  public:
    // Work that belongs to other components, run at the right moments.
    struct Hooks {
        // After a start, when DNS-SD discovery is on: advertise, then browse.
        std::function<QCoro::Task<>(int port)> startDiscovery;
        // Before a stop: end the outgoing show, then the incoming one.
        std::function<QCoro::Task<>()> endShows;
        // Before a stop: stop advertising, then browsing.
        std::function<QCoro::Task<>()> stopDiscovery;
    };

    explicit ServerNotifier(AppContainer& container, QObject* parent = nullptr);
    ~ServerNotifier() override;

    const std::optional<ServerState>& state() const { return state_; }
    ServerContext& context() { return context_; }

    // With the settings' device name and port.
    QCoro::Task<std::optional<ServerState>> startServer();
    // Throws HttpServerError (binding) or ServerReadinessError.
    QCoro::Task<std::optional<ServerState>> startServerOnPort(QString alias, int port);
    QCoro::Task<> stopServer();
    QCoro::Task<std::optional<ServerState>> restartServer();
    QCoro::Task<std::optional<ServerState>> restartServerOnPort(QString alias, int port);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Route sets are registered in the order added; the remote API is first.
    void addRouteSet(std::unique_ptr<RouteSet> routes) { routeSets_.push_back(std::move(routes)); }
    void clearRouteSets() { routeSets_.clear(); }

    // For tests: where to listen (0.0.0.0 otherwise), the server's options
    // and the readiness check's.
    void setListenAddress(const QHostAddress& address) { listenAddress_ = address; }
    void setServerOptions(HttpServer::Options options) { serverOptions_ = options; }
    void setReadinessOptions(ReadinessOptions options) { readinessOptions_ = options; }

  signals:
    void changed();

  private:
    friend class ServerContext;
    void publish(std::optional<ServerState> next);
    QCoro::Task<std::optional<ServerState>> start(QString alias, int port);
    QCoro::Task<> stop();

    AppContainer& container_;
    ServerContext context_;
    std::optional<ServerState> state_;
    std::vector<std::unique_ptr<RouteSet>> routeSets_;
    Hooks hooks_;
    OperationChain chain_;
    QHostAddress listenAddress_ = QHostAddress(QHostAddress::AnyIPv4);
    HttpServer::Options serverOptions_;
    ReadinessOptions readinessOptions_;
};

extern const Provider<ServerNotifier> serverProvider;

}  // namespace vf
