#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/operation_chain.h"
#include "app/net/http/http_server.h"
#include "app/net/http/route_set.h"
#include "app/net/server/server_context.h"
#include "app/net/server/server_readiness.h"
#include "app/net/server/server_state.h"

namespace vf {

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

    explicit ServerNotifier(ServerContext::Parts parts, QObject* parent = nullptr);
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
    const Hooks& hooks() const { return hooks_; }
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
