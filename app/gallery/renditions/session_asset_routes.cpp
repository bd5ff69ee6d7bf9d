#include "app/gallery/renditions/session_asset_routes.h"

#include <QRegularExpression>

#include "app/gallery/renditions/gallery_renditions.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/router.h"
#include "app/session/display_edge.h"
#include "app/session/gallery_session_view.h"
#include "app/session/session_token_check.h"

namespace vf {

namespace {

bool isOpaqueIdText(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return pattern.match(id).hasMatch();
}

// One of the display edges exactly, written in decimal; none otherwise.
std::optional<int> displayEdgeOf(const std::optional<QString>& text) {
    bool ok = false;
    const int edge = text.value_or(QString()).toInt(&ok, 10);
    if (!ok || std::find(kDisplayEdges.begin(), kDisplayEdges.end(), edge) == kDisplayEdges.end()) {
        return std::nullopt;
    }
    return edge;
}

}  // namespace

void SessionAssetRoutes::registerRoutes(Router& router, const RouteSetup&) {
    router.get(kSessionAssetRoutePath,
               [this](const HttpRequest& r) { return handleSessionAsset(r); });
}

QCoro::Task<HttpResponse> SessionAssetRoutes::handleSessionAsset(const HttpRequest& request) {
    const QString sessionId = request.params.value(QStringLiteral("sessionId"));
    const QString opaqueId = request.params.value(QStringLiteral("opaqueId"));
    if (!isOutgoingSessionAuthorized(sessions_().state(), sessionId, bearerToken(request))) {
        co_return jsonResponse(401, QStringLiteral("Invalid session token"));
    }
    if (!isOpaqueIdText(opaqueId)) {
        co_return jsonResponse(400, QStringLiteral("Invalid asset ID"));
    }
    const std::optional<GalleryAssetVariant> variant = parseGalleryAssetVariant(
        queryValue(request, QStringLiteral("variant")).value_or(QString()));
    if (!variant) {
        co_return jsonResponse(400, QStringLiteral("Invalid asset variant"));
    }
    int edge = kThumbnailEdge;
    if (*variant == GalleryAssetVariant::display) {
        const std::optional<int> wanted =
            displayEdgeOf(queryValue(request, QStringLiteral("edge")));
        if (!wanted) {
            co_return jsonResponse(400, QStringLiteral("Invalid display edge"));
        }
        edge = *wanted;
    }
    auto serving = renditions_().serveGalleryAsset(opaqueId, *variant, edge);
    const std::optional<QByteArray> bytes = co_await serving;
    if (!bytes) {
        co_return jsonResponse(404, QStringLiteral("Asset unavailable"));
    }
    HttpResponse response;
    response.status = 200;
    response.headers.set("content-type", "image/jpeg");
    response.headers.set("cache-control", "no-store");
    response.headers.set("x-content-type-options", "nosniff");
    response.body = *bytes;
    co_return response;
}

}  // namespace vf
