#include "app/desktop/show_endings.h"

#include "app/session/incoming_show.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"

#include "app/session/gallery_session_view.h"
#include "app/session/session_records.h"

namespace vf {

RunningShows runningShowsOf(const GallerySessionState& state) {
    RunningShows shows;
    shows.outgoing = state.outgoing.has_value();
    shows.incoming = state.incoming.has_value();
    shows.local = state.local.has_value();
    if (state.outgoing) {
        shows.outgoingDisplayAlias = state.outgoing->target.alias;
    }
    return shows;
}

RunningShows SessionShowEndings::running() const {
    return runningShowsOf(parts_.sessions()->state());
}

QCoro::Task<bool> SessionShowEndings::endOutgoingShow() {
    const std::shared_ptr<const GallerySessionView> sessions = parts_.sessions();
    const auto& outgoing = sessions->state().outgoing;
    if (!outgoing) {
        co_return true;
    }
    const QString sessionId = outgoing->sessionId;
    const std::shared_ptr<OutgoingShow> shows = parts_.outgoing();
    co_return co_await shows->endOutgoingShow(sessionId);
}

QCoro::Task<> SessionShowEndings::endOutgoingSession(EndSessionOptions options) {
    // The display is told.
    const std::shared_ptr<OutgoingShow> shows = parts_.outgoing();
    co_await shows->endOutgoingSession(true, options.scan);
}

QCoro::Task<> SessionShowEndings::endIncomingSession(EndSessionOptions options) {
    // The source is told; the screens stay where they are.
    const std::shared_ptr<IncomingShow> shows = parts_.incoming();
    co_await shows->endIncomingSession(true, false, options.scan);
}

QCoro::Task<> SessionShowEndings::endLocalShow() {
    const std::shared_ptr<LocalShow> shows = parts_.local();
    co_await shows->endLocalShow();
}

}  // namespace vf
