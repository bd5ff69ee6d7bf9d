#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/gallery/renditions/gallery_asset_variant.h"
#include "app/session/display_state.h"

namespace vf {

class SlideViewContext;

// What the slides of an incoming show load their pictures through: the
// show's downloads and where the show stands now.
class RemoteSlideSource {
  public:
    virtual ~RemoteSlideSource() = default;

    // None without an incoming show or when the download fails.
    virtual QCoro::Task<std::optional<QByteArray>> fetchSessionAsset(QString opaqueId,
                                                                     GalleryAssetVariant variant,
                                                                     qint64 displayEdge) = 0;
    // The incoming show's display state, none without an incoming show.
    virtual std::optional<GalleryDisplayState> incomingDisplayState() const = 0;
    // Fetches the display pictures of the positions after and before
    // `position` and decodes them into the view's picture cache.
    virtual QCoro::Task<> preloadRemoteNeighbours(std::shared_ptr<SlideViewContext> view,
                                                  int position, qint64 edge) = 0;
};

}  // namespace vf
