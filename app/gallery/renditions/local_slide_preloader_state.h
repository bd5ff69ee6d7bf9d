#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/library/gallery_item.h"
#include "app/session/display_state.h"

namespace vf {

class SlideViewContext;

// JPEG quality of the pictures of a show on this device's own screen.
inline constexpr int kLocalSlideQuality = 85;

// Decodes the item's preview at the edge (quality 85, fitted into
// edge × edge without enlarging) into the view's picture cache. Every
// error is ignored: the slide loads its picture itself when shown.
QCoro::Task<> precacheLocalSlide(std::shared_ptr<SlideViewContext> view, GalleryItem item,
                                 int edge);

// What a slide view of a local show hands its preloader.
struct LocalSlideConfig {
    int position = 0;
    QList<GalleryItem> items;
    GalleryDisplayState state;
    int decodeEdge = 1920;
};

// Decodes the pictures of the next and then the previous slide of a local
// show once the slide's own picture is painted, so that a step shows a
// ready picture. A new order starts a new round; a round stops as soon as
// the view goes, the show moves or a newer round starts.
class LocalSlidePreloaderState : public QObject {
    Q_OBJECT
  public:
    // `localShowState` gives the local show's display state now (none
    // without a local show).
    LocalSlidePreloaderState(std::shared_ptr<SlideViewContext> view,
                             std::function<std::optional<GalleryDisplayState>()> localShowState,
                             QObject* parent = nullptr);
    ~LocalSlidePreloaderState() override;

    void configure(const LocalSlideConfig& config);
    // The slide's picture's first frame was painted.
    void framePainted();
    void schedulePreloadAfterFrame();
    QCoro::Task<> preloadLocalNeighbours();

    qint64 generation() const { return generation_; }

  private:
    std::shared_ptr<SlideViewContext> view_;
    std::function<std::optional<GalleryDisplayState>()> localShowState_;
    std::optional<LocalSlideConfig> config_;
    bool preloadScheduled_ = false;
    qint64 generation_ = 0;
};

}  // namespace vf
