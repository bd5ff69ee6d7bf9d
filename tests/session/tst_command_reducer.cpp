#include <QSignalSpy>
#include <QTest>

#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_wire.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;

namespace {

struct Fixture {
    std::shared_ptr<test::SeededRandom> random = std::make_shared<test::SeededRandom>(11);
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    GallerySessionNotifier notifier{random, clock};

    const GalleryDisplayState& shownState() const {
        const auto& s = notifier.state();
        return s.incoming ? s.incoming->state : s.local->state;
    }
};

QList<int> parseOrder(const QString& text) {
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        out.append(part.toInt());
    }
    return out;
}

GalleryDisplayState stateAt(int index, bool loop, const QList<int>& order = {}) {
    GalleryDisplayState s;
    s.currentIndex = index;
    s.loop = loop;
    s.revision = 10;
    s.shuffle = !order.isEmpty();
    s.shuffleOrder = order;
    return s;
}

}  // namespace

class TestCommandReducer : public QObject {
    Q_OBJECT
  private slots:
    void navigation_data();
    void navigation();
    void fieldCommands_data();
    void fieldCommands();
    void shuffleKeepsThePhotoShown();
    void impossibleShuffleChangesNothing_data();
    void impossibleShuffleChangesNothing();
    void canShuffle_data();
    void canShuffle();
    void sourceCommandsAreCounted();
    void noShowOrNoItemsDoesNothing();
};

void TestCommandReducer::navigation_data() {
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("loaded");  // fewer than itemCount: an incoming show
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("to");
    const QString next = QStringLiteral(R"({"action":"next","value":null})");
    const QString previous = QStringLiteral(R"({"action":"previous","value":null})");
    QTest::newRow("next at the end") << 5 << 5 << "" << false << 4 << next << 4;
    QTest::newRow("next at the end, loop") << 5 << 5 << "" << true << 4 << next << 0;
    QTest::newRow("next") << 5 << 5 << "" << false << 1 << next << 2;
    QTest::newRow("previous at 0") << 5 << 5 << "" << false << 0 << previous << 0;
    QTest::newRow("previous at 0, loop") << 5 << 5 << "" << true << 0 << previous << 4;
    QTest::newRow("partial: next at 31, loop") << 100 << 32 << "" << true << 31 << next << 0;
    QTest::newRow("partial: next at 31") << 100 << 32 << "" << false << 31 << next << 31;
    QTest::newRow("partial: jump 80")
        << 100 << 32 << "" << false << 0 << R"({"action":"jump","value":80})" << 31;
    QTest::newRow("jump 2.9") << 5 << 5 << "" << false << 0 << R"({"action":"jump","value":2.9})"
                              << 2;
    QTest::newRow("jump -3") << 5 << 5 << "" << false << 3 << R"({"action":"jump","value":-3})"
                             << 0;
    QTest::newRow("jump without value")
        << 5 << 5 << "" << false << 3 << R"({"action":"jump"})" << 0;
    QTest::newRow("jump to item 7, shuffled")
        << 10 << 10 << "9,8,7,6,5,4,3,2,1,0" << false << 0
        << R"({"action":"jump","value":0,"itemIndex":7})" << 2;
    QTest::newRow("jump to item 99, shuffled")
        << 10 << 10 << "3,9,8,7,6,5,4,2,1,0" << false << 0
        << R"({"action":"jump","value":0,"itemIndex":99})" << 1;
    QTest::newRow("jump to item 3, unshuffled")
        << 10 << 10 << "" << false << 0 << R"({"action":"jump","value":8,"itemIndex":3})" << 3;
    QTest::newRow("jump decimal itemIndex uses value")
        << 10 << 10 << "9,8,7,6,5,4,3,2,1,0" << false << 0
        << R"({"action":"jump","value":6,"itemIndex":7.0})" << 6;
    QTest::newRow("next from a far index") << 5 << 5 << "" << false << 1000000000 << next << 4;
    QTest::newRow("previous from a far index")
        << 5 << 5 << "" << false << 1000000000 << previous << 3;
}

void TestCommandReducer::navigation() {
    QFETCH(int, itemCount);
    QFETCH(int, loaded);
    QFETCH(QString, order);
    QFETCH(bool, loop);
    QFETCH(int, from);
    QFETCH(QString, command);
    QFETCH(int, to);
    Fixture f;
    const GalleryDisplayState start = stateAt(from, loop, parseOrder(order));
    if (loaded < itemCount) {
        test::publishSessions(f.notifier,
                              {.incoming = test::incomingShow(itemCount, loaded, start)});
    } else {
        test::publishSessions(f.notifier, {.local = test::localShow(itemCount, start)});
    }
    QSignalSpy changed(&f.notifier, &GallerySessionNotifier::changed);
    f.notifier.reduceGalleryCommand(galleryCommandFromJson(Json::parse(command.toStdString())));
    QCOMPARE(changed.count(), 1);
    GalleryDisplayState expected = start;
    expected.currentIndex = to;
    expected.revision = start.revision + 1;
    QCOMPARE(f.shownState(), expected);
}

