#include <QTest>

#include "app/desktop/show_endings.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_routes.h"
#include "app/startup/app_services.h"
#include "app/startup/provider_parts.h"
#include "tests/session/source_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::FakeSource;
using test::runTask;
using test::SourceRig;

namespace {

// A display that applies every command to its own state and answers with
// it; it notes the source's revision at the arrival of each command.
struct CommandingDisplay {
    GalleryDisplayState state;
    QStringList actions;
    QList<qint64> heldRevisionAtArrival;

    std::optional<PeerResponse> answer(SourceRig& rig, const FakeSource::Sent& s) {
        if (!s.path.endsWith(QStringLiteral("/command"))) {
            return std::nullopt;
        }
        actions << QString::fromStdString((*s.body)["action"].get<std::string>());
        heldRevisionAtArrival << rig.show()->state.revision;
        ++state.revision;
        state.currentIndex = int(actions.size());
        return FakeSource::jsonReply(receiverStateToJson(state, true, true));
    }
};

GalleryCommand command(const char* action, const Json& value = nullptr) {
    return galleryCommand(QString::fromLatin1(action), value);
}

int commandsSent(const SourceRig& rig) {
    return int(rig.display->requestsTo(QStringLiteral("/command")).size());
}

}  // namespace

class TestOutgoingSteering : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void commandsAreSentInOrder();
    void commandsNotSent_data();
    void commandsNotSent();
    void refusedCommandAppliesDisplayState();
    void twoStopsSendOneDelete();
    void stopReply_data();
    void stopReply();
    void unreachableStopThenForgottenShow();
    void pollWaitingAtNextTickIsNotDoubled();
    void pollWithoutAnswerInTime_data();
    void pollWithoutAnswerInTime();
    void failureAtAddressLeftSinceIsIgnored_data();
    void failureAtAddressLeftSinceIsIgnored();
    void pollAppliesDisplayState();
    void silentDisplayEndsShowWithoutDelete();
    void optimisticState_data();
    void optimisticState();
    void showEndingsEndTheShows();
    void serverStopEndsTheShow();
};

void TestOutgoingSteering::commandsAreSentInOrder() {
    SourceRig rig;
    CommandingDisplay display;
    auto base = rig.display->answer;
    rig.display->answer = [&](const FakeSource::Sent& s) {
        const auto a = display.answer(rig, s);
        return a ? a : base(s);
    };
    const QString id = rig.startReadyShow(5);
    rig.transport->heldTails = {QStringLiteral("/command")};

    rig.outgoing->queueRemoteCommand(id, command("next"));
    rig.outgoing->queueRemoteCommand(id, galleryCommand(galleryAction::jump, 3, 3));
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    QCOMPARE(commandsSent(rig), 0);  // the first waits; the second has not left
    rig.transport->release();
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    rig.transport->release();
    runTask(rig.outgoing->commandsHandled());

    QCOMPARE(display.actions, QStringList({QStringLiteral("next"), QStringLiteral("jump")}));
    // The second left only after the first's reply had been applied.
    QCOMPARE(display.heldRevisionAtArrival, QList<qint64>({0, 1}));
    QCOMPARE(rig.show()->state.revision, 2);
    const Json jump = *rig.display->requestsTo(QStringLiteral("/command")).last().body;
    QCOMPARE(jump["itemIndex"].get<int>(), 3);
    QVERIFY(rig.display->requestsTo(QStringLiteral("/command"))
                .first()
                .authorization->startsWith(QStringLiteral("Bearer ")));
}

void TestOutgoingSteering::commandsNotSent_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("show ended before its turn") << QStringLiteral("ended");
    QTest::newRow("no control") << QStringLiteral("no control");
    QTest::newRow("another show's id") << QStringLiteral("other id");
}

