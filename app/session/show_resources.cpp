#include "app/session/show_resources.h"

#include "app/base/bounded_wait.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/net/peers/peer_http_client.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/wake_lock.h"

namespace vf {

ShowResources::ShowResources(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      log_([log = parts_.networkLog](const QString& line) { log->appendNetworkLog(line); }) {}

ShowResources::~ShowResources() = default;

bool ShowResources::anyPeerUnreachable() const {
    const GallerySessionState& s = sessions().state();
    return (s.outgoing && !s.outgoing->peerReachable) || (s.incoming && !s.incoming->peerReachable);
}

void ShowResources::armPeerLossTimer() {
    if (anyPeerUnreachable() && !peerLossTimer_) {
        peerLossTimer_ = sessions().clock().callAfter(kPeerLossMs, [this] {
            peerLossTimer_.reset();
            [[maybe_unused]] auto end = endUnreachableShows();
        });
    }
}

void ShowResources::cancelPeerLossTimerIfAllReachable() {
    if (!anyPeerUnreachable()) {
        peerLossTimer_.reset();
    }
}

QCoro::Task<> ShowResources::endUnreachableShows() {
    const auto& outgoing = sessions().state().outgoing;
    if (outgoing && !outgoing->peerReachable && parts_.peerLossEnds.outgoing) {
        co_await parts_.peerLossEnds.outgoing();
    }
    const auto& incoming = sessions().state().incoming;
    if (incoming && !incoming->peerReachable && parts_.peerLossEnds.incoming) {
        co_await parts_.peerLossEnds.incoming();
    }
}

void ShowResources::quickScanAfterEnd() const {
    if (parts_.quickScan) {
        parts_.quickScan();
    }
}

void ShowResources::renewSessionCancel() {
    sessionCancel_ = std::make_shared<CancelToken>();
}

QCoro::Task<> ShowResources::releaseSessionResources() {
    GallerySessionNotifier& notifier = sessions();
    notifier.cancelAutoAdvance();
    peerLossTimer_.reset();
    if (notifier.state().hasAnyShow()) {
        co_return;
    }
    notifier.forgetLastShuffleOrder();
    log_.logSessionSummary();
    if (sessionCancel_) {
        sessionCancel_->cancel();
        sessionCancel_.reset();
    }
    notifier.raisePrefetchGeneration();
    emit resourcesReleased();
    // Last: a show started while the screen saver answers finds everything
    // of this one gone already.
    const std::shared_ptr<WakeLock> wakeLock = parts_.wakeLock();
    const BoundedWait released =
        co_await awaitAtMost(notifier.clock(), kPlatformWaitMs, wakeLock->release());
    if (released == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The screen saver did not answer in time"));
    }
}

void ShowPoll::start(Clock& clock, qint64 intervalMs, std::function<void()> tick) {
    timer_ = clock.startTimer(intervalMs, true, std::move(tick));
}

void ShowPoll::stop() {
    timer_.reset();
    roundOut_ = false;
    ++generation_;
}

QCoro::Task<std::optional<TimelyReply>> ShowPoll::ask(Clock& clock, qint64 answerMs,
                                                      std::shared_ptr<SessionTransport> transport,
                                                      PeerRequest request,
                                                      std::shared_ptr<bool> alive,
                                                      QString failure) {
    const quint64 generation = generation_;
    roundOut_ = true;
    auto asking = sendAnsweredWithin(clock, answerMs, std::move(transport), std::move(request));
    const TimelyReply answer = co_await std::move(asking);
    if (!*alive) {
        co_return std::nullopt;  // the application is going away
    }
    if (!answer.response) {
        loggers::gallerySession().fine(failure + answer.error);
    }
    if (generation != generation_) {
        co_return std::nullopt;  // the poll was stopped meanwhile; a newer one may run
    }
    roundOut_ = false;
    co_return answer;
}

QCoro::Task<bool> tellPeerShowEnded(Clock& clock, std::shared_ptr<SessionTransport> transport,
                                    PeerRequest request, std::shared_ptr<bool> alive,
                                    QString failure) {
    auto telling =
        sendAnsweredWithin(clock, kEndNoticeMs, std::move(transport), std::move(request));
    const TimelyReply told = co_await std::move(telling);
    if (!*alive) {
        co_return false;  // the application is going away
    }
    if (!told.response) {
        loggers::gallerySession().fine(failure + told.error);
    }
    co_return true;
}

}  // namespace vf
