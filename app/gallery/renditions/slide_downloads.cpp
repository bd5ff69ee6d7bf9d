#include "app/gallery/renditions/slide_downloads.h"

#include <QPointer>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "app/base/logging.h"
#include "app/gallery/renditions/received_picture.h"
#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/gallery/renditions/slide_view_context.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_client.h"
#include "app/session/display_edge.h"
#include "app/session/display_state.h"
#include "app/session/gallery_session_view.h"
#include "app/session/session_log.h"
#include "app/session/session_peer.h"

namespace vf {

namespace {

constexpr int kDarkBarrierAlpha = 115;
constexpr int kLightBarrierAlpha = 138;

}  // namespace

QString slideDownloadKey(const QString& sessionId, const QString& opaqueId,
                         GalleryAssetVariant variant, int edge) {
    return sessionId + QLatin1Char(':') + opaqueId + QLatin1Char(':') +
           galleryAssetVariantName(variant) + QLatin1Char(':') + QString::number(edge);
}

int photoPreviewEdge(double width, double height, double devicePixelRatio) {
    const double longer = std::max(width, height) * devicePixelRatio;
    return std::clamp(static_cast<int>(std::ceil(longer)), kDisplayEdges.front(),
                      kDisplayEdges.back());
}

QColor photoPreviewBarrierColor(bool darkTheme) {
    return QColor(0, 0, 0, darkTheme ? kDarkBarrierAlpha : kLightBarrierAlpha);
}

SlideDownloads::SlideDownloads(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    // After a command only the slides next to the shown one keep their
    // downloads.
    connect(parts_.sessions.get(), &GallerySessionView::incomingStateReduced, this,
            &SlideDownloads::cancelDownloadsAwayFromShown);
}

SlideDownloads::~SlideDownloads() {
    // The downloads still waiting for a thumbnail slot, or handed one
    // whose turn has not come yet, end with the queue, without their
    // pictures, here and now: the event loop that would give them their
    // turn may not run again (the application quitting).
    QList<std::shared_ptr<AsyncCompletion>> waiting = std::exchange(handingOver_, {});
    waiting << std::exchange(thumbnailQueue_, {});
    for (const std::shared_ptr<AsyncCompletion>& turn : std::as_const(waiting)) {
        turn->finish(std::make_exception_ptr(std::runtime_error("the downloads ended")));
    }
}

QCoro::Task<std::optional<QByteArray>> SlideDownloads::fetchSessionAsset(
    QString opaqueId, GalleryAssetVariant variant, qint64 displayEdge) {
    const auto& held = parts_.sessions->state().incoming;
    if (!held) {
        co_return std::nullopt;
    }
    const IncomingGallerySession show = *held;
    const int edge = normalisedRenditionEdge(variant, displayEdge);
    const QString key = slideDownloadKey(show.sessionId, opaqueId, variant, edge);
    SessionCounters& counters = parts_.log().counters();
    const std::optional<QByteArray> cached = parts_.memory->get(key);
    if (cached) {
        ++counters.displayMemoryHits;
        co_return cached;
    }
    ++counters.displayMemoryMisses;
    std::shared_ptr<Pending> pending = inFlight_.value(key);
    if (!pending) {
        pending = startDownload(key, show, opaqueId, variant, edge);
    }
    co_await pending->done->waitIgnoringFailure();
    // A copy for each waiter: co_return of an lvalue would move it out.
    std::optional<QByteArray> bytes = pending->bytes;
    co_return bytes;
}

// Outside the coroutines: records the download under its key and starts it.
std::shared_ptr<SlideDownloads::Pending> SlideDownloads::startDownload(
    const QString& key, const IncomingGallerySession& show, const QString& opaqueId,
    GalleryAssetVariant variant, int edge) {
    prepareReceivedPictureDecoder();
    auto pending = std::make_shared<Pending>();
    auto cancel = std::make_shared<CancelToken>();
    inFlight_.insert(key, pending);
    Descriptor descriptor;
    descriptor.opaqueId = opaqueId;
    descriptor.variant = variant;
    descriptor.cancel = cancel;
    descriptors_.insert(key, descriptor);
    [[maybe_unused]] auto running =
        runDownload(key, show, opaqueId, variant, edge, cancel, pending);
    return pending;
}

QCoro::Task<> SlideDownloads::runDownload(QString key, IncomingGallerySession show,
                                          QString opaqueId, GalleryAssetVariant variant, int edge,
                                          std::shared_ptr<CancelToken> cancel,
                                          std::shared_ptr<Pending> pending) {
    const QPointer<SlideDownloads> self(this);
    std::optional<QByteArray> bytes;
    if (variant == GalleryAssetVariant::thumbnail) {
        const bool slotted = co_await acquireThumbnailSlot();
        if (!slotted || !self) {
            pending->done->finish();  // the downloads went: no picture, no slot
            co_return;
        }
        if (!cancel->isCancelled()) {
            bytes = co_await downloadSessionAsset(show, opaqueId, variant, edge, cancel);
        }
        if (!self) {
            pending->done->finish();
            co_return;
        }
        releaseThumbnailSlot();
    } else {
        bytes = co_await downloadSessionAsset(show, opaqueId, variant, edge, cancel);
        if (!self) {
            pending->done->finish();
            co_return;
        }
    }
    if (bytes && !bytes->isEmpty() && isShowOf(parts_.sessions->state().incoming, show.sessionId) &&
        !cancel->isCancelled()) {
        parts_.memory->put(key, *bytes);
    }
    if (inFlight_.value(key) == pending) {
        inFlight_.remove(key);
        descriptors_.remove(key);
    }
    pending->bytes = std::move(bytes);
    pending->done->finish();
}

QCoro::Task<std::optional<QByteArray>> SlideDownloads::downloadSessionAsset(
    IncomingGallerySession show, QString opaqueId, GalleryAssetVariant variant, int edge,
    std::shared_ptr<CancelToken> cancel) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("variant"), galleryAssetVariantName(variant));
    query.addQueryItem(QStringLiteral("edge"), QString::number(edge));
    const QString path = sessionPath(show.sessionId, QStringLiteral("/assets/") + opaqueId);
    PeerRequest request =
        sessionRequest("GET", sessionPeerUrl(*parts_.pins, show.source, path, query), show.token);
    request.cancel = std::move(cancel);
    // Raw bytes whatever their content type, no more than a picture of
    // that edge can take.
    request.reply = PeerReplyLimits::bytesUpTo(receivedPictureMaxBytes(edge));
    const QPointer<SlideDownloads> self(this);
    std::optional<QByteArray> bytes;
    try {
        const std::shared_ptr<SessionTransport> transport = parts_.transport();
        const PeerResponse reply = co_await transport->send(std::move(request));
        bytes = reply.body;
    } catch (const std::exception& e) {
        loggers::gallerySession().fine(QStringLiteral("Photo download failed: ") +
                                       QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (!self) {
        co_return std::nullopt;  // the downloads went meanwhile
    }
    SessionLog& log = parts_.log();
    ++log.counters().photosReceived;
    log.counters().bytesReceived += bytes->size();
    log.logGalleryNetworkLine(QStringLiteral("RECEIVE ") + galleryAssetVariantName(variant) +
                              QLatin1Char('@') + QString::number(edge) + QLatin1Char(' ') +
                              formatByteSize(bytes->size()));
    co_return bytes;
}

QCoro::Task<bool> SlideDownloads::acquireThumbnailSlot() {
    if (runningThumbnails_ < kThumbnailSlots) {
        ++runningThumbnails_;
        co_return true;
    }
    auto turn = AsyncCompletion::create();
    thumbnailQueue_.append(turn);
    co_await turn->waitIgnoringFailure();
    // Failed: the queue went with the downloads.
    co_return !turn->failure();
}

void SlideDownloads::releaseThumbnailSlot() {
    if (!thumbnailQueue_.isEmpty()) {
        // The slot goes straight to the first waiter, which goes on from the
        // event loop: a chain of downloads that end at once (cancelled)
        // does not nest.
        const std::shared_ptr<AsyncCompletion> turn = thumbnailQueue_.takeFirst();
        handingOver_.append(turn);
        QMetaObject::invokeMethod(
            this,
            [this, turn] {
                handingOver_.removeOne(turn);
                turn->finish();
            },
            Qt::QueuedConnection);
        return;
    }
    runningThumbnails_ = std::max(0, runningThumbnails_ - 1);
}

void SlideDownloads::cancelDistantSlideDownloads(int position) {
    const auto& show = parts_.sessions->state().incoming;
    if (!show || show->items.isEmpty()) {
        return;
    }
    const int n = static_cast<int>(show->items.size());
    QSet<QString> near;
    for (int p = position - 1; p <= position + 1; ++p) {
        if (p < 0 || p >= n) {
            continue;  // no wrap, also when the show loops
        }
        if (const std::optional<int> item = itemIndexAtPosition(show->state, p, n)) {
            near.insert(show->items.at(*item).id);
        }
    }
    // Collected first: a cancelled download ends at once and leaves the map.
    QList<std::shared_ptr<CancelToken>> distant;
    for (const Descriptor& d : std::as_const(descriptors_)) {
        if (d.variant == GalleryAssetVariant::display && !near.contains(d.opaqueId)) {
            distant << d.cancel;
        }
    }
    for (const auto& token : distant) {
        token->cancel();  // the slide is no longer nearby
    }
}

void SlideDownloads::cancelDownloadsAwayFromShown() {
    if (const auto& show = parts_.sessions->state().incoming) {
        cancelDistantSlideDownloads(show->state.currentIndex);
    }
}

std::optional<GalleryDisplayState> SlideDownloads::incomingDisplayState() const {
    if (const auto& show = parts_.sessions->state().incoming) {
        return show->state;
    }
    return std::nullopt;
}

QCoro::Task<> SlideDownloads::preloadRemoteNeighbours(std::shared_ptr<SlideViewContext> view,
                                                      int position, qint64 edge) {
    GallerySessionView& sessions = *parts_.sessions;
    if (!sessions.state().incoming || sessions.state().incoming->items.isEmpty()) {
        co_return;
    }
    sessions.raisePrefetchGeneration();
    const qint64 generation = sessions.prefetchGeneration();
    const QString sessionId = sessions.state().incoming->sessionId;
    cancelDistantSlideDownloads(position);
    // Checked before and after every fetch: a newer round, another show or
    // a moved slide make this round pointless.
    const auto stillWanted = [&sessions, generation, sessionId, position] {
        const auto& now = sessions.state().incoming;
        return sessions.prefetchGeneration() == generation && isShowOf(now, sessionId) &&
               now->state.currentIndex == position;
    };
    const int displayEdge = normalisedRenditionEdge(GalleryAssetVariant::display, edge);
    // The next slide first: the usual step is forward.
    const std::array<int, 2> neighbours{position + 1, position - 1};
    for (const int p : neighbours) {
        if (!stillWanted()) {
            co_return;
        }
        const IncomingGallerySession& show = *sessions.state().incoming;
        const int n = static_cast<int>(show.items.size());
        if (p < 0 || p >= n) {
            continue;  // no wrap, also when the show loops
        }
        const std::optional<int> item = itemIndexAtPosition(show.state, p, n);
        if (!item) {
            continue;
        }
        const QString opaqueId = show.items.at(*item).id;
        const std::optional<QByteArray> bytes =
            co_await fetchSessionAsset(opaqueId, GalleryAssetVariant::display, edge);
        if (!stillWanted()) {
            co_return;
        }
        if (bytes && !bytes->isEmpty() && view->mounted()) {
            try {
                co_await view->decodeIntoPictureCache(
                    slideDownloadKey(sessionId, opaqueId, GalleryAssetVariant::display,
                                     displayEdge),
                    *bytes, displayEdge);
            } catch (const std::exception&) {
                // A picture that cannot be decoded now is loaded when shown.
            }
        }
    }
}

void SlideDownloads::cancelAll() {
    const QHash<QString, Descriptor> all = std::exchange(descriptors_, {});
    inFlight_.clear();
    for (const Descriptor& d : all) {
        d.cancel->cancel();
    }
}

}  // namespace vf
