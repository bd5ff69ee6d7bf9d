#include "app/net/api/remote_api_routes.h"

#include <QCoroTimer>
#include <QHostAddress>
#include <QTimer>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/port_range.h"
#include "app/base/signal_wait.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/http/http_connection.h"
#include "app/net/http/http_reply.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/pairing/pairing_logger.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/window_port.h"
#include "app/settings/settings_notifier.h"

namespace vf {

void registerRemoteApiRoutes(RemoteApiRoutes& routes, const QString& alias,
                             const QString& fingerprint, int port, Router& router) {
    routes.registerRoutes(router, RouteSetup{alias, fingerprint, port});
}

namespace {

// A body that is a JSON object and reads as the record, or none.
template <class Record>
std::optional<Record> readBodyRecord(const QString& body, const HttpRequest& request) {
    try {
        const std::optional<Json> json = parseJson(body);
        if (json && json->is_object()) {
            return Record::fromJson(*json);
        }
    } catch (const std::exception& e) {
        loggers::server().fine(QStringLiteral("Malformed body from ") + remoteAddressOf(request) +
                               QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// The client proved the identity its body claims: the fingerprint of the
// certificate it presented in the handshake is the claimed one.
bool presentsClaimedIdentity(const HttpRequest& request, const QString& claimedFingerprint) {
    return presentsCertificateOf(request, claimedFingerprint);
}

// How the local user answered a pairing request, for its log line.
QString pairAnswerForLog(const std::optional<bool>& answer) {
    if (!answer) {
        return QStringLiteral("not answered");
    }
    return *answer ? QStringLiteral("approved") : QStringLiteral("declined");
}

// Brings the window forward; a failure is only logged.
QCoro::Task<> bringWindowForwardLogged(std::shared_ptr<WindowPort> window) {
    try {
        co_await window->bringWindowForward();
    } catch (const std::exception& e) {
        loggers::server().fine(QStringLiteral("Bringing the window forward failed: ") +
                               QString::fromUtf8(e.what()));
    }
}

// The connection the request came on has closed.
bool requesterGone(const HttpRequest& request) {
    if (!request.body) {
        return false;
    }
    HttpConnection* connection = request.body->connection.data();
    return !connection || connection->isClosed();
}

HttpResponse identityMismatch() {
    return jsonResponse(401, QStringLiteral("Device identity mismatch"));
}

}  // namespace

void RemoteApiRoutes::registerRoutes(Router& router, const RouteSetup& setup) {
    router.get(apiRoutePath(ApiRoute::info),
               [this, setup](const HttpRequest& r) { return handleInfo(r, setup); });
    router.post(apiRoutePath(ApiRoute::hello),
                [this, setup](const HttpRequest& r) { return handleHello(r, setup); });
    router.post(apiRoutePath(ApiRoute::pair),
                [this, setup](const HttpRequest& r) { return handlePair(r, setup); });
    router.post(kNotifyRoutePath, [this](const HttpRequest& r) { return handleNotify(r); });
    router.post(apiRoutePath(ApiRoute::show),
                [this, setup](const HttpRequest& r) { return handleShow(r, setup); });
}

void RemoteApiRoutes::announce(const QString& ip, int port,
                               const std::optional<QString>& fingerprint) {
    if (announce_) {
        announce_(ip, port, fingerprint);
        return;
    }
    auto registry = parts_.registry();
    // Runs beside the reply; the registry outlives it (it checks itself
    // after every wait).
    registry->registerAnnouncedPeer(ip, port, fingerprint);
}

RegisterDto RemoteApiRoutes::ownDescription(const RouteSetup& setup) const {
    return ownRegisterDtoOf(context_.deviceInfo(), setup.alias, setup.fingerprint, setup.port);
}

QCoro::Task<HttpResponse> RemoteApiRoutes::handleInfo(const HttpRequest& request,
                                                      RouteSetup setup) {
    const std::optional<QString> deviceId = queryValue(request, QStringLiteral("deviceId"));
    // How a device recognises its own server, also while not discoverable.
    if (deviceId == setup.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    if (!context_.isDiscoverable()) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }
    if (request.query.hasQueryItem(QStringLiteral("announce"))) {
        int port = setup.port;
        bool valid = true;
        if (const auto portText = queryValue(request, QStringLiteral("port"))) {
            port = portText->toInt(&valid, 10);
            valid = valid && port >= 1 && port <= 65535;
        }
        if (valid) {
            announce(remoteAddressOf(request), port, deviceId);
        }
    }
    co_return jsonResponse(200, ownDescription(setup).toJson());
}

QCoro::Task<HttpResponse> RemoteApiRoutes::handleHello(const HttpRequest& request,
                                                       RouteSetup setup) {
    const std::optional<QString> body = co_await readRequestBody(request);
    if (!body) {
        co_return jsonResponse(413, QStringLiteral("Request body too large"));
    }
    const std::optional<RegisterDto> sender = readBodyRecord<RegisterDto>(*body, request);
    if (!sender) {
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    }
    if (!presentsClaimedIdentity(request, sender->fingerprint)) {
        co_return identityMismatch();
    }
    if (sender->fingerprint == setup.fingerprint) {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    }
    if (!isCompatibleVersion(sender->version)) {
        co_return jsonResponse(405, QStringLiteral("Incompatible application"));
    }
    if (!context_.isDiscoverable()) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }
    const std::optional<int> senderPort = validPortOrNone(sender->port);
    if (!senderPort) {
        co_return jsonResponse(400, QStringLiteral("Sender port is invalid"));
    }
    const Device device = deviceFromRegisterDto(*sender, remoteAddressOf(request), *senderPort);
    parts_.registry()->upsertDevice(device);
    co_await context_.pairedDevices().updateFavoriteAddress(device.fingerprint, device.alias,
                                                            device.ip, device.port);
    co_return jsonResponse(200, ownDescription(setup).toJson());
}

HttpResponse RemoteApiRoutes::refusePairing(const HttpRequest& request, PairRefusal why,
                                            qint64 nowMs) {
    const QString address = remoteAddressOf(request);
    if (const std::optional<QString> line = pairCooldown_.refusalLine(address, why, nowMs)) {
        loggers::server().info(*line);
    }
    if (why == PairRefusal::anotherActive) {
        return jsonResponse(409, QStringLiteral("Another pairing is active"));
    }
    const qint64 seconds = (pairCooldown_.remainingMs(address, nowMs) + 999) / 1000;
    HttpResponse response = jsonResponse(429, QStringLiteral("Too many pairing requests"));
    response.headers.set("retry-after", QByteArray::number(std::max<qint64>(1, seconds)));
    return response;
}

QCoro::Task<HttpResponse> RemoteApiRoutes::handlePair(const HttpRequest& request,
                                                      RouteSetup setup) {
    if (!context_.isDiscoverable()) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }
    const PairRouteTiming timing = *parts_.timing();
    const std::shared_ptr<Clock> clock = timing.clock ? timing.clock : systemClock();
    pairCooldown_.setCooldownMs(timing.cooldown.count());
    if (pairCooldown_.remainingMs(remoteAddressOf(request), clock->monotonicMs()) > 0) {
        co_return refusePairing(request, PairRefusal::coolingDown, clock->monotonicMs());
    }
    const std::optional<QString> body = co_await readRequestBody(request);
    if (!body) {
        co_return jsonResponse(413, QStringLiteral("Request body too large"));
    }
    const std::optional<PairDto> pair = readBodyRecord<PairDto>(*body, request);
    if (!pair) {
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    }
    const RegisterDto& info = pair->info;
    if (!presentsClaimedIdentity(request, info.fingerprint)) {
        co_return identityMismatch();
    }
    if (!isCompatibleVersion(info.version)) {
        co_return jsonResponse(405, QStringLiteral("Incompatible application"));
    }
    const std::optional<ServerState>& server = context_.currentServerState();
    if (!server) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }
    if (server->pairFingerprint || server->pairResponseHandler) {
        co_return refusePairing(request, PairRefusal::anotherActive, clock->monotonicMs());
    }
    const std::optional<FavoriteDevice> known =
        context_.pairedDevices().findByFingerprint(info.fingerprint);
    if (context_.settings().state().blockUnpaired && !(known && known->pairId)) {
        co_return jsonResponse(404, QStringLiteral("Not available"));
    }

