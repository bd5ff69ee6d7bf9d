#include "app/ui/remote/remote_command_planner.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"
#include "app/session/session_wire.h"

namespace vf {

namespace {

// The outgoing show when it is still the one of that id.
const OutgoingGallerySession* sameShow(const GallerySessionNotifier& sessions,
                                       const QString& sessionId) {
    const auto& outgoing = sessions.state().outgoing;
    return outgoing && outgoing->sessionId == sessionId ? &*outgoing : nullptr;
}

void publishOutgoing(GallerySessionNotifier& sessions, OutgoingGallerySession show) {
    GallerySessionStateChange change;
    change.outgoing = std::move(show);
    sessions.publish(sessions.state().copyWith(change));
}

// The navigation account of that show; an account of another show is
// dropped, so its commands still in flight never hold this one's back.
RemoteNavigation& navigationOf(GallerySessionNotifier& sessions, const QString& sessionId) {
    RemoteNavigation& navigation = sessions.remoteNavigation();
    if (navigation.sessionId != sessionId) {
        navigation = RemoteNavigation{sessionId, std::nullopt, 0};
    }
    return navigation;
}

bool isNavigation(const QString& action) {
    return action == galleryAction::jump || action == galleryAction::next ||
           action == galleryAction::previous;
}

// Waits for the send and keeps its failure instead of throwing, so the
// caller can settle its account first.
QCoro::Task<> sendKeepingFailure(const RemoteShowSeams& seams, const QString& sessionId,
                                 GalleryCommand command, std::exception_ptr& failure) {
    try {
        co_await seams.queueRemoteCommand(sessionId, command);
    } catch (...) {
        failure = std::current_exception();
    }
}

QCoro::Task<> sendShuffle(RemoteShowSeams seams, OutgoingGallerySession show, Json value) {
    if (!show.supportsShuffle || !show.shuffleReady || show.items.size() < 2) {
        co_return;
    }
    GallerySessionNotifier& sessions = *seams.sessions;
    const QString sessionId = show.sessionId;
    show.shuffleSending = true;
    publishOutgoing(sessions, std::move(show));
    std::exception_ptr failure;
    co_await sendKeepingFailure(seams, sessionId, galleryCommand(galleryAction::shuffle, value),
                                failure);
    if (const OutgoingGallerySession* now = sameShow(sessions, sessionId)) {
        navigationOf(sessions, sessionId).pendingIndex.reset();
        OutgoingGallerySession settled = *now;
        settled.shuffleSending = false;
        publishOutgoing(sessions, std::move(settled));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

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

QCoro::Task<> sendNavigation(RemoteShowSeams seams, OutgoingGallerySession show, QString action,
                             Json value) {
    const int n = static_cast<int>(show.items.size());
    if (n < 1) {
        co_return;
    }
    GallerySessionNotifier& sessions = *seams.sessions;
    const QString sessionId = show.sessionId;
    RemoteNavigation& navigation = navigationOf(sessions, sessionId);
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
        show.state.currentIndex = *target;
        publishOutgoing(sessions, std::move(show));
    }
    ++navigationOf(sessions, sessionId).inFlight;
    std::exception_ptr failure;
    co_await sendKeepingFailure(seams, sessionId, command, failure);
    if (sameShow(sessions, sessionId)) {
        RemoteNavigation& settled = navigationOf(sessions, sessionId);
        settled.inFlight = std::max(0, settled.inFlight - 1);
        if (settled.inFlight == 0) {
            settled.pendingIndex.reset();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

QCoro::Task<> sendRemoteCommand(RemoteShowSeams seams, QString action, Json value) {
    const auto& outgoing = seams.sessions->state().outgoing;
    if (!outgoing || !outgoing->peerReachable || !outgoing->canSourceControl) {
        co_return;
    }
    OutgoingGallerySession show = *outgoing;
    if (show.shuffleSending && (action == galleryAction::shuffle || isNavigation(action))) {
        co_return;
    }
    if (action == galleryAction::shuffle) {
        co_await sendShuffle(std::move(seams), std::move(show), std::move(value));
    } else if (isNavigation(action)) {
        co_await sendNavigation(std::move(seams), std::move(show), std::move(action),
                                std::move(value));
    } else {
        const GalleryCommand command = galleryCommand(action, value);
        seams.applyOptimisticRemoteState(show.sessionId, command);
        co_await seams.queueRemoteCommand(show.sessionId, command);
    }
}

QCoro::Task<bool> stopRemoteShow(RemoteShowSeams seams, std::function<bool()> screenMounted) {
    const auto& outgoing = seams.sessions->state().outgoing;
    if (!outgoing) {
        co_return true;
    }
    const QString sessionId = outgoing->sessionId;
    const QString alias = outgoing->target.alias;
    const TextCatalog& asked = currentTranslations();
    const std::optional<bool> answer = co_await seams.screens->showConfirmDialog(
        asked.text("endShowQuestion"), asked.text("receiverSlideshowWillClose"));
    if (answer != true || !screenMounted() || !sameShow(*seams.sessions, sessionId)) {
        co_return false;
    }
    const bool ended = co_await seams.endOutgoingShow(sessionId);
    if (!ended && screenMounted()) {
        seams.screens->showErrorSnackBar(
            currentTranslations().format("showCloseUnconfirmed", {{"name", alias}}));
    }
    co_return ended;
}

}  // namespace vf
