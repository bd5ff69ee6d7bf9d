#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "app/base/json_readers.h"
#include "app/base/late.h"
#include "app/net/http/http_types.h"
#include "app/net/http/route_set.h"
#include "app/session/gallery_commands.h"

namespace vf {

class GallerySessionNotifier;
class IncomingShow;
class ServerContext;
class ShowResources;

// The session paths below the API prefix.
inline const QString kSessionRoutePath = QStringLiteral("/tarnwell/lumora/gallery/session");

// The items page a display may ask for: offset clamped to 0..1,000,000,
// limit to 1..500.
inline constexpr qint64 kMaxItemsOffset = 1000000;
inline constexpr qint64 kMaxItemsLimit = 500;
inline constexpr qint64 kDefaultItemsLimit = 100;

// The show routes every device serves: the display's (create, command,
// full screen, state, end) and the source's (items, receiver state,
// health). The photo route of the source comes with the renditions. The
// handlers read the shows and the paired devices anew on every request and
// keep nothing of their own.
class GallerySessionRoutes : public RouteSet {
  public:
    // Read on every request: the routes never make the shows before one
    // needs them.
    struct Parts {
        Late<GallerySessionNotifier> sessions;
        Late<IncomingShow> incoming;
        Late<ShowResources> resources;
        // Ends the outgoing show here when its display ended it.
        std::function<QCoro::Task<>()> endOutgoingHere;
    };

    GallerySessionRoutes(ServerContext& context, Parts parts)
        : context_(context), parts_(std::move(parts)) {}

    void registerRoutes(Router& router, const RouteSetup& setup) override;

    QCoro::Task<HttpResponse> handleCreateSession(const HttpRequest& request);
    // `command` is the command of the full-screen route, already read.
    QCoro::Task<HttpResponse> handleSessionCommand(
        const HttpRequest& request, std::optional<GalleryCommand> command = std::nullopt);
    QCoro::Task<HttpResponse> handleSessionDisplay(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleSessionState(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleEndSession(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleSessionItems(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleReceiverState(const HttpRequest& request);
    QCoro::Task<HttpResponse> handleSessionHealth(const HttpRequest& request);

  private:
    GallerySessionNotifier& sessions() const;
    IncomingShow& incoming() const;
    bool isIncomingSessionAuthorized(const HttpRequest& request) const;
    bool isOutgoingSessionAuthorized(const HttpRequest& request) const;
    // The state object of the incoming show: state, shuffleReady and
    // canSourceControl; none without one.
    std::optional<Json> incomingStateObject() const;

    ServerContext& context_;
    Parts parts_;
};

// The display of the outgoing show of that id answers at `address` from now
// on: its polls and commands go there. Called for a push of the display's
// state from another address that carried the show's token and the
// display's pinned certificate.
void followDisplay(GallerySessionNotifier& sessions, const QString& sessionId,
                   const QString& address);

// Takes a display's state into the outgoing show (the receiver-state push,
// a command's reply, a refused command's body, the state poll's reply).
// Throws WireReadError when the body cannot be read.
void applyReceiverState(GallerySessionNotifier& sessions, ShowResources& resources,
                        const Json& body);

// Parses a query value as a decimal integer; none when absent or not one.
std::optional<qint64> decimalQueryValue(const HttpRequest& request, const QString& key);

}  // namespace vf
