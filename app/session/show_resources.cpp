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
    if (outgoing && !outgoing->peerReachable && peerLossEnds_.outgoing) {
        co_await peerLossEnds_.outgoing();
    }
    const auto& incoming = sessions().state().incoming;
    if (incoming && !incoming->peerReachable && peerLossEnds_.incoming) {
        co_await peerLossEnds_.incoming();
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

}  // namespace vf
