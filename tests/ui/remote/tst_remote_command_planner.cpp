#include <QTest>

#include "tests/ui/remote/remote_rig.h"

using namespace vf;
using test::RemoteRig;

namespace {

// Runs a command to its end, writing "sent" or the failure's text.
QCoro::Task<> recorded(QCoro::Task<> work, std::shared_ptr<QStringList> outcomes) {
    try {
        co_await std::move(work);
        *outcomes << QStringLiteral("sent");
    } catch (const std::exception& e) {
        *outcomes << QString::fromUtf8(e.what());
    }
}

// "next", "previous", "jump:7", "jump" (no value), "playing:true".
void press(RemoteRig& rig, const QString& step, std::shared_ptr<QStringList> outcomes) {
    const QStringList parts = step.split(QLatin1Char(':'));
    Json value = nullptr;
    if (parts.size() > 1) {
        value = Json::parse(parts.at(1).toStdString());
    }
    recorded(sendRemoteCommand(rig.seams(), parts.at(0), value), std::move(outcomes));
}

QStringList queuedOnly(const QStringList& calls) {
    QStringList queued;
    for (const QString& call : calls) {
        if (call.startsWith(QStringLiteral("queue "))) {
            queued << call;
        }
    }
    return queued;
}

QString queued(const char* json) {
    return QStringLiteral("queue a1b2 ") + QString::fromLatin1(json);
}

GalleryDisplayState shuffled(QList<int> order, int currentIndex = 0) {
    GalleryDisplayState state;
    state.shuffle = true;
    state.shuffleOrder = std::move(order);
    state.currentIndex = currentIndex;
    return state;
}

}  // namespace

class TestRemoteCommandPlanner : public QObject {
    Q_OBJECT
  private slots:
    void navigationMovesThePreviewAtOnce_data();
    void navigationMovesThePreviewAtOnce();
    void refusedCommandsSendNothing_data();
    void refusedCommandsSendNothing();
    void shuffleIsSentOnceAndReleasesNavigation_data();
    void shuffleIsSentOnceAndReleasesNavigation();
    void settledNavigationCountsFromTheDisplayAgain_data();
    void settledNavigationCountsFromTheDisplayAgain();
    void anotherShowKeepsItsOwnAccount();
    void otherCommandsChangeTheStateBeforeTheyAreQueued_data();
    void otherCommandsChangeTheStateBeforeTheyAreQueued();
};

