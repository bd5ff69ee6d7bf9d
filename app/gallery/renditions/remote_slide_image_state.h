#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/clock.h"

namespace vf {

class RemoteSlideSource;
class SlideViewContext;

// What a slide view of an incoming show hands its state.
struct RemoteSlideConfig {
    int position = 0;
    QString opaqueId;
    qint64 decodeEdge = 1920;
    qint64 orderRevision = 0;
    bool peerReachable = true;  // true without an incoming show

    friend bool operator==(const RemoteSlideConfig&, const RemoteSlideConfig&) = default;
};

// The loading of one slide of an incoming show: the thumbnail first, the
// display picture in parallel, a progress indicator when nothing arrived
// within 180 ms, a new load when the source is reachable again after a
// failed one, and the neighbours fetched once the picture is painted. One
// per slide view; a new item shown is a new state.
class RemoteSlideImageState : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kIndicatorDelayMs = 180;

    RemoteSlideImageState(RemoteSlideSource& source, Clock& clock,
                          std::shared_ptr<SlideViewContext> view, QObject* parent = nullptr);
    ~RemoteSlideImageState() override;

    // The view's dependencies: the first call starts the load, later ones
    // react to a new order or to the source coming back.
    void configure(const RemoteSlideConfig& config);
    // Loads the display picture (and the thumbnail while there is none);
    // does nothing while a load runs.
    QCoro::Task<> loadRemoteSlide();
    void scheduleRemoteNeighbourPreload();
    // The display picture's first frame was painted.
    void displayFramePainted();

    const std::optional<QByteArray>& displayBytes() const { return displayBytes_; }
    const std::optional<QByteArray>& thumbnailBytes() const { return thumbnailBytes_; }
    bool fetchFinished() const { return fetchFinished_; }
    bool loadingIndicator() const { return loadingIndicator_; }
    bool displayShown() const { return displayShown_; }

  signals:
    void changed();

  private:
    QCoro::Task<> loadThumbnail(QString opaqueId);
    void preloadIfStillShown();
    bool hasDisplayBytes() const { return displayBytes_ && !displayBytes_->isEmpty(); }

    RemoteSlideSource& source_;
    Clock& clock_;
    std::shared_ptr<SlideViewContext> view_;
    RemoteSlideConfig config_;
    std::optional<QByteArray> displayBytes_;
    std::optional<QByteArray> thumbnailBytes_;
    bool fetchFinished_ = false;
    bool loadingIndicator_ = false;
    bool displayShown_ = false;
    bool fetchInProgress_ = false;
    bool preloadScheduled_ = false;
    bool started_ = false;
    std::unique_ptr<Timer> indicatorTimer_;
};

}  // namespace vf
