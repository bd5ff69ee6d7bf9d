/*
 * Reports which shows are running and ends them by forwarding to the provider that owns each kind.
 * The `SessionShowEndings` methods add only the container to the free functions below, which hold
 * the choices made for an exit. Every ending is a coroutine that finishes when the provider's own
 * ending has, and the container is held by reference, so it must outlive the wait.
 */
#include "app/core/desktop/show_endings.h"

#include "app/gallery/session/incoming_show.h"
#include "app/gallery/session/local_show.h"
#include "app/gallery/session/outgoing_show.h"

#include "app/core/base/app_container.h"
#include "app/gallery/session/gallery_session_notifier.h"
#include "app/gallery/session/session_records.h"

namespace vf {

RunningShows runningShowsOf(const GallerySessionState& state) {
    RunningShows shows;
    shows.outgoing = state.outgoing.has_value();
    shows.incoming = state.incoming.has_value();
    shows.local = state.local.has_value();
    if (state.outgoing) {
        // Read only inside this check, as the target exists only with an outgoing session.
        shows.outgoingDisplayAlias = state.outgoing->target.alias;
    }
    return shows;
}

RunningShows SessionShowEndings::running() const {
    return runningShowsOf(container_.read(gallerySessionProvider).state());
}

QCoro::Task<bool> SessionShowEndings::endOutgoingShow() {
    co_return co_await endOutgoingShowForQuit(container_);
}

QCoro::Task<> SessionShowEndings::endOutgoingSession(EndSessionOptions options) {
    co_await endOutgoingSessionForExit(container_, options);
}

QCoro::Task<> SessionShowEndings::endIncomingSession(EndSessionOptions options) {
    co_await endIncomingSessionForExit(container_, options);
}

QCoro::Task<> SessionShowEndings::endLocalShow() {
    co_await endLocalShowForExit(container_);
}

QCoro::Task<bool> endOutgoingShowForQuit(AppContainer& container) {
    const auto& outgoing = container.read(gallerySessionProvider).state().outgoing;
    if (!outgoing) {
        // With nothing to end, the result is success and no provider is asked.
        co_return true;
    }
    // The coroutine keeps its own copy of the id across the wait, since ending the show may change
    // the session state.
    const QString sessionId = outgoing->sessionId;
    co_return co_await container.read(outgoingShowsProvider).endOutgoingShow(sessionId);
}

QCoro::Task<> endOutgoingSessionForExit(AppContainer& container, EndSessionOptions options) {
    // The display is told.
    co_await container.read(outgoingShowsProvider).endOutgoingSession(true, options.scan);
}

QCoro::Task<> endIncomingSessionForExit(AppContainer& container, EndSessionOptions options) {
    // The source is told; the screens stay where they are.
    co_await container.read(incomingShowProvider).endIncomingSession(true, false, options.scan);
}

QCoro::Task<> endLocalShowForExit(AppContainer& container) {
    co_await container.read(localShowProvider).endLocalShow();
}

}  // namespace vf