void TestRemoteCommandPlanner::navigationMovesThePreviewAtOnce_data() {
    QTest::addColumn<int>("photos");
    QTest::addColumn<GalleryDisplayState>("state");
    QTest::addColumn<bool>("supportsShuffle");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("commands");

    const QString next = queued(R"({"action":"next","value":null})");
    const QString previous = queued(R"({"action":"previous","value":null})");
    GalleryDisplayState second;
    second.currentIndex = 1;
    GalleryDisplayState lastNoLoop;
    lastNoLoop.currentIndex = 9;
    lastNoLoop.loop = false;
    GalleryDisplayState last;
    last.currentIndex = 9;
    GalleryDisplayState firstNoLoop;
    firstNoLoop.loop = false;
    GalleryDisplayState outside;
    outside.currentIndex = 40;

    QTest::newRow("three quick next from photo 2 of 10 with loop")
        << 10 << second << true
        << QStringList{QStringLiteral("next"), QStringLiteral("next"), QStringLiteral("next")} << 4
        << QStringList{next, next, next};
    QTest::newRow("next on the last photo without loop stays")
        << 10 << lastNoLoop << true << QStringList{QStringLiteral("next")} << 9
        << QStringList{next};
    QTest::newRow("next on the last photo with loop wraps")
        << 10 << last << true << QStringList{QStringLiteral("next")} << 0 << QStringList{next};
    QTest::newRow("previous on the first photo without loop stays")
        << 10 << firstNoLoop << true << QStringList{QStringLiteral("previous")} << 0
        << QStringList{previous};
    QTest::newRow("previous on the first photo with loop wraps")
        << 10 << GalleryDisplayState{} << true << QStringList{QStringLiteral("previous")} << 9
        << QStringList{previous};
    QTest::newRow("next and previous count from the last asked position")
        << 10 << second << true
        << QStringList{QStringLiteral("next"), QStringLiteral("next"), QStringLiteral("previous")}
        << 2 << QStringList{next, next, previous};
    QTest::newRow("next from a reported index past the end wraps to the first")
        << 10 << outside << true << QStringList{QStringLiteral("next")} << 0 << QStringList{next};
    QTest::newRow("a jump while shuffled names the photo at the target")
        << 5 << shuffled({3, 0, 4, 1, 2}) << true << QStringList{QStringLiteral("jump:2")} << 2
        << QStringList{queued(R"({"action":"jump","value":2,"itemIndex":4})")};
    QTest::newRow("a jump without shuffle names the target itself")
        << 5 << GalleryDisplayState{} << true << QStringList{QStringLiteral("jump:3")} << 3
        << QStringList{queued(R"({"action":"jump","value":3,"itemIndex":3})")};
    QTest::newRow("a display without shuffle gets no item index")
        << 5 << shuffled({3, 0, 4, 1, 2}) << false << QStringList{QStringLiteral("jump:2")} << 2
        << QStringList{queued(R"({"action":"jump","value":2})")};
    QTest::newRow("a jump past the end goes to the last photo")
        << 5 << GalleryDisplayState{} << true << QStringList{QStringLiteral("jump:99")} << 4
        << QStringList{queued(R"({"action":"jump","value":4,"itemIndex":4})")};
    QTest::newRow("a fractional jump is truncated")
        << 5 << GalleryDisplayState{} << true << QStringList{QStringLiteral("jump:2.7")} << 2
        << QStringList{queued(R"({"action":"jump","value":2,"itemIndex":2})")};
    QTest::newRow("a jump without a value sends nothing")
        << 5 << GalleryDisplayState{} << true << QStringList{QStringLiteral("jump")} << 0
        << QStringList{};
    QTest::newRow("one photo: a thumbnail still jumps")
        << 1 << GalleryDisplayState{} << true << QStringList{QStringLiteral("jump:0")} << 0
        << QStringList{queued(R"({"action":"jump","value":0,"itemIndex":0})")};
}

void TestRemoteCommandPlanner::navigationMovesThePreviewAtOnce() {
    QFETCH(int, photos);
    QFETCH(GalleryDisplayState, state);
    QFETCH(bool, supportsShuffle);
    QFETCH(QStringList, presses);
    QFETCH(int, shown);
    QFETCH(QStringList, commands);

    RemoteRig rig;
    OutgoingGallerySession show = test::outgoingShow(photos, state);
    show.supportsShuffle = supportsShuffle;
    rig.publish(show);
    auto outcomes = std::make_shared<QStringList>();
    for (const QString& step : presses) {
        press(rig, step, outcomes);
    }
    // Nothing was answered yet: the preview already stands where the
    // presses lead, and the display state is otherwise untouched.
    QCOMPARE(rig.shownIndex(), shown);
    QCOMPARE(rig.calls, commands);
    // Only what sent nothing is over.
    QCOMPARE(outcomes->size(), presses.size() - commands.size());
    GalleryDisplayState expected = state;
    expected.currentIndex = shown;
    QCOMPARE(rig.show().state, expected);
    QCOMPARE(rig.steering.navigation().inFlight, commands.size());
}

void TestRemoteCommandPlanner::refusedCommandsSendNothing_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("canControl");
    QTest::addColumn<bool>("shuffleSending");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("sent");

    const QStringList all{QStringLiteral("next"),          QStringLiteral("previous"),
                          QStringLiteral("jump:3"),        QStringLiteral("shuffle:true"),
                          QStringLiteral("playing:true"),  QStringLiteral("loop:false"),
                          QStringLiteral("toggleControls")};
    for (const QString& step : all) {
        QTest::addRow("unreachable display, %s", qPrintable(step))
            << false << true << false << step << false;
        QTest::addRow("control not allowed, %s", qPrintable(step))
            << true << false << false << step << false;
        const bool blocked = step.startsWith(QStringLiteral("next")) ||
                             step.startsWith(QStringLiteral("previous")) ||
                             step.startsWith(QStringLiteral("jump")) ||
                             step.startsWith(QStringLiteral("shuffle"));
        QTest::addRow("shuffle on its way, %s", qPrintable(step))
            << true << true << true << step << !blocked;
    }
}