void TestOutgoingSteering::commandsNotSent() {
    QFETCH(QString, why);
    SourceRig rig;
    if (why == QStringLiteral("no control")) {
        rig.createReply = test::acceptReply(false);
    }
    const QString id = rig.startReadyShow(3);
    QVERIFY(!id.isEmpty());
    if (why == QStringLiteral("ended")) {
        rig.transport->heldTails = {QStringLiteral("/command")};
        rig.outgoing->queueRemoteCommand(id, command("next"));
        rig.outgoing->queueRemoteCommand(id, command("previous"));
        QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
        runTask(rig.outgoing->endOutgoingSession(false, false));
        rig.transport->release();
        runTask(rig.outgoing->commandsHandled());
        QCOMPARE(commandsSent(rig), 1);  // the one already on its way
        return;
    }
    const QString target =
        why == QStringLiteral("other id") ? QStringLiteral("ffff0000ffff0000ffff0000ffff0000") : id;
    rig.outgoing->queueRemoteCommand(target, command("next"));
    rig.outgoing->queueRemoteCommand(target, command("playing", true));
    runTask(rig.outgoing->commandsHandled());
    QCOMPARE(commandsSent(rig), 0);
    QVERIFY(rig.show());
}

void TestOutgoingSteering::refusedCommandAppliesDisplayState() {
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    GalleryDisplayState displayed;
    displayed.revision = 4;
    displayed.currentIndex = 2;
    auto base = rig.display->answer;
    rig.display->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.path.endsWith(QStringLiteral("/command"))) {
            return FakeSource::jsonReply(
                commandRefusalBody(GallerySessionException::shuffleUnavailable(),
                                   displayStateToJson(displayed)),
                409);
        }
        return base(s);
    };
    rig.outgoing->queueRemoteCommand(id, command("shuffle", true));
    runTask(rig.outgoing->commandsHandled());
    QCOMPARE(rig.show()->state.currentIndex, 2);
    QCOMPARE(rig.show()->state.revision, 4);
    QVERIFY(rig.show()->peerReachable);
}

void TestOutgoingSteering::twoStopsSendOneDelete() {
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    rig.transport->heldTails = {id};
    QCoro::Task<bool> first = rig.outgoing->endOutgoingShow(id);
    QCoro::Task<bool> second = rig.outgoing->endOutgoingShow(id);
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    rig.transport->release();
    QVERIFY(runTask(std::move(first)));
    QVERIFY(runTask(std::move(second)));
    QCOMPARE(rig.display->count("DELETE"), 1);
    QVERIFY(!rig.show());
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP outgoing")), 1);
}

void TestOutgoingSteering::stopReply_data() {
    QTest::addColumn<int>("status");  // 0: no reply
    QTest::addColumn<bool>("ended");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("401") << 401 << true;
    QTest::newRow("404") << 404 << true;
    QTest::newRow("409") << 409 << false;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("no reply") << 0 << false;
}

void TestOutgoingSteering::stopReply() {
    QFETCH(int, status);
    QFETCH(bool, ended);
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    auto base = rig.display->answer;
    rig.display->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.method == "DELETE") {
            return FakeSource::jsonReply(messageBody(QStringLiteral("stop")), status);
        }
        return base(s);
    };
    rig.display->reachable = status != 0;
    QCOMPARE(runTask(rig.outgoing->endOutgoingShow(id)), ended);
    QCOMPARE(rig.show().has_value(), !ended);
    QCOMPARE(rig.display->count("DELETE"), 1);  // an ended show is not told twice
    QCOMPARE(rig.wakeLock->released, ended ? 1 : 0);
}

void TestOutgoingSteering::unreachableStopThenForgottenShow() {
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    rig.display->reachable = false;
    QVERIFY(!runTask(rig.outgoing->endOutgoingShow(id)));
    QVERIFY(rig.show());

    rig.display->reachable = true;
    auto base = rig.display->answer;
    rig.display->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.method == "DELETE") {
            return FakeSource::jsonReply(messageBody(QStringLiteral("Session not found")), 404);
        }
        return base(s);
    };
    QVERIFY(runTask(rig.outgoing->endOutgoingShow(id)));
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 2);
}