void TestCommandReducer::fieldCommands_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");  // JSON; empty: no value
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    QTest::newRow("interval 90") << "interval"
                                 << "90"
                                 << "intervalSeconds" << 60;
    QTest::newRow("interval 1") << "interval"
                                << "1"
                                << "intervalSeconds" << 3;
    QTest::newRow("interval 7.9") << "interval"
                                  << "7.9"
                                  << "intervalSeconds" << 7;
    QTest::newRow("interval absent") << "interval"
                                     << ""
                                     << "intervalSeconds" << 5;
    QTest::newRow("playing absent toggles") << "playing"
                                            << ""
                                            << "playing" << 1;
    QTest::newRow("playing false") << "playing"
                                   << "false"
                                   << "playing" << 0;
    QTest::newRow("loop absent toggles") << "loop"
                                         << ""
                                         << "loop" << 0;
    QTest::newRow("loop true") << "loop"
                               << "true"
                               << "loop" << 1;
    QTest::newRow("fullscreen absent toggles") << "fullscreen"
                                               << ""
                                               << "fullscreen" << 1;
    QTest::newRow("transition wipe") << "transition"
                                     << R"("wipe")"
                                     << "transitionType" << int(SlideshowTransitionType::wipe);
    QTest::newRow("toggleControls") << "toggleControls"
                                    << ""
                                    << "revision only" << 0;
    QTest::newRow("unknown action") << "rewind"
                                    << ""
                                    << "revision only" << 0;
}

void TestCommandReducer::fieldCommands() {
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(int, expected);
    Fixture f;
    GalleryDisplayState start = stateAt(1, true);
    start.intervalSeconds = 20;
    start.transitionType = SlideshowTransitionType::fade;
    test::publishSessions(f.notifier, {.local = test::localShow(4, start)});
    f.notifier.dispatchLocalCommand(action,
                                    value.isEmpty() ? Json() : Json::parse(value.toStdString()));
    GalleryDisplayState want = start;
    want.revision = start.revision + 1;
    if (field == QLatin1String("intervalSeconds")) {
        want.intervalSeconds = expected;
    } else if (field == QLatin1String("playing")) {
        want.playing = expected;
    } else if (field == QLatin1String("loop")) {
        want.loop = expected;
    } else if (field == QLatin1String("fullscreen")) {
        want.fullscreen = expected;
    } else if (field == QLatin1String("transitionType")) {
        want.transitionType = SlideshowTransitionType(expected);
    }
    QCOMPARE(f.shownState(), want);
}

void TestCommandReducer::shuffleKeepsThePhotoShown() {
    Fixture f;
    test::publishSessions(f.notifier, {.local = test::localShow(6, stateAt(4, true))});
    const qint64 generation = f.notifier.prefetchGeneration();

    f.notifier.dispatchLocalCommand(galleryAction::shuffle, true);
    GalleryDisplayState s = f.shownState();
    QVERIFY(s.shuffle);
    QCOMPARE(s.shuffleOrder.size(), 6);
    QCOMPARE(s.shuffleOrder.at(s.currentIndex), 4);
    QCOMPARE(s.orderRevision, qint64(1));
    QCOMPARE(s.revision, qint64(11));
    QCOMPARE(f.notifier.prefetchGeneration(), generation + 1);
    QCOMPARE(f.notifier.lastShuffleOrder(), std::optional<QList<int>>(s.shuffleOrder));

    // Move within the shuffled order, then switch off: the item shown then
    // becomes the plain index.
    f.notifier.dispatchLocalCommand(galleryAction::next);
    const int shownItem = f.shownState().shuffleOrder.at(f.shownState().currentIndex);
    f.notifier.dispatchLocalCommand(galleryAction::shuffle);  // toggle
    s = f.shownState();
    QVERIFY(!s.shuffle);
    QVERIFY(s.shuffleOrder.isEmpty());
    QCOMPARE(s.currentIndex, shownItem);
    QCOMPARE(s.orderRevision, qint64(2));
    QCOMPARE(s.revision, qint64(13));
    QCOMPARE(f.notifier.prefetchGeneration(), generation + 2);
}

void TestCommandReducer::impossibleShuffleChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::newRow("already off") << "local"
                                 << "false";
    QTest::newRow("already on") << "local shuffled"
                                << "true";
    QTest::newRow("one item") << "local one"
                              << "true";
    QTest::newRow("local preparing") << "local preparing"
                                     << "true";
    QTest::newRow("manifest incomplete") << "incoming partial"
                                         << "true";
    QTest::newRow("source without shuffle") << "incoming unsupported"
                                            << "true";
}