void TestRemoteCommandPlanner::refusedCommandsSendNothing() {
    QFETCH(bool, reachable);
    QFETCH(bool, canControl);
    QFETCH(bool, shuffleSending);
    QFETCH(QString, step);
    QFETCH(bool, sent);

    RemoteRig rig;
    GalleryDisplayState state;
    state.currentIndex = 2;
    OutgoingGallerySession show = test::outgoingShow(6, state);
    show.peerReachable = reachable;
    show.canSourceControl = canControl;
    show.shuffleSending = shuffleSending;
    rig.publish(show);
    auto outcomes = std::make_shared<QStringList>();
    press(rig, step, outcomes);
    QCOMPARE(!rig.calls.isEmpty(), sent);
    if (!sent) {
        QCOMPARE(rig.show(), show);
        QCOMPARE(rig.steering.navigation().pendingIndex, std::nullopt);
        QCOMPARE(*outcomes, QStringList{QStringLiteral("sent")});
    }
}

void TestRemoteCommandPlanner::shuffleIsSentOnceAndReleasesNavigation_data() {
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("photos");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("failed");

    QTest::newRow("answered") << true << true << 6 << true << false;
    QTest::newRow("failed") << true << true << 6 << true << true;
    QTest::newRow("display without shuffle") << false << true << 6 << false << false;
    QTest::newRow("order not ready") << true << false << 6 << false << false;
    QTest::newRow("one photo") << true << true << 1 << false << false;
}

void TestRemoteCommandPlanner::shuffleIsSentOnceAndReleasesNavigation() {
    QFETCH(bool, supported);
    QFETCH(bool, ready);
    QFETCH(int, photos);
    QFETCH(bool, sent);
    QFETCH(bool, failed);

    RemoteRig rig;
    OutgoingGallerySession show = test::outgoingShow(photos);
    show.supportsShuffle = supported;
    show.shuffleReady = ready;
    rig.publish(show);
    rig.steering.navigation() = RemoteNavigation{show.sessionId, 3, 0};
    auto outcomes = std::make_shared<QStringList>();
    press(rig, QStringLiteral("shuffle:true"), outcomes);
    if (!sent) {
        QVERIFY(rig.calls.isEmpty());
        QCOMPARE(rig.show(), show);
        return;
    }
    QCOMPARE(rig.calls, QStringList{queued(R"({"action":"shuffle","value":true})")});
    QVERIFY(rig.show().shuffleSending);
    // While it is on its way, a second shuffle and navigation wait.
    press(rig, QStringLiteral("shuffle:false"), outcomes);
    press(rig, QStringLiteral("next"), outcomes);
    press(rig, QStringLiteral("jump:4"), outcomes);
    QCOMPARE(rig.calls.size(), 1);

    rig.finishSend(0, failed);
    QVERIFY(!rig.show().shuffleSending);
    QCOMPARE(rig.steering.navigation().pendingIndex, std::nullopt);
    QCOMPARE(outcomes->last(), failed ? QStringLiteral("send failed") : QStringLiteral("sent"));
    press(rig, QStringLiteral("next"), outcomes);
    QCOMPARE(queuedOnly(rig.calls).size(), 2);
    QCOMPARE(rig.shownIndex(), 1);
}

void TestRemoteCommandPlanner::settledNavigationCountsFromTheDisplayAgain_data() {
    QTest::addColumn<bool>("failed");
    QTest::newRow("answered") << false;
    QTest::newRow("failed") << true;
}