void TestOutgoingSteering::pollWaitingAtNextTickIsNotDoubled() {
    SourceRig rig;
    rig.startReadyShow(3);
    rig.transport->heldTails = {QStringLiteral("/state")};
    const auto polls = [&] { return rig.display->requestsTo(QStringLiteral("/state")).size(); };
    rig.clock->advance(kRemoteStatePollMs - 1);
    QCOMPARE(rig.transport->waiting, 0);
    rig.clock->advance(1);
    QCOMPARE(rig.transport->waiting, 1);
    rig.clock->advance(kRemoteStatePollMs);
    QCOMPARE(rig.transport->waiting, 1);  // that tick did nothing
    rig.transport->release();
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 0; }));
    // The poll still waiting at that tick counted as failed.
    QVERIFY(rig.waitFor([&] { return !rig.show()->peerReachable; }));
    QCOMPARE(polls(), 1);
    rig.clock->advance(kRemoteStatePollMs);
    QCOMPARE(rig.transport->waiting, 1);
    rig.transport->release();
    QVERIFY(rig.waitFor([&] { return polls() == 2; }));
}

void TestOutgoingSteering::pollWithoutAnswerInTime_data() {
    QTest::addColumn<qint64>("answerAfterMs");  // after the poll left; -1: never
    QTest::addColumn<bool>("failed");

    QTest::newRow("answered just in time") << kRemoteStatePollMs - 1 << false;
    QTest::newRow("answered just too late") << kRemoteStatePollMs + 1 << true;
    QTest::newRow("frozen display never answers") << qint64(-1) << true;
}

void TestOutgoingSteering::pollWithoutAnswerInTime() {
    QFETCH(qint64, answerAfterMs);
    QFETCH(bool, failed);
    SourceRig rig;
    rig.startReadyShow(3);
    test::LogCapture capture(LogLevel::all);
    rig.transport->heldTails = {QStringLiteral("/state")};
    rig.clock->advance(kRemoteStatePollMs);
    QCOMPARE(rig.transport->waiting, 1);
    if (answerAfterMs >= 0) {
        rig.clock->advance(answerAfterMs);
        rig.transport->release();
        QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 0; }));
    } else {
        rig.clock->advance(kRemoteStatePollMs);
    }
    const QString line = QStringLiteral("[GallerySession] State poll failed: no answer within ") +
                         QString::number(kRemoteStatePollMs) + QStringLiteral(" ms");
    if (!failed) {
        // The answer came in time: the display stays reachable.
        QCOMPARE(rig.display->requestsTo(QStringLiteral("/state")).size(), 1);
        rig.clock->advance(1);
        QCoreApplication::processEvents();
        QVERIFY(rig.show()->peerReachable);
        QVERIFY2(!capture.contains(QStringLiteral("State poll failed")),
                 qPrintable(capture.lines().join(QLatin1Char('\n'))));
        return;
    }
    // The silent poll counts as failed at the next tick: the remote shows
    // the display as unreachable and the failure is logged.
    QVERIFY(rig.waitFor([&] { return !rig.show()->peerReachable; }));
    QVERIFY(capture.contains(line));
    // The next tick polls again instead of waiting on the silent one.
    const int waitingBefore = rig.transport->waiting;
    rig.clock->advance(kRemoteStatePollMs);
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == waitingBefore + 1; }));

    // The peer-loss clock still runs 30 s from the first failure.
    rig.clock->advance(kPeerLossMs - kRemoteStatePollMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(rig.show());
    rig.clock->advance(1);
    QVERIFY(rig.waitFor([&] { return !rig.show(); }));
    QCOMPARE(rig.display->count("DELETE"), 0);
    rig.transport->release();
}

void TestOutgoingSteering::failureAtAddressLeftSinceIsIgnored_data() {
    QTest::addColumn<QString>("tail");
    QTest::newRow("a state poll") << "/state";
    QTest::newRow("a command") << "/command";
}

