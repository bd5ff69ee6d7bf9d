#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/base/late.h"
#include "app/net/api/pair_request_cooldown.h"
#include "app/net/http/http_types.h"
#include "app/net/peers/view_context.h"
#include "app/net/peers/wire_records.h"
#include "app/net/server/server_notifier.h"

namespace vf {

class WindowPort;
class NearbyDevicesNotifier;
struct PairRouteTiming;

// The identifier a second start sends to the show route when the setting
// `app_identifier` is not stored (25 characters).
inline const QString kDefaultAppIdentifier = QStringLiteral("com.tarnwell.vistafold.ui");

// The remote API: the JSON routes by which devices find, greet and pair
// with each other. This device is described in every reply with the alias,
// fingerprint and port kept when the routes were added.
class RemoteApiRoutes : public RouteSet {
  public:
    // Probes a peer that asked to be known in return (an info request with
    // `announce`), and registers it. Started without waiting for it. The
    // default is the nearby-devices registry's registerAnnouncedPeer.
    using AnnounceHandler =
        std::function<void(QString ip, int port, std::optional<QString> announcedFingerprint)>;

    // Each is read when a request needs it: a route set never makes the
    // registry or the screens before then.
    struct Parts {
        Late<NearbyDevicesNotifier> registry;
        Late<PairRouteTiming> timing;
        // Opens the pairing-request page and brings the window forward.
        Late<WindowPort> window;
        ViewContext view;
        // The stored `app_identifier` setting, if any.
        std::function<std::optional<QString>()> storedAppIdentifier;
    };

    RemoteApiRoutes(ServerContext& context, Parts parts)
        : context_(context), parts_(std::move(parts)) {}

    void registerRoutes(Router& router, const RouteSetup& setup) override;

    void setAnnounceHandler(AnnounceHandler handler) { announce_ = std::move(handler); }

    RegisterDto ownDescription(const RouteSetup& setup) const;

    QCoro::Task<HttpResponse> handleInfo(const HttpRequest& request, RouteSetup setup);
    QCoro::Task<HttpResponse> handleHello(const HttpRequest& request, RouteSetup setup);
    QCoro::Task<HttpResponse> handlePair(const HttpRequest& request, RouteSetup setup);
    QCoro::Task<HttpResponse> handleNotify(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleShow(const HttpRequest& request, RouteSetup setup);

    // The identifier the show route accepts: the setting, or its default.
    QString appIdentifier() const;

  private:
    void announce(const QString& ip, int port, const std::optional<QString>& fingerprint);
    // The pair route's refusal of a request before the user is asked,
    // logged (spaced per address).
    HttpResponse refusePairing(const HttpRequest& request, PairRefusal why, qint64 nowMs);

    ServerContext& context_;
    Parts parts_;
    AnnounceHandler announce_;
    PairRequestCooldown pairCooldown_{0};
};

void registerRemoteApiRoutes(RemoteApiRoutes& routes, const QString& alias,
                             const QString& fingerprint, int port, Router& router);

}  // namespace vf