void TestRemoteCommandPlanner::settledNavigationCountsFromTheDisplayAgain() {
    QFETCH(bool, failed);

    RemoteRig rig;
    GalleryDisplayState state;
    state.currentIndex = 1;
    rig.publish(test::outgoingShow(10, state));
    auto outcomes = std::make_shared<QStringList>();
    for (int i = 0; i < 3; ++i) {
        press(rig, QStringLiteral("next"), outcomes);
    }
    rig.finishSend(0, failed);
    rig.finishSend(1, failed);

    // A reply from the display standing on an older photo: the next press
    // still counts from the last position asked for.
    OutgoingGallerySession reply = rig.show();
    reply.state.currentIndex = 2;
    rig.publish(reply);
    press(rig, QStringLiteral("next"), outcomes);
    QCOMPARE(rig.shownIndex(), 5);

    rig.finishSend(2, failed);
    QCOMPARE(rig.steering.navigation().pendingIndex, std::optional<int>(5));
    rig.finishSend(3, failed);
    QCOMPARE(rig.steering.navigation().inFlight, 0);
    QCOMPARE(rig.steering.navigation().pendingIndex, std::nullopt);
    QCOMPARE(*outcomes,
             QStringList(4, failed ? QStringLiteral("send failed") : QStringLiteral("sent")));

    // Settled: the display's own position counts again (it moved by itself).
    reply = rig.show();
    reply.state.currentIndex = 7;
    rig.publish(reply);
    press(rig, QStringLiteral("next"), outcomes);
    QCOMPARE(rig.shownIndex(), 8);
}

void TestRemoteCommandPlanner::anotherShowKeepsItsOwnAccount() {
    RemoteRig rig;
    rig.publish(test::outgoingShow(10));
    auto outcomes = std::make_shared<QStringList>();
    press(rig, QStringLiteral("next"), outcomes);
    press(rig, QStringLiteral("next"), outcomes);

    // The first show ends while its commands are on their way; another one
    // starts and steers.
    GalleryDisplayState third;
    third.currentIndex = 3;
    rig.publish(test::outgoingShow(10, third, test::kOtherSessionId));
    press(rig, QStringLiteral("next"), outcomes);
    QCOMPARE(rig.shownIndex(), 4);
    rig.finishSend(0);
    rig.finishSend(1);
    QCOMPARE(rig.steering.navigation(), (RemoteNavigation{test::kOtherSessionId, 4, 1}));

    OutgoingGallerySession reply = rig.show();
    reply.state.currentIndex = 3;
    rig.publish(reply);
    press(rig, QStringLiteral("next"), outcomes);
    QCOMPARE(rig.shownIndex(), 5);
}

void TestRemoteCommandPlanner::otherCommandsChangeTheStateBeforeTheyAreQueued_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("command");

    QTest::newRow("playing") << QStringLiteral("playing:true")
                             << QStringLiteral(R"({"action":"playing","value":true})");
    QTest::newRow("interval") << QStringLiteral("interval:12")
                              << QStringLiteral(R"({"action":"interval","value":12})");
    QTest::newRow("transition") << QStringLiteral(R"(transition:"fade")")
                                << QStringLiteral(R"({"action":"transition","value":"fade"})");
    QTest::newRow("loop") << QStringLiteral("loop:false")
                          << QStringLiteral(R"({"action":"loop","value":false})");
    QTest::newRow("fullscreen") << QStringLiteral("fullscreen:true")
                                << QStringLiteral(R"({"action":"fullscreen","value":true})");
    QTest::newRow("toggleControls")
        << QStringLiteral("toggleControls")
        << QStringLiteral(R"({"action":"toggleControls","value":null})");
}

void TestRemoteCommandPlanner::otherCommandsChangeTheStateBeforeTheyAreQueued() {
    QFETCH(QString, step);
    QFETCH(QString, command);

    RemoteRig rig;
    rig.publish(test::outgoingShow(4));
    auto outcomes = std::make_shared<QStringList>();
    press(rig, step, outcomes);
    QCOMPARE(rig.calls, (QStringList{QStringLiteral("apply a1b2 ") + command,
                                     QStringLiteral("queue a1b2 ") + command}));
    QVERIFY(outcomes->isEmpty());
    rig.finishSend(0, true);
    QCOMPARE(*outcomes, QStringList{QStringLiteral("send failed")});
    QCOMPARE(rig.steering.navigation(), RemoteNavigation{});
}

QTEST_GUILESS_MAIN(TestRemoteCommandPlanner)
#include "tst_remote_command_planner.moc"
