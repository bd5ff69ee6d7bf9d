#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/base/async_completion.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/remote_steering.h"
#include "app/session/session_records.h"
#include "app/session/session_wire.h"
#include "app/ui/remote/remote_command_planner.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_screens.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"

namespace vf::test {

inline const QString kRemoteSessionId = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");
inline const QString kOtherSessionId = QStringLiteral("0f9e8d7c6b5a49382716a5b4c3d2e1f0");
inline const QString kDisplayAlias = QStringLiteral("<i>Bob</i> <b>x</b>");

// A ready outgoing show of n photos on a reachable display that allows
// control and supports shuffle.
inline OutgoingGallerySession outgoingShow(int n, const GalleryDisplayState& state = {},
                                           const QString& sessionId = kRemoteSessionId) {
    OutgoingGallerySession show;
    show.sessionId = sessionId;
    show.token = SessionToken(QStringLiteral("c2Vzc2lvbi10b2tlbi1zZXNzaW9uLXRva2VuLXNlc3Npb24"));
    show.target = Device{QStringLiteral("10.231.2.2"),
                         41287,
                         QStringLiteral("fedcba9876543210fedcba9876543210fedcba98"),
                         kDisplayAlias,
                         std::nullopt,
                         DeviceType::Linux};
    show.items = galleryItems(n);
    show.state = state;
    show.canSourceControl = true;
    show.peerReachable = true;
    show.supportsShuffle = true;
    show.shuffleReady = true;
    show.preparing = false;
    show.stage = sessionStage::ready;
    show.progressDone = n;
    show.progressTotal = n;
    return show;
}

// The source side behind the remote control, recorded: every optimistic
// change and queued command in call order ("apply " / "queue " + the
// command's JSON), each queued send held until the test finishes it, and
// the end of the show answering `endAnswer`.
struct RemoteRig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<GallerySessionNotifier> sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<SeededRandom>(11), clock);
    AppContainer container;
    std::shared_ptr<ScriptedScreens> screens = std::make_shared<ScriptedScreens>(container);
    QStringList calls;
    QStringList ends;  // session ids of every end asked for
    bool endAnswer = true;
    bool holdSends = true;
    QList<std::shared_ptr<AsyncCompletion>> sends;  // one per queued command
    // The source side's steering over the recorded seams.
    RemoteSteering steering{RemoteSteering::Parts{
        sessions,
        [this](const QString& id, const GalleryCommand& command) {
            calls << QStringLiteral("apply ") + id.left(4) + QLatin1Char(' ') +
                         QString::fromStdString(galleryCommandToJson(command).dump());
        },
        [this](const QString& id, const GalleryCommand& command) {
            calls << QStringLiteral("queue ") + id.left(4) + QLatin1Char(' ') +
                         QString::fromStdString(galleryCommandToJson(command).dump());
            auto done = AsyncCompletion::create();
            sends << done;
            if (!holdSends) {
                done->finish();
            }
            return done->wait();
        }}};

    RemoteRig() = default;
    RemoteRig(const RemoteRig&) = delete;
    RemoteRig& operator=(const RemoteRig&) = delete;
    // A send still held when the rig goes fails, so that the command
    // waiting on it ends.
    ~RemoteRig() {
        const QList<std::shared_ptr<AsyncCompletion>> held = sends;
        for (const std::shared_ptr<AsyncCompletion>& send : held) {
            send->finish(std::make_exception_ptr(std::runtime_error("rig gone")));
        }
    }

    RemoteShowSeams seams() {
        RemoteShowSeams seams;
        seams.sessions = sessions;
        seams.screens = screens;
        seams.steer = [this](const QString& id, const QString& action, const Json& value) {
            return steering.steer(id, action, value);
        };
        seams.endOutgoingShow = [this](const QString& id) -> QCoro::Task<bool> {
            ends << id;
            co_return endAnswer;
        };
        return seams;
    }

    void publish(const std::optional<OutgoingGallerySession>& show) {
        GallerySessionState state;
        state.outgoing = show;
        test::publishSessions(*sessions, state);
    }
    const OutgoingGallerySession& show() const { return *sessions->state().outgoing; }
    int shownIndex() const { return show().state.currentIndex; }

    // Ends the queued send i, with a failure when asked.
    void finishSend(int i, bool failed = false) {
        sends.at(i)->finish(failed ? std::make_exception_ptr(std::runtime_error("send failed"))
                                   : nullptr);
    }
};

}  // namespace vf::test
