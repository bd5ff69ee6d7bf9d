#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/base/late.h"
#include "app/net/peers/favorite_device.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/view_context.h"
#include "app/net/peers/window_port.h"
#include "app/session/session_peer.h"
#include "app/session/session_wire.h"
#include "app/session/show_resources.h"

namespace vf {

class GallerySessionNotifier;

// The item list is asked for in pages of this many items.
inline constexpr int kManifestPageSize = 200;
// The source's health is asked for this often while a show is shown here.
inline constexpr qint64 kHealthPollMs = 3000;
// A health check or a state push that the source has not answered within
// the poll interval counts as failed: the peer-loss clock starts when the
// link falls silent, not after the client's send time-out.
inline constexpr qint64 kSourceAnswerMs = kHealthPollMs;

// This device as the display of a show that a paired source started: the
// accept, the item list loaded page by page, the source's health, the state
// pushed to the source after every change, the source's commands, and the
// end from either side. What every show shares (the peer-loss timer, the
// session log, the cancel handle, the release) is the ShowResources'.
//
// The show's state lives in the session notifier; this object holds the
// timers and the bookkeeping around it, and re-reads the notifier's state
// after every wait, dropping results of a show that ended or was replaced.
class IncomingShow : public QObject {
    Q_OBJECT
  public:
    struct Parts : PeerShowParts {
        // Asked to bring the window forward when a show arrives.
        Late<WindowPort> window;
    };

    explicit IncomingShow(Parts parts, QObject* parent = nullptr);
    ~IncomingShow() override;

    // The pairing, the body's fields and the fingerprint are checked by the
    // route. Throws GallerySessionException for a refusal; creates nothing
    // then.
    QCoro::Task<GallerySessionAcceptDto> acceptIncomingSession(FavoriteDevice paired,
                                                               CreateSessionRequest request,
                                                               QString peerAddress);
    // Throws GallerySessionException. Returns the show's state afterwards.
    QCoro::Task<GalleryDisplayState> applyRemoteCommand(GalleryCommand command);
    QCoro::Task<> setIncomingSourceControl(bool allowed);
    // Callers' flags: the DELETE route and peer loss (false, true, true);
    // the slideshow screen's leave, closing the window and a missing
    // navigator at the accept: the defaults; quitting and terminating
    // (true, false, false); the server stop and a source that may no longer
    // start shows (true, true, true).
    QCoro::Task<> endIncomingSession(bool notifySource = true, bool returnHome = false,
                                     bool scan = true);

    QCoro::Task<> loadIncomingManifest();
    QCoro::Task<> resumeIncomingManifest();
    void startHealthPolling();
    QCoro::Task<> pushReceiverState();

    void setIncomingPeerReachable(bool reachable);
    bool isHealthPolling() const { return poll_.isRunning(); }
    bool pendingShuffle() const { return pendingShuffle_; }
    const std::optional<QString>& manifestLoadingSessionId() const {
        return manifestLoadingSessionId_;
    }

  signals:
    // The show is accepted and its window forward: its slideshow screen
    // opens.
    void slideshowScreenWanted();
    // The show ended with a way home: the screens go back to the first one.
    void firstScreenWanted();
    // The completed item list gave the show its new order: downloads of
    // photos no longer next to the shown one stop.
    void incomingOrderReplaced();

  private:
    GallerySessionNotifier& sessions() const { return *parts_.sessions; }
    ShowResources& resources() const { return *parts_.resources; }
    SessionLog& log() const { return parts_.resources->log(); }
    Clock& clock() const;
    bool isCurrent(const QString& sessionId) const;
    // The body's presentation, or this device's settings when the source
    // may not control shows or sent none.
    GalleryPresentation presentationFor(const FavoriteDevice& paired,
                                        const CreateSessionRequest& request) const;
    Device sourceDevice(const FavoriteDevice& paired, const CheckedCreateFields& fields,
                        const QString& peerAddress) const;
    QCoro::Task<> bringWindowForward();
    void openSlideshowOrEnd(QString sessionId);
    QCoro::Task<> pollHealth();
    // A request of the show to its source, with its bearer token and, when
    // cancellable, the show's cancel handle.
    PeerRequest requestToPeer(QByteArray method, const IncomingGallerySession& show,
                              const QString& path, const QUrlQuery& query = {},
                              std::optional<Json> body = std::nullopt, bool cancellable = true);
    QCoro::Task<PeerResponse> sendToPeer(QByteArray method, const IncomingGallerySession& show,
                                         QString path, QUrlQuery query = {},
                                         std::optional<Json> body = std::nullopt,
                                         bool cancellable = true);
    // A cancellable request of the show that the source must answer within
    // kSourceAnswerMs.
    QCoro::Task<TimelyReply> askSourceInTime(QByteArray method, const IncomingGallerySession& show,
                                             const QString& path,
                                             std::optional<Json> body = std::nullopt);
    // The item list cannot be loaded now: an empty page (the source is
    // reachable) or a failed one (it is not, and the peer-loss timer runs).
    void markManifestError(const QString& sessionId, bool reachable);
    void completeManifest(const QString& sessionId, qint64 startedMs, qsizetype loaded);
    void stopHealthPolling();

    Parts parts_;
    ShowPoll poll_;
    std::unique_ptr<Timer> openScreenTimer_;
    bool pendingShuffle_ = false;
    std::optional<QString> manifestLoadingSessionId_;
    // Requests that outlive this object end quietly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<IncomingShow> incomingShowProvider;

}  // namespace vf
