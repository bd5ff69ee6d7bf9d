#include "app/ui/remote/remote_command_planner.h"

#include <optional>

#include "app/base/log_text.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"

namespace vf {

namespace {

// The outgoing show when it is still the one of that id.
const OutgoingGallerySession* sameShow(const GallerySessionNotifier& sessions,
                                       const QString& sessionId) {
    const auto& outgoing = sessions.state().outgoing;
    return outgoing && outgoing->sessionId == sessionId ? &*outgoing : nullptr;
}

}  // namespace

QCoro::Task<> sendRemoteCommand(RemoteShowSeams seams, QString action, Json value) {
    const auto& outgoing = seams.sessions->state().outgoing;
    if (!outgoing || !outgoing->peerReachable || !outgoing->canSourceControl) {
        co_return;
    }
    if (outgoing->shuffleSending &&
        (action == galleryAction::shuffle || isNavigationAction(action))) {
        co_return;
    }
    const QString sessionId = outgoing->sessionId;
    co_await seams.steer(sessionId, action, value);
}

QCoro::Task<bool> stopRemoteShow(RemoteShowSeams seams, std::function<bool()> screenMounted) {
    const auto& outgoing = seams.sessions->state().outgoing;
    if (!outgoing) {
        co_return true;
    }
    const QString sessionId = outgoing->sessionId;
    const QString alias = shownPeerText(outgoing->target.alias);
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
