#include "app/gallery/renditions/local_slide_preloader_state.h"

#include <QPointer>
#include <QSize>
#include <array>
#include <utility>

#include "app/gallery/renditions/slide_view_context.h"

namespace vf {

QCoro::Task<> precacheLocalSlide(std::shared_ptr<SlideViewContext> view, GalleryItem item,
                                 int edge) {
    GalleryPreview preview;
    preview.item = std::move(item);
    preview.edge = edge;
    preview.quality = kLocalSlideQuality;
    try {
        co_await view->precachePreview(std::move(preview), QSize(edge, edge));
    } catch (const std::exception&) {
        // Ahead-of-time work only: the slide loads its picture when shown.
    }
}

LocalSlidePreloaderState::LocalSlidePreloaderState(
    std::shared_ptr<SlideViewContext> view,
    std::function<std::optional<GalleryDisplayState>()> localShowState, QObject* parent)
    : QObject(parent), view_(std::move(view)), localShowState_(std::move(localShowState)) {}

LocalSlidePreloaderState::~LocalSlidePreloaderState() = default;

void LocalSlidePreloaderState::configure(const LocalSlideConfig& config) {
    const std::optional<LocalSlideConfig> previous = std::exchange(config_, config);
    if (previous && previous->state.orderRevision != config.state.orderRevision) {
        ++generation_;
        preloadScheduled_ = false;
        schedulePreloadAfterFrame();
    }
}

void LocalSlidePreloaderState::framePainted() {
    schedulePreloadAfterFrame();
}

void LocalSlidePreloaderState::schedulePreloadAfterFrame() {
    if (preloadScheduled_) {
        return;
    }
    preloadScheduled_ = true;
    const QPointer<LocalSlidePreloaderState> self(this);
    view_->afterFrame([self] {
        if (self && self->view_->mounted()) {
            [[maybe_unused]] auto preload = self->preloadLocalNeighbours();
        }
    });
}

QCoro::Task<> LocalSlidePreloaderState::preloadLocalNeighbours() {
    if (!config_) {
        co_return;
    }
    const qint64 generation = ++generation_;
    const QPointer<LocalSlidePreloaderState> self(this);
    const std::shared_ptr<SlideViewContext> view = view_;
    const std::function<std::optional<GalleryDisplayState>()> liveState = localShowState_;
    const LocalSlideConfig config = *config_;
    const int n = static_cast<int>(config.items.size());
    // The next slide first: the usual step is forward.
    const std::array<int, 2> neighbours{config.position + 1, config.position - 1};
    for (const int p : neighbours) {
        if (!self || !view->mounted() || self->generation_ != generation) {
            co_return;
        }
        const std::optional<GalleryDisplayState> now = liveState();
        if (!now || now->currentIndex != config.position ||
            now->orderRevision != config.state.orderRevision) {
            co_return;
        }
        if (p < 0 || p >= n) {
            continue;  // no wrap, also when the show loops
        }
        const std::optional<int> item = itemIndexAtPosition(config.state, p, n);
        if (!item) {
            continue;
        }
        co_await precacheLocalSlide(view, config.items.at(*item), config.decodeEdge);
        if (!view->mounted()) {
            co_return;
        }
    }
}

}  // namespace vf
