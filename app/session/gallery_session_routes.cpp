#include "app/session/gallery_session_routes.h"

#include <algorithm>

#include "app/base/logging.h"
#include "app/net/http/http_reply.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/server/server_context.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/incoming_show.h"
#include "app/session/session_peer.h"
#include "app/session/session_token_check.h"
#include "app/session/session_wire.h"
#include "app/session/show_resources.h"

namespace vf {

namespace {

const QString kSessionParam = QStringLiteral("sessionId");

HttpResponse malformed() {
    return jsonResponse(400, QStringLiteral("Request body malformed"));
}
HttpResponse tooLarge() {
    return jsonResponse(413, QStringLiteral("Request body too large"));
}
HttpResponse invalidToken() {
    return jsonResponse(401, QStringLiteral("Invalid session token"));
}

// A request body read as a JSON object, or the reply that refuses it.
struct ObjectBody {
    Json object;
    std::optional<HttpResponse> refusal;  // 413 too large, 400 not a JSON object
};

QCoro::Task<ObjectBody> readObjectBody(const HttpRequest& request) {
    ObjectBody out;
    const std::optional<QString> text = co_await readRequestBody(request);
    if (!text) {
        out.refusal = tooLarge();
        co_return out;
    }
    const std::optional<Json> json = parseJson(*text);
    if (!json || !json->is_object()) {
        out.refusal = malformed();
        co_return out;
    }
    out.object = *json;
    co_return out;
}

QString sessionRoute(const QString& tail) {
    return kSessionRoutePath + QStringLiteral("/<sessionId>") + tail;
}

}  // namespace

std::optional<qint64> decimalQueryValue(const HttpRequest& request, const QString& key) {
    const std::optional<QString> text = queryValue(request, key);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void GallerySessionRoutes::registerRoutes(Router& router, const RouteSetup& /*setup*/) {
    router.post(kSessionRoutePath, [this](const HttpRequest& r) { return handleCreateSession(r); });
    router.post(sessionRoute(QStringLiteral("/command")),
                [this](const HttpRequest& r) { return handleSessionCommand(r); });
    router.post(sessionRoute(QStringLiteral("/display")),
                [this](const HttpRequest& r) { return handleSessionDisplay(r); });
    router.get(sessionRoute(QStringLiteral("/state")),
               [this](const HttpRequest& r) { return handleSessionState(r); });
    router.add("DELETE", sessionRoute({}),
               [this](const HttpRequest& r) { return handleEndSession(r); });
    router.get(sessionRoute(QStringLiteral("/items")),
               [this](const HttpRequest& r) { return handleSessionItems(r); });
    router.add("PUT", sessionRoute(QStringLiteral("/receiver-state")),
               [this](const HttpRequest& r) { return handleReceiverState(r); });
    router.get(sessionRoute(QStringLiteral("/health")),
               [this](const HttpRequest& r) { return handleSessionHealth(r); });
}

GallerySessionNotifier& GallerySessionRoutes::sessions() const {
    return *parts_.sessions();
}

IncomingShow& GallerySessionRoutes::incoming() const {
    return *parts_.incoming();
}

bool GallerySessionRoutes::isIncomingSessionAuthorized(const HttpRequest& request) const {
    return vf::isIncomingSessionAuthorized(sessions().state(), request.params.value(kSessionParam),
                                           bearerToken(request));
}

bool GallerySessionRoutes::isOutgoingSessionAuthorized(const HttpRequest& request) const {
    return vf::isOutgoingSessionAuthorized(sessions().state(), request.params.value(kSessionParam),
                                           bearerToken(request));
}

std::optional<Json> GallerySessionRoutes::incomingStateObject() const {
    GallerySessionNotifier& notifier = sessions();
    const auto& show = notifier.state().incoming;
    if (!show) {
        return std::nullopt;
    }
    return receiverStateToJson(show->state, notifier.canShuffle(), show->canSourceControl);
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleCreateSession(const HttpRequest& request) {
    const ObjectBody read = co_await readObjectBody(request);
    if (read.refusal) {
        co_return *read.refusal;
    }
    CreateSessionRequest create = readCreateSessionRequest(read.object);
    const std::optional<FavoriteDevice> paired =
        create.pairId ? context_.pairedDevices().findById(*create.pairId) : std::nullopt;
    if (!paired || !paired->pairId) {
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    if (!create.fields) {
        co_return malformed();
    }
    // The body names the paired source, and the client proved in its
    // handshake that it is that source: a body copied to another device
    // cannot start a show.
    if (create.fields->sourceFingerprint != paired->fingerprint ||
        !presentsCertificateOf(request, paired->fingerprint)) {
        co_return jsonResponse(401, QStringLiteral("Device identity mismatch"));
    }
    try {
        const GallerySessionAcceptDto reply = co_await incoming().acceptIncomingSession(
            *paired, std::move(create), remoteAddressOf(request));
        co_return jsonResponse(200, acceptReplyToJson(reply));
    } catch (const GallerySessionException& e) {
        co_return jsonResponse(e.status(), createRefusalBody(e));
    } catch (const std::exception& e) {
        loggers::gallerySession().fine(QStringLiteral("Create refused: ") +
                                       QString::fromUtf8(e.what()));
    }
    co_return malformed();
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleSessionCommand(
    const HttpRequest& request, std::optional<GalleryCommand> command) {
    if (!isIncomingSessionAuthorized(request)) {
        co_return invalidToken();
    }
    try {
        if (!command) {
            ObjectBody read = co_await readObjectBody(request);
            if (read.refusal) {
                co_return *read.refusal;
            }
            command = galleryCommandFromJson(read.object);
        }
        co_await incoming().applyRemoteCommand(std::move(*command));
        if (const std::optional<Json> reply = incomingStateObject()) {
            co_return jsonResponse(200, *reply);
        }
    } catch (const GallerySessionException& e) {
        co_return jsonResponse(e.status(), commandRefusalBody(e, incomingStateObject()));
    } catch (const std::exception& e) {
        loggers::gallerySession().fine(QStringLiteral("Command refused: ") +
                                       QString::fromUtf8(e.what()));
    }
    co_return malformed();
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleSessionDisplay(const HttpRequest& request) {
    const ObjectBody read = co_await readObjectBody(request);
    if (read.refusal) {
        co_return *read.refusal;
    }
    co_return co_await handleSessionCommand(request, commandFromFullscreenBody(read.object));
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleSessionState(const HttpRequest& request) {
    if (!isIncomingSessionAuthorized(request)) {
        co_return invalidToken();
    }
    const auto& show = sessions().state().incoming;
    if (!show) {
        co_return jsonResponse(404, QStringLiteral("Session not found"));
    }
    const std::optional<FavoriteDevice> paired =
        context_.pairedDevices().findById(show->pairedDeviceId);
    const bool allowed = paired && paired->allowControlShow;
    if (allowed != show->canSourceControl) {
        co_await incoming().setIncomingSourceControl(allowed);
    }
    if (const std::optional<Json> reply = incomingStateObject()) {
        co_return jsonResponse(200, *reply);
    }
    co_return jsonResponse(404, QStringLiteral("Session not found"));
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleEndSession(const HttpRequest& request) {
    if (isIncomingSessionAuthorized(request)) {
        co_await incoming().endIncomingSession(false, true);
    } else if (isOutgoingSessionAuthorized(request)) {
        co_await parts_.endOutgoingHere();
    } else {
        co_return invalidToken();
    }
    co_return jsonResponse(200, QStringLiteral("Ended"));
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleSessionItems(const HttpRequest& request) {
    if (!isOutgoingSessionAuthorized(request)) {
        co_return invalidToken();
    }
    const qint64 offset = decimalQueryValue(request, QStringLiteral("offset")).value_or(0);
    const qint64 limit =
        decimalQueryValue(request, QStringLiteral("limit")).value_or(kDefaultItemsLimit);
    QList<GallerySessionItem> page;
    if (const auto& show = sessions().state().outgoing) {
        const auto& entries = show->itemsById.entries();
        const qint64 from = std::clamp<qint64>(offset, 0, kMaxItemsOffset);
        const qint64 count = std::clamp<qint64>(limit, 1, kMaxItemsLimit);
        for (qint64 i = from; i < entries.size() && i < from + count; ++i) {
            page.append(GallerySessionItem{entries.at(i).opaqueId});
        }
    }
    co_return jsonResponse(200, itemPageToJson(page, offset));
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleReceiverState(const HttpRequest& request) {
    if (!isOutgoingSessionAuthorized(request)) {
        co_return invalidToken();
    }
    const ObjectBody read = co_await readObjectBody(request);
    if (read.refusal) {
        co_return *read.refusal;
    }
    try {
        applyReceiverState(sessions(), *parts_.resources(), read.object);
    } catch (const std::exception& e) {
        loggers::gallerySession().fine(QStringLiteral("Receiver state unreadable: ") +
                                       QString::fromUtf8(e.what()));
        co_return malformed();
    }
    co_return jsonResponse(200, QStringLiteral("OK"));
}

QCoro::Task<HttpResponse> GallerySessionRoutes::handleSessionHealth(const HttpRequest& request) {
    if (!isOutgoingSessionAuthorized(request)) {
        co_return invalidToken();
    }
    co_return jsonResponse(200, QStringLiteral("OK"));
}

void applyReceiverState(GallerySessionNotifier& sessions, ShowResources& resources,
                        const Json& body) {
    const auto& held = sessions.state().outgoing;
    if (!held) {
        return;
    }
    const ReceiverStateFields read = readReceiverState(body, held->items.size());
    if (read.state.shuffle && !held->supportsShuffle) {
        return;
    }
    if (read.state.revision < held->state.revision) {
        return;
    }
    const bool canSourceControl = read.canSourceControl.value_or(held->canSourceControl);
    const bool shuffleReady = read.shuffleReady.value_or(held->shuffleReady);
    if (!sameDisplayState(read.state, held->state) || canSourceControl != held->canSourceControl ||
        shuffleReady != held->shuffleReady || !held->peerReachable) {
        sessions.updateOutgoing(held->sessionId, [&](OutgoingGallerySession& next) {
            next.peerReachable = true;
            next.canSourceControl = canSourceControl;
            next.shuffleReady = shuffleReady;
            next.state = read.state;
        });
    }
    resources.cancelPeerLossTimerIfAllReachable();
}

}  // namespace vf