// A request on its way to the display's old address when the show moved
// to its new one fails there; that says nothing about the display, which
// stays reachable.
void TestOutgoingSteering::failureAtAddressLeftSinceIsIgnored() {
    QFETCH(QString, tail);
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    rig.transport->heldTails = {tail};
    if (tail == QStringLiteral("/state")) {
        rig.clock->advance(kRemoteStatePollMs);
    } else {
        rig.outgoing->queueRemoteCommand(id, command("next"));
    }
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    followDisplay(rig.sessions(), id, QStringLiteral("10.231.7.3"));
    QCOMPARE(rig.show()->target.ip, QStringLiteral("10.231.7.3"));
    rig.display->reachable = false;
    rig.transport->release();
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 0; }));
    rig.clock->advance(0);
    QCoreApplication::processEvents();
    QVERIFY(rig.show()->peerReachable);
    QVERIFY(!rig.resources->isPeerLossTimerRunning());
}

void TestOutgoingSteering::pollAppliesDisplayState() {
    SourceRig rig;
    rig.startReadyShow(4);
    GalleryDisplayState displayed;
    displayed.revision = 7;
    displayed.currentIndex = 3;
    displayed.playing = true;
    auto base = rig.display->answer;
    rig.display->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.path.endsWith(QStringLiteral("/state"))) {
            return FakeSource::jsonReply(receiverStateToJson(displayed, true, false));
        }
        return base(s);
    };
    rig.clock->advance(kRemoteStatePollMs);
    QVERIFY(rig.waitFor([&] { return rig.show()->state.revision == 7; }));
    QCOMPARE(rig.show()->state, displayed);
    QVERIFY(!rig.show()->canSourceControl);  // the display withdrew control
}

void TestOutgoingSteering::silentDisplayEndsShowWithoutDelete() {
    SourceRig rig;
    rig.startReadyShow(3);
    rig.display->reachable = false;
    rig.clock->advance(kRemoteStatePollMs);
    QVERIFY(rig.waitFor([&] { return !rig.show()->peerReachable; }));
    // A reply before the peer-loss time keeps the show.
    rig.display->reachable = true;
    rig.clock->advance(kRemoteStatePollMs);
    QVERIFY(rig.waitFor([&] { return rig.show()->peerReachable; }));
    rig.clock->advance(kPeerLossMs);
    QVERIFY(rig.show());

    rig.display->reachable = false;
    rig.clock->advance(kRemoteStatePollMs);
    QVERIFY(rig.waitFor([&] { return !rig.show()->peerReachable; }));
    rig.clock->advance(kPeerLossMs - 1);
    QVERIFY(rig.show());
    rig.clock->advance(1);
    QVERIFY(rig.waitFor([&] { return !rig.show(); }));
    QCOMPARE(rig.display->count("DELETE"), 0);
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP outgoing")), 1);
    QVERIFY(!rig.outgoing->isPolling());
}

void TestOutgoingSteering::optimisticState_data() {
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");  // the field's value afterwards; empty: unchanged

    QTest::newRow("playing") << QStringLiteral(R"({"action":"playing","value":true})")
                             << QStringLiteral("playing") << QStringLiteral("true");
    QTest::newRow("interval not clamped") << QStringLiteral(R"({"action":"interval","value":300})")
                                          << QStringLiteral("interval") << QStringLiteral("300");
    QTest::newRow("interval of a fraction")
        << QStringLiteral(R"({"action":"interval","value":7.8})") << QStringLiteral("interval")
        << QStringLiteral("7");
    QTest::newRow("transition") << QStringLiteral(R"({"action":"transition","value":"fade"})")
                                << QStringLiteral("transition") << QStringLiteral("fade");
    QTest::newRow("unknown transition")
        << QStringLiteral(R"({"action":"transition","value":"spin"})")
        << QStringLiteral("transition") << QStringLiteral("");
    QTest::newRow("loop") << QStringLiteral(R"({"action":"loop","value":false})")
                          << QStringLiteral("loop") << QStringLiteral("false");
    QTest::newRow("fullscreen") << QStringLiteral(R"({"action":"fullscreen","value":true})")
                                << QStringLiteral("fullscreen") << QStringLiteral("true");
    QTest::newRow("wrong kind") << QStringLiteral(R"({"action":"playing","value":"yes"})")
                                << QStringLiteral("playing") << QStringLiteral("");
    QTest::newRow("missing value")
        << QStringLiteral(R"({"action":"loop"})") << QStringLiteral("loop") << QStringLiteral("");
    QTest::newRow("navigation") << QStringLiteral(R"({"action":"next"})") << QStringLiteral("index")
                                << QStringLiteral("");
}