void TestCommandReducer::impossibleShuffleChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, value);
    Fixture f;
    if (kind == QLatin1String("local")) {
        test::publishSessions(f.notifier, {.local = test::localShow(4, stateAt(1, true))});
    } else if (kind == QLatin1String("local shuffled")) {
        test::publishSessions(f.notifier,
                              {.local = test::localShow(4, stateAt(1, true, {3, 1, 0, 2}))});
    } else if (kind == QLatin1String("local one")) {
        test::publishSessions(f.notifier, {.local = test::localShow(1, stateAt(0, true))});
    } else if (kind == QLatin1String("local preparing")) {
        auto show = test::localShow(4, stateAt(1, true));
        show.preparing = true;
        test::publishSessions(f.notifier, {.local = show});
    } else if (kind == QLatin1String("incoming partial")) {
        test::publishSessions(f.notifier,
                              {.incoming = test::incomingShow(40, 32, stateAt(1, true))});
    } else {
        test::publishSessions(f.notifier,
                              {.incoming = test::incomingShow(4, 4, stateAt(1, true), false)});
    }
    const GallerySessionState before = f.notifier.state();
    QSignalSpy changed(&f.notifier, &GallerySessionNotifier::changed);
    f.notifier.dispatchLocalCommand(galleryAction::shuffle, Json::parse(value.toStdString()));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.notifier.state(), before);
    QCOMPARE(f.notifier.prefetchGeneration(), qint64(0));
    QVERIFY(!f.notifier.lastShuffleOrder());
}

void TestCommandReducer::canShuffle_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<bool>("possible");
    QTest::newRow("no show") << "none" << 0 << 0 << false;
    QTest::newRow("incoming complete") << "incoming" << 10 << 10 << true;
    QTest::newRow("incoming partial") << "incoming" << 10 << 9 << false;
    QTest::newRow("incoming one item") << "incoming" << 1 << 1 << false;
    QTest::newRow("local two") << "local" << 2 << 2 << true;
    QTest::newRow("local one") << "local" << 1 << 1 << false;
    QTest::newRow("outgoing only") << "outgoing" << 10 << 10 << false;
}

void TestCommandReducer::canShuffle() {
    QFETCH(QString, kind);
    QFETCH(int, itemCount);
    QFETCH(int, loaded);
    QFETCH(bool, possible);
    Fixture f;
    if (kind == QLatin1String("incoming")) {
        test::publishSessions(f.notifier, {.incoming = test::incomingShow(itemCount, loaded)});
    } else if (kind == QLatin1String("local")) {
        test::publishSessions(f.notifier, {.local = test::localShow(itemCount)});
    } else if (kind == QLatin1String("outgoing")) {
        OutgoingGallerySession out;
        out.items = test::galleryItems(itemCount);
        out.supportsShuffle = true;
        out.shuffleReady = true;
        test::publishSessions(f.notifier, {.outgoing = out});
    }
    QCOMPARE(f.notifier.canShuffle(), possible);
}

void TestCommandReducer::sourceCommandsAreCounted() {
    Fixture f;
    test::publishSessions(f.notifier, {.incoming = test::incomingShow(5, 5, stateAt(0, false))});
    QSignalSpy reduced(&f.notifier, &GallerySessionNotifier::incomingStateReduced);
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::next), true, false);
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::jump, 3), true, false);
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::toggleControls), false, true);
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::loop, true));
    const auto& in = *f.notifier.state().incoming;
    QCOMPARE(in.navigationCount, 2);
    QCOMPARE(in.toggleControlsCount, 1);
    QCOMPARE(in.state.currentIndex, 3);
    QCOMPARE(in.state.revision, qint64(14));
    QCOMPARE(reduced.count(), 4);

    // The local show tells nobody.
    Fixture g;
    test::publishSessions(g.notifier, {.local = test::localShow(5)});
    QSignalSpy localReduced(&g.notifier, &GallerySessionNotifier::incomingStateReduced);
    g.notifier.dispatchLocalCommand(galleryAction::next);
    QCOMPARE(localReduced.count(), 0);
}

void TestCommandReducer::noShowOrNoItemsDoesNothing() {
    Fixture f;
    QSignalSpy changed(&f.notifier, &GallerySessionNotifier::changed);
    f.notifier.dispatchLocalCommand(galleryAction::next);
    QCOMPARE(changed.count(), 0);

    OutgoingGallerySession out;
    out.items = test::galleryItems(3);
    test::publishSessions(f.notifier, {.outgoing = out});
    f.notifier.dispatchLocalCommand(galleryAction::next);
    QCOMPARE(f.notifier.state().outgoing->state.revision, qint64(0));

    Fixture g;
    test::publishSessions(g.notifier, {.local = test::localShow(0)});
    QSignalSpy gChanged(&g.notifier, &GallerySessionNotifier::changed);
    g.notifier.dispatchLocalCommand(galleryAction::playing, true);
    QCOMPARE(gChanged.count(), 0);
    QVERIFY(!g.notifier.isAutoAdvanceRunning());
}

QTEST_GUILESS_MAIN(TestCommandReducer)
#include "tst_command_reducer.moc"
