#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/async_completion.h"
#include "app/base/late.h"
#include "app/gallery/renditions/gallery_asset_variant.h"
#include "app/gallery/renditions/remote_slide_source.h"

namespace vf {

class CancelToken;
class GallerySessionView;
class PeerCertificatePins;
class RenditionMemoryCache;
class SessionLog;
class SessionTransport;
struct IncomingGallerySession;

// At most this many thumbnail downloads run at once.
inline constexpr int kThumbnailSlots = 2;

// "<session id>:<opaque id>:<variant>:<edge>": a picture of the incoming
// show in the memory cache and among the downloads under way.
QString slideDownloadKey(const QString& sessionId, const QString& opaqueId,
                         GalleryAssetVariant variant, int edge);

// The long edge of the full-screen photo preview: the window's longer side
// times its pixel ratio, rounded up, kept within 1280..3840 (not snapped
// to a display edge).
int photoPreviewEdge(double width, double height, double devicePixelRatio);
// The dimming behind the full-screen photo preview: black at 115/255 in a
// dark theme, at 138/255 in a light one.
QColor photoPreviewBarrierColor(bool darkTheme);

// The pictures of the incoming show, fetched from its source one by one:
// from the rendition memory cache, from a download under way for the same
// key, or downloaded (thumbnails two at a time, first come first served;
// those still waiting for their turn end without a picture when the
// downloads go).
// Each download has its own cancel handle; display downloads of slides no
// longer next to the shown one are cancelled. A picture that arrives after
// its show ended or was replaced is not kept.
//
// After every reduction of the incoming show it cancels the display
// downloads away from the shown slide itself; the composition root has it
// do the same when the completed item list gives the show a new order
// (cancelDownloadsAwayFromShown), and cancel everything once the last
// show's resources are released (cancelAll).
class SlideDownloads : public QObject, public RemoteSlideSource {
    Q_OBJECT
  public:
    struct Parts {
        // The shows, and the generation that stops older prefetch rounds.
        std::shared_ptr<GallerySessionView> sessions;
        // The shows' session log: the counters and lines of the photos
        // received.
        std::function<SessionLog&()> log;
        std::shared_ptr<RenditionMemoryCache> memory;
        std::shared_ptr<PeerCertificatePins> pins;
        Late<SessionTransport> transport;
    };

    explicit SlideDownloads(Parts parts, QObject* parent = nullptr);
    ~SlideDownloads() override;

    // None without an incoming show or when the download fails.
    QCoro::Task<std::optional<QByteArray>> fetchSessionAsset(QString opaqueId,
                                                             GalleryAssetVariant variant,
                                                             qint64 displayEdge = 1920) override;
    std::optional<GalleryDisplayState> incomingDisplayState() const override;
    // Stops as soon as a newer round starts, the show ends or is replaced,
    // or its current index leaves `position`. No wrap at the ends.
    QCoro::Task<> preloadRemoteNeighbours(std::shared_ptr<SlideViewContext> view, int position,
                                          qint64 edge) override;
    // Cancels the display downloads of every item other than those at the
    // positions before, at and after `position` (no wrap at the ends).
    void cancelDistantSlideDownloads(int position);
    // The same around the incoming show's current slide, if there is a show.
    void cancelDownloadsAwayFromShown();

    // True once a slot is held; false when the downloads went while the
    // caller waited for one (it must not touch them then).
    QCoro::Task<bool> acquireThumbnailSlot();
    void releaseThumbnailSlot();

    int runningThumbnails() const { return runningThumbnails_; }
    int downloadsUnderWay() const { return static_cast<int>(inFlight_.size()); }
    // Forgets every download and cancels it (the last show ended).
    void cancelAll();

  private:
    struct Pending {
        std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
        std::optional<QByteArray> bytes;
    };
    struct Descriptor {
        QString opaqueId;
        GalleryAssetVariant variant = GalleryAssetVariant::display;
        std::shared_ptr<CancelToken> cancel;
    };

    std::shared_ptr<Pending> startDownload(const QString& key, const IncomingGallerySession& show,
                                           const QString& opaqueId, GalleryAssetVariant variant,
                                           int edge);
    QCoro::Task<> runDownload(QString key, IncomingGallerySession show, QString opaqueId,
                              GalleryAssetVariant variant, int edge,
                              std::shared_ptr<CancelToken> cancel,
                              std::shared_ptr<Pending> pending);
    QCoro::Task<std::optional<QByteArray>> downloadSessionAsset(
        IncomingGallerySession show, QString opaqueId, GalleryAssetVariant variant, int edge,
        std::shared_ptr<CancelToken> cancel);

    Parts parts_;
    QHash<QString, std::shared_ptr<Pending>> inFlight_;
    QHash<QString, Descriptor> descriptors_;
    int runningThumbnails_ = 0;
    QList<std::shared_ptr<AsyncCompletion>> thumbnailQueue_;
    // Waiters handed a slot, until their turn is delivered.
    QList<std::shared_ptr<AsyncCompletion>> handingOver_;
};

extern const Provider<SlideDownloads> slideDownloadsProvider;

}  // namespace vf
