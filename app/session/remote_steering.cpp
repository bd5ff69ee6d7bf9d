#include "app/session/remote_steering.h"

#include <algorithm>
#include <exception>

#include "app/session/display_state.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"
#include "app/session/session_wire.h"

namespace vf {

namespace {

// The position a navigation command asks for, or none.
std::optional<int> navigationTarget(const QString& action, const Json& value,
                                    const GalleryDisplayState& state, int base, int n) {
    if (action == galleryAction::jump) {
        if (!value.is_number()) {
            return std::nullopt;
        }
        return static_cast<int>(std::clamp<qint64>(jsonTruncatedInt64(value), 0, n - 1));
    }
    const int step = action == galleryAction::next ? 1 : -1;
    return std::clamp(steppedPosition(base, step, n, state.loop), 0, n - 1);
}

}  // namespace

RemoteSteering::RemoteSteering(Parts parts) : parts_(std::move(parts)) {}

// An account of another show is dropped, so its commands still in flight
// never hold this one's back.
RemoteNavigation& RemoteSteering::navigationOf(const QString& sessionId) {
    if (navigation_.sessionId != sessionId) {
        navigation_ = RemoteNavigation{sessionId, std::nullopt, 0};
    }
    return navigation_;
}

QCoro::Task<> RemoteSteering::steer(QString sessionId, QString action, Json value) {
    if (!isShowOf(parts_.sessions->state().outgoing, sessionId)) {
        co_return;
    }
    if (action == galleryAction::shuffle) {
        co_await sendShuffle(std::move(sessionId), std::move(value));
    } else if (isNavigationAction(action)) {
        co_await sendNavigation(std::move(sessionId), std::move(action), std::move(value));
    } else {
        const GalleryCommand command = galleryCommand(action, value);
        parts_.applyOptimisticRemoteState(sessionId, command);
        co_await parts_.queueRemoteCommand(sessionId, command);
    }
}

// Waits for the send and keeps its failure instead of throwing, so the
// caller can settle its account first.
QCoro::Task<> RemoteSteering::sendKeepingFailure(const QString& sessionId, GalleryCommand command,
                                                 std::exception_ptr& failure) {
    try {
        co_await parts_.queueRemoteCommand(sessionId, command);
    } catch (...) {
        failure = std::current_exception();
    }
}

QCoro::Task<> RemoteSteering::sendShuffle(QString sessionId, Json value) {
    GallerySessionNotifier& sessions = *parts_.sessions;
    const OutgoingGallerySession& show = *sessions.state().outgoing;
    if (!show.supportsShuffle || !show.shuffleReady || show.items.size() < 2) {
        co_return;
    }
    sessions.updateOutgoing(sessionId,
                            [](OutgoingGallerySession& next) { next.shuffleSending = true; });
    const GalleryCommand command = galleryCommand(galleryAction::shuffle, value);
    std::exception_ptr failure;
    co_await sendKeepingFailure(sessionId, command, failure);
    sessions.updateOutgoing(sessionId, [this, &sessionId](OutgoingGallerySession& next) {
        navigationOf(sessionId).pendingIndex.reset();
        next.shuffleSending = false;
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> RemoteSteering::sendNavigation(QString sessionId, QString action, Json value) {
    GallerySessionNotifier& sessions = *parts_.sessions;
    const OutgoingGallerySession show = *sessions.state().outgoing;
    const int n = static_cast<int>(show.items.size());
    if (n < 1) {
        co_return;
    }
    RemoteNavigation& navigation = navigationOf(sessionId);
    const int base = navigation.pendingIndex.value_or(show.state.currentIndex);
    const std::optional<int> target = navigationTarget(action, value, show.state, base, n);
    if (!target) {
        co_return;
    }
    navigation.pendingIndex = *target;
    std::optional<int> itemIndex;
    if (action == galleryAction::jump && show.supportsShuffle) {
        itemIndex = itemIndexAtPosition(show.state, *target, n);
    }
    const GalleryCommand command = galleryCommand(
        action, action == galleryAction::jump ? Json(*target) : Json(nullptr), itemIndex);
    if (*target != show.state.currentIndex) {
        sessions.updateOutgoing(sessionId, [&target](OutgoingGallerySession& next) {
            next.state.currentIndex = *target;
        });
    }
    ++navigationOf(sessionId).inFlight;
    std::exception_ptr failure;
    co_await sendKeepingFailure(sessionId, command, failure);
    if (isShowOf(sessions.state().outgoing, sessionId)) {
        RemoteNavigation& settled = navigationOf(sessionId);
        settled.inFlight = std::max(0, settled.inFlight - 1);
        if (settled.inFlight == 0) {
            settled.pendingIndex.reset();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace vf
