#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/late.h"
#include "app/net/peers/view_context.h"
#include "app/session/session_log.h"
#include "app/session/session_peer.h"

namespace vf {

class CancelToken;
class FavoriteDevicesNotifier;
class GallerySessionNotifier;
class NetworkLogNotifier;
class PeerCertificatePins;
class SettingsNotifier;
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

    // A quick device scan after a show ended.
    using QuickScan = std::function<void()>;

    struct Parts {
        std::shared_ptr<GallerySessionNotifier> sessions;
        std::shared_ptr<NetworkLogNotifier> networkLog;
        Late<WakeLock> wakeLock;
        PeerLossEnds peerLossEnds;
        QuickScan quickScan;
    };

    explicit ShowResources(Parts parts, QObject* parent = nullptr);
    ~ShowResources() override;

    // The quick device scan that follows the end of a show, when one is
    // wanted.
    void quickScanAfterEnd() const;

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
    std::unique_ptr<Timer> peerLossTimer_;
    std::shared_ptr<CancelToken> sessionCancel_;
};

extern const Provider<ShowResources> showResourcesProvider;

// What every kind of show is made with; each kind's Parts adds its own.
struct ShowParts {
    std::shared_ptr<GallerySessionNotifier> sessions;
    // The shows' cancel handle, log, peer-loss timer and release.
    std::shared_ptr<ShowResources> resources;
    std::shared_ptr<SettingsNotifier> settings;
    Late<WakeLock> wakeLock;
    ViewContext view;
};

// What a show between two devices is made with besides.
struct PeerShowParts : ShowParts {
    std::shared_ptr<FavoriteDevicesNotifier> paired;
    std::shared_ptr<PeerCertificatePins> pins;
    Late<SessionTransport> transport;
    // The device types' labels in the current language, read when a show
    // starts: each side tells the other its type by one of them.
    std::function<QStringList()> deviceTypeNames;
};

// The poll of a running show's peer: its repeating timer, whether a round
// is out, and a generation raised when the poll stops, so that a round that
// comes back after a stop changes nothing (a newer poll may run by then).
class ShowPoll {
  public:
    // Starts the timer; a round that is out stays out.
    void start(Clock& clock, qint64 intervalMs, std::function<void()> tick);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    bool isRoundOut() const { return roundOut_; }

    // One round: the request, answered within `answerMs`. Its answer, or
    // none when the poll's owner went away (`alive`) or the poll was
    // stopped meanwhile; a failed one is logged after `failure`.
    QCoro::Task<std::optional<TimelyReply>> ask(Clock& clock, qint64 answerMs,
                                                std::shared_ptr<SessionTransport> transport,
                                                PeerRequest request, std::shared_ptr<bool> alive,
                                                QString failure);

  private:
    std::unique_ptr<Timer> timer_;
    bool roundOut_ = false;
    quint64 generation_ = 0;  // raised when the poll stops
};

// Tells the peer that its show ended here: the show's last word, not
// cancelled with the show, waited for at most kEndNoticeMs. False when the
// show's owner went away meanwhile (`alive`); a failure is logged after
// `failure`.
QCoro::Task<bool> tellPeerShowEnded(Clock& clock, std::shared_ptr<SessionTransport> transport,
                                    PeerRequest request, std::shared_ptr<bool> alive,
                                    QString failure);

}  // namespace vf
