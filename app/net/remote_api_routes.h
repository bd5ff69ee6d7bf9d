#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/net/http_types.h"
#include "app/net/server_notifier.h"
#include "app/net/wire_records.h"

namespace vf {

// The remote API: the JSON routes by which devices find, greet and pair
// with each other. This device is described in every reply with the alias,
// fingerprint and port kept when the routes were added.
class RemoteApiRoutes : public RouteSet {
public:
    // Probes a peer that asked to be known in return (an info request with
    // `announce`), and registers it. Started without waiting for it.
    using AnnounceHandler =
        std::function<void(QString ip, int port, std::optional<QString> announcedFingerprint)>;

    explicit RemoteApiRoutes(ServerContext& context) : context_(context) {}

    void registerRoutes(Router& router, const RouteSetup& setup) override;

    void setAnnounceHandler(AnnounceHandler handler) { announce_ = std::move(handler); }

    RegisterDto ownDescription(const RouteSetup& setup) const;

    QCoro::Task<HttpResponse> handleInfo(const HttpRequest& request, RouteSetup setup);
    QCoro::Task<HttpResponse> handleNotify(const HttpRequest& request);

private:
    ServerContext& context_;
    AnnounceHandler announce_;
};

void registerRemoteApiRoutes(RemoteApiRoutes& routes, const QString& alias,
                             const QString& fingerprint, int port, Router& router);

}  // namespace vf
