#include "app/gallery/renditions/remote_slide_image_state.h"

#include <QPointer>
#include <utility>

#include "app/base/show_steps.h"
#include "app/gallery/renditions/remote_slide_source.h"
#include "app/gallery/renditions/slide_view_context.h"

namespace vf {

RemoteSlideImageState::RemoteSlideImageState(RemoteSlideSource& source, Clock& clock,
                                             std::shared_ptr<SlideViewContext> view,
                                             QObject* parent)
    : QObject(parent), source_(source), clock_(clock), view_(std::move(view)) {}

RemoteSlideImageState::~RemoteSlideImageState() = default;

void RemoteSlideImageState::configure(const RemoteSlideConfig& config) {
    const RemoteSlideConfig previous = std::exchange(config_, config);
    if (!started_) {
        started_ = true;
        // The timer belongs to this object, so it never outlives it.
        indicatorTimer_ = clock_.callAfter(kIndicatorDelayMs, [this] {
            if (view_->mounted() && !displayBytes_ && !thumbnailBytes_) {
                loadingIndicator_ = true;
                emit changed();
            }
        });
        [[maybe_unused]] auto load = loadRemoteSlide();
        return;
    }
    if (previous.orderRevision != config.orderRevision) {
        preloadScheduled_ = false;
        scheduleRemoteNeighbourPreload();
    }
    if (!previous.peerReachable && config.peerReachable && fetchFinished_ && !hasDisplayBytes()) {
        [[maybe_unused]] auto load = loadRemoteSlide();
    }
}

QCoro::Task<> RemoteSlideImageState::loadRemoteSlide() {
    if (fetchInProgress_) {
        co_return;
    }
    fetchInProgress_ = true;
    const QPointer<RemoteSlideImageState> self(this);
    const std::shared_ptr<SlideViewContext> view = view_;
    if (view->mounted()) {
        fetchFinished_ = false;
        loadingIndicator_ = !thumbnailBytes_;
        emit changed();
    }
    const RemoteSlideConfig config = config_;
    logShowStep(QStringLiteral("display picture fetch started"));
    QCoro::Task<std::optional<QByteArray>> display =
        source_.fetchSessionAsset(config.opaqueId, GalleryAssetVariant::display, config.decodeEdge);
    if (!thumbnailBytes_) {
        [[maybe_unused]] auto thumbnail = loadThumbnail(config.opaqueId);
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await std::move(display);
    } catch (...) {
        if (self) {
            self->fetchInProgress_ = false;
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    if (!view->mounted()) {
        fetchInProgress_ = false;
        co_return;
    }
    indicatorTimer_.reset();
    logShowStep(QStringLiteral("display picture fetched bytes=") +
                QString::number(bytes ? bytes->size() : 0));
    displayBytes_ = std::move(bytes);
    fetchFinished_ = true;
    loadingIndicator_ = false;
    fetchInProgress_ = false;
    emit changed();
}

QCoro::Task<> RemoteSlideImageState::loadThumbnail(QString opaqueId) {
    const QPointer<RemoteSlideImageState> self(this);
    const std::shared_ptr<SlideViewContext> view = view_;
    std::optional<QByteArray> bytes =
        co_await source_.fetchSessionAsset(opaqueId, GalleryAssetVariant::thumbnail, 256);
    if (!self || !bytes || bytes->isEmpty()) {
        co_return;
    }
    // Once the display picture is painted the thumbnail is no longer seen.
    if (view->mounted() && !displayShown_) {
        thumbnailBytes_ = std::move(bytes);
        loadingIndicator_ = false;
        emit changed();
    }
}

void RemoteSlideImageState::displayFramePainted() {
    displayShown_ = true;
    emit changed();
    scheduleRemoteNeighbourPreload();
}

void RemoteSlideImageState::scheduleRemoteNeighbourPreload() {
    if (preloadScheduled_) {
        return;
    }
    preloadScheduled_ = true;
    const QPointer<RemoteSlideImageState> self(this);
    view_->afterFrame([self] {
        if (self) {
            self->preloadIfStillShown();
        }
    });
}

void RemoteSlideImageState::preloadIfStillShown() {
    if (!view_->mounted()) {
        return;
    }
    const std::optional<GalleryDisplayState> now = source_.incomingDisplayState();
    if (!now || now->currentIndex != config_.position ||
        now->orderRevision != config_.orderRevision) {
        return;
    }
    [[maybe_unused]] auto preload =
        source_.preloadRemoteNeighbours(view_, config_.position, config_.decodeEdge);
}

}  // namespace vf