    FavoriteDevice pending;
    pending.id = newPairedDeviceId();
    pending.fingerprint = info.fingerprint;
    pending.alias = info.alias;
    pending.deviceModel = info.deviceModel;
    pending.deviceType = info.deviceType.value_or(DeviceType::Unknown);
    pending.ip = remoteAddressOf(request);
    pending.port = info.port ? static_cast<int>(*info.port) : setup.port;
    pending.pairId = pair->pairId;
    if (known) {
        pending.keepLocalChoicesOf(*known);
    }

    // No wait between the 409 test and taking the slot.
    auto channel = std::make_shared<PairAnswerChannel>();
    context_.updateServerState([&](const ServerState& s) {
        ServerState next = s;
        next.pairFingerprint = info.fingerprint;
        next.pairResponseHandler = channel;
        return next;
    });

    std::shared_ptr<WindowPort> window = parts_.window();
    const std::chrono::milliseconds wait = timing.answerWait;
    if (isDesktopPlatform()) {
        co_await bringWindowForwardLogged(window);
    }
    if (!channel->isClosed() && !requesterGone(request)) {
        QTimer::singleShot(0, channel.get(), [window, view = parts_.view, pending, channel] {
            if (!channel->isClosed() && view.isAvailable()) {
                window->openPairRequestPage(pending);
            }
        });
        // A requester that went away gets no answer: the slot is freed at
        // once instead of after the whole wait.
        SignalWait answer(wait);
        answer.endOn(channel.get(), &PairAnswerChannel::answered);
        if (request.body) {
            answer.endOn(request.body.get(), &RequestBody::connectionClosed);
        }
        co_await answer.ended();
    }
    const std::optional<bool> answer = channel->answer();
    const bool approved = answer.value_or(false);
    channel->close();
    loggers::pairing().info(QStringLiteral("Pairing request from \"") +
                            sanitizeLogText(pending.alias) + QStringLiteral("\" (") + pending.ip +
                            QStringLiteral(") ") + pairAnswerForLog(answer));
    // Only this request's own waiting state: after a restart the server may
    // hold a newer request's.
    const std::optional<ServerState>& now = context_.currentServerState();
    if (now && now->pairResponseHandler == channel) {
        context_.updateServerState([](const ServerState& s) {
            ServerState next = s;
            next.pairFingerprint.reset();
            next.pairResponseHandler.reset();
            return next;
        });
    }
    if (!approved) {
        // The address may not ask again at once: one host cannot keep the
        // single slot for itself.
        pairCooldown_.start(pending.ip, clock->monotonicMs());
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    PairDto reply;
    reply.info = ownDescription(setup);
    reply.pairId = pending.id;
    co_return jsonResponse(200, reply.toJson());
}

QString RemoteApiRoutes::appIdentifier() const {
    if (parts_.storedAppIdentifier) {
        if (auto stored = parts_.storedAppIdentifier()) {
            return *stored;
        }
    }
    return kDefaultAppIdentifier;
}

QCoro::Task<HttpResponse> RemoteApiRoutes::handleShow(const HttpRequest& request,
                                                      RouteSetup setup) {
    // Only a second start on this machine may bring the window forward: it
    // reads the same settings and so presents this device's own certificate,
    // which another user of the machine cannot (the token is public).
    const bool loopback = QHostAddress(remoteAddressOf(request)).isLoopback();
    const std::optional<QString> token = queryValue(request, QStringLiteral("token"));
    if (!loopback || token != appIdentifier() || !isDesktopPlatform() ||
        !presentsCertificateOf(request, setup.fingerprint)) {
        co_return jsonResponse(403, QStringLiteral("Not allowed"));
    }
    std::shared_ptr<WindowPort> window = parts_.window();
    QTimer::singleShot(0, [window] { bringWindowForwardLogged(window); });
    co_return jsonResponse(200, QStringLiteral("OK"));
}

QCoro::Task<HttpResponse> RemoteApiRoutes::handleNotify(const HttpRequest& request) {
    const std::optional<QString> body = co_await readRequestBody(request);
    if (!body) {
        co_return jsonResponse(413, QStringLiteral("Request body too large"));
    }
    std::optional<FavoriteDevice> sender;
    try {
        const std::optional<Json> json = parseJson(*body);
        if (!json || !json->is_object()) {
            throw RecordReadError(QStringLiteral("NotifyDto"), QStringLiteral("<object>"));
        }
        const NotifyDto notification = NotifyDto::fromJson(*json);
        sender = context_.pairedDevices().findById(notification.pairId);
    } catch (const std::exception& e) {
        loggers::server().fine(QStringLiteral("Malformed notify body from ") +
                               remoteAddressOf(request) + QStringLiteral(": ") +
                               QString::fromUtf8(e.what()));
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    }
    if (!sender || !sender->pairId) {
        co_return jsonResponse(401, QStringLiteral("Unpaired devices"));
    }
    co_return jsonResponse(200, QStringLiteral("OK"));
}

}  // namespace vf