void TestOutgoingSteering::optimisticState() {
    QFETCH(QString, commandText);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    SourceRig rig;
    const QString id = rig.startReadyShow(3);
    GalleryDisplayState before = rig.show()->state;
    before.playing = false;
    before.loop = true;
    before.fullscreen = false;
    before.intervalSeconds = 5;
    before.transitionType = SlideshowTransitionType::slide;
    OutgoingGallerySession held = *rig.show();
    held.state = before;
    GallerySessionState state;
    state.outgoing = held;
    test::publishSessions(rig.sessions(), state);
    int changes = 0;
    QObject::connect(&rig.sessions(), &GallerySessionNotifier::changed, [&] { ++changes; });

    rig.outgoing->applyOptimisticRemoteState(
        id, galleryCommandFromJson(*parseJson(commandText.toUtf8())));
    const GalleryDisplayState after = rig.show()->state;
    QCOMPARE(changes, expected.isEmpty() ? 0 : 1);
    QString value;
    if (field == QStringLiteral("playing")) {
        value = after.playing ? QStringLiteral("true") : QStringLiteral("false");
    } else if (field == QStringLiteral("interval")) {
        value = QString::number(after.intervalSeconds);
    } else if (field == QStringLiteral("transition")) {
        value = slideshowTransitionTypeName(after.transitionType);
    } else if (field == QStringLiteral("loop")) {
        value = after.loop ? QStringLiteral("true") : QStringLiteral("false");
    } else if (field == QStringLiteral("fullscreen")) {
        value = after.fullscreen ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (expected.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(value, expected);
        GalleryDisplayState onlyThat = after;
        onlyThat.playing = before.playing;
        onlyThat.intervalSeconds = before.intervalSeconds;
        onlyThat.transitionType = before.transitionType;
        onlyThat.loop = before.loop;
        onlyThat.fullscreen = before.fullscreen;
        QCOMPARE(onlyThat, before);  // no other field moved
    }
    // Nothing is sent by the optimistic step itself.
    QCOMPARE(commandsSent(rig), 0);
}

void TestOutgoingSteering::showEndingsEndTheShows() {
    SourceRig rig;
    rig.startReadyShow(3);
    SessionShowEndings endings(showEndingsParts(rig.app->container));
    QVERIFY(endings.running().outgoing);
    QCOMPARE(endings.running().outgoingDisplayAlias, test::kDisplayAlias);
    QVERIFY(runTask(endings.endOutgoingShow()));
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 1);

    // Terminating: the display is told, no scan follows.
    rig.startReadyShow(3);
    const int scans = rig.quickScans;
    runTask(endings.endOutgoingSession(EndSessionOptions{false}));
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 2);
    QCOMPARE(rig.quickScans, scans);

    rig.selectPhotos(2);
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QVERIFY(rig.sessions().state().local);
    runTask(endings.endLocalShow());
    QVERIFY(!rig.sessions().state().hasAnyShow());
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP local")), 1);
}

void TestOutgoingSteering::serverStopEndsTheShow() {
    SourceRig rig;
    connectServerToShows(rig.app->container);
    QVERIFY(rig.app->start(QStringLiteral("Source")) > 0);
    rig.startReadyShow(3);
    QVERIFY(rig.show());
    runTask(rig.app->server().stopServer());
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 1);
}

QTEST_MAIN(TestOutgoingSteering)
#include "tst_outgoing_steering.moc"
