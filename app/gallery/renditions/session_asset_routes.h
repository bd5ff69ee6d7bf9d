#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

#include "app/net/http/http_types.h"
#include "app/net/http/route_set.h"

namespace vf {

class GalleryRenditions;
class GallerySessionView;

inline const QString kSessionAssetRoutePath =
    QStringLiteral("/tarnwell/lumora/gallery/session/<sessionId>/assets/<opaqueId>");

// The source's photo route: a display of the outgoing show fetches its
// photos here as JPEG renditions. The shows and the renditions are read
// on every request.
class SessionAssetRoutes : public RouteSet {
  public:
    SessionAssetRoutes(std::function<const GallerySessionView&()> sessions,
                       std::function<GalleryRenditions&()> renditions)
        : sessions_(std::move(sessions)), renditions_(std::move(renditions)) {}

    void registerRoutes(Router& router, const RouteSetup& setup) override;

    QCoro::Task<HttpResponse> handleSessionAsset(const HttpRequest& request);

  private:
    std::function<const GallerySessionView&()> sessions_;
    std::function<GalleryRenditions&()> renditions_;
};

}  // namespace vf
