#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/late.h"
#include "app/session/session_log.h"

namespace vf {

class CancelToken;
class GallerySessionNotifier;
class NetworkLogNotifier;
class WakeLock;

// A show whose peer answers nothing for this long ends.
inline constexpr qint64 kPeerLossMs = 30000;
// The longest wait for the screen saver or the window manager.
inline constexpr qint64 kPlatformWaitMs = 2000;

// What every kind of show shares, one at a time: the peer-loss timer, the
// session log, the cancel handle of the running show's requests, and the
// release of a show's resources (the advance, the shuffle memory, the
// requests, the wake lock) once the last show ended.
class ShowResources : public QObject {
    Q_OBJECT
  public:
    // Ends one side's show here, without telling its peer.
    using ShowEnd = std::function<QCoro::Task<>()>;
    // The ways out of an unreachable show when the peer-loss timer fires.
    struct PeerLossEnds {
        ShowEnd outgoing;
        ShowEnd incoming;
    };

    struct Parts {
        std::shared_ptr<GallerySessionNotifier> sessions;
        std::shared_ptr<NetworkLogNotifier> networkLog;
        Late<WakeLock> wakeLock;
    };

    explicit ShowResources(Parts parts, QObject* parent = nullptr);
    ~ShowResources() override;

    void setPeerLossEnds(PeerLossEnds ends) { peerLossEnds_ = std::move(ends); }

    // Starts the peer-loss timer when a show's peer is unreachable and it
    // does not run yet.
    void armPeerLossTimer();
    // Stops it once every show's peer is reachable again.
    void cancelPeerLossTimerIfAllReachable();
    bool isPeerLossTimerRunning() const { return peerLossTimer_ != nullptr; }

    SessionLog& log() { return log_; }
    // Attached to every request of the running show; none between shows.
    const std::shared_ptr<CancelToken>& sessionCancel() const { return sessionCancel_; }
    // A new cancel handle for the requests of a show that starts now.
    void renewSessionCancel();

    // Stops the advance and the peer-loss timer; once no show is left, the
    // shuffle memory, the log's summary, the show's requests, the running
    // prefetch rounds and the wake lock go too (resourcesReleased() is
    // emitted before the wake lock is let go).
    QCoro::Task<> releaseSessionResources();

  signals:
    // The last show ended and its resources were released: caches of the
    // show's photos empty themselves.
    void resourcesReleased();

  private:
    GallerySessionNotifier& sessions() const { return *parts_.sessions; }
    bool anyPeerUnreachable() const;
    QCoro::Task<> endUnreachableShows();

    Parts parts_;
    SessionLog log_;
    PeerLossEnds peerLossEnds_;
    std::unique_ptr<Timer> peerLossTimer_;
    std::shared_ptr<CancelToken> sessionCancel_;
};

extern const Provider<ShowResources> showResourcesProvider;

}  // namespace vf
