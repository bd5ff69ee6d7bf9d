#include "app/net/remote_api_routes.h"

#include "app/core/logging.h"
#include "app/net/http_reply.h"
#include "app/net/paired_devices.h"

namespace vf {

void registerRemoteApiRoutes(RemoteApiRoutes& routes, const QString& alias,
                             const QString& fingerprint, int port, Router& router) {
    routes.registerRoutes(router, RouteSetup{alias, fingerprint, port});
}

void RemoteApiRoutes::registerRoutes(Router& router, const RouteSetup& setup) {
    router.get(apiRoutePath(ApiRoute::info),
               [this, setup](const HttpRequest& r) { return handleInfo(r, setup); });
    router.post(kNotifyRoutePath, [this](const HttpRequest& r) { return handleNotify(r); });
}

RegisterDto RemoteApiRoutes::ownDescription(const RouteSetup& setup) const {
    const DeviceInfo& info = context_.deviceInfo();
    RegisterDto d;
    d.alias = setup.alias;
    d.deviceModel = info.deviceModel;
    d.deviceType = info.deviceType;
    d.fingerprint = setup.fingerprint;
    d.port = setup.port;
    d.version = kProtocolVersion;
    return d;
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
        if (valid && announce_) {
            announce_(remoteAddressOf(request), port, deviceId);
        }
    }
    co_return jsonResponse(200, ownDescription(setup).toJson());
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
