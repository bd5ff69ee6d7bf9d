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
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    GallerySessionNotifier notifier{std::make_shared<test::SeededRandom>(2), clock};

    const GalleryDisplayState& shown() const {
        const auto& s = notifier.state();
        return s.incoming ? s.incoming->state : s.local->state;
    }
    void startLocal(int n, int index, bool loop, int interval = 5) {
        GalleryDisplayState s;
        s.currentIndex = index;
        s.playing = true;
        s.loop = loop;
        s.intervalSeconds = interval;
        test::publishSessions(notifier, {.local = test::localShow(n, s)});
        notifier.scheduleAutoAdvance(s);
    }
};

}  // namespace

class TestAutoAdvance : public QObject {
    Q_OBJECT
  private slots:
    void oneStepPerInterval();
    void commandRestartsThePeriod();
    void sourceToggleKeepsThePeriod();
    void lastPhotoWithoutLoopStopsPlaying();
    void lastPhotoWithLoopWraps();
    void pauseStopsAndPlayStarts();
    void waitsForTheCompleteManifest();
};

void TestAutoAdvance::oneStepPerInterval() {
    Fixture f;
    f.startLocal(6, 0, true);
    f.clock->advance(4999);
    QCOMPARE(f.shown().currentIndex, 0);
    f.clock->advance(1);
    QCOMPARE(f.shown().currentIndex, 1);
    f.clock->advance(15000);
    QCOMPARE(f.shown().currentIndex, 4);
    QCOMPARE(f.shown().revision, qint64(4));
    QCOMPARE(f.clock->pendingTimers(), 1);
}

void TestAutoAdvance::commandRestartsThePeriod() {
    Fixture f;
    f.startLocal(6, 0, true);
    f.clock->advance(3000);
    f.notifier.dispatchLocalCommand(galleryAction::next);  // the user steps at 3 s
    QCOMPARE(f.shown().currentIndex, 1);
    f.clock->advance(4999);  // 7.999 s: the old schedule would have moved at 5 s
    QCOMPARE(f.shown().currentIndex, 1);
    f.clock->advance(1);
    QCOMPARE(f.shown().currentIndex, 2);

    // A new interval takes effect from the command on.
    f.notifier.dispatchLocalCommand(galleryAction::interval, 10);
    f.clock->advance(9999);
    QCOMPARE(f.shown().currentIndex, 2);
    f.clock->advance(1);
    QCOMPARE(f.shown().currentIndex, 3);
}

void TestAutoAdvance::sourceToggleKeepsThePeriod() {
    Fixture f;
    GalleryDisplayState s;
    s.playing = true;
    test::publishSessions(f.notifier, {.incoming = test::incomingShow(4, 4, s)});
    f.notifier.scheduleAutoAdvance(s);
    f.clock->advance(3000);
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::toggleControls), false, true);
    f.clock->advance(2000);
    QCOMPARE(f.shown().currentIndex, 1);
}

void TestAutoAdvance::lastPhotoWithoutLoopStopsPlaying() {
    Fixture f;
    f.startLocal(3, 1, false);
    f.clock->advance(5000);
    QCOMPARE(f.shown().currentIndex, 2);
    QVERIFY(f.shown().playing);
    f.clock->advance(5000);
    QCOMPARE(f.shown().currentIndex, 2);
    QVERIFY(!f.shown().playing);
    QVERIFY(!f.notifier.isAutoAdvanceRunning());
    const qint64 revision = f.shown().revision;
    f.clock->advance(60000);
    QCOMPARE(f.shown().revision, revision);
}

void TestAutoAdvance::lastPhotoWithLoopWraps() {
    Fixture f;
    f.startLocal(3, 2, true);
    f.clock->advance(5000);
    QCOMPARE(f.shown().currentIndex, 0);
    QVERIFY(f.shown().playing);
}

void TestAutoAdvance::pauseStopsAndPlayStarts() {
    Fixture f;
    f.startLocal(5, 0, true);
    f.notifier.dispatchLocalCommand(galleryAction::playing, false);
    QVERIFY(!f.notifier.isAutoAdvanceRunning());
    f.clock->advance(30000);
    QCOMPARE(f.shown().currentIndex, 0);
    f.notifier.dispatchLocalCommand(galleryAction::playing);  // toggles back on
    QVERIFY(f.notifier.isAutoAdvanceRunning());
    f.clock->advance(5000);
    QCOMPARE(f.shown().currentIndex, 1);
}

void TestAutoAdvance::waitsForTheCompleteManifest() {
    Fixture f;
    GalleryDisplayState s;
    s.playing = true;
    test::publishSessions(f.notifier, {.incoming = test::incomingShow(40, 32, s)});
    f.notifier.scheduleAutoAdvance(s);
    QVERIFY(!f.notifier.isAutoAdvanceRunning());
    // Navigation works on the loaded part, but does not start the advance.
    f.notifier.reduceGalleryCommand(galleryCommand(galleryAction::next), true, false);
    QVERIFY(!f.notifier.isAutoAdvanceRunning());
    f.clock->advance(60000);
    QCOMPARE(f.shown().currentIndex, 1);

    IncomingGallerySession complete = *f.notifier.state().incoming;
    complete.items = test::sessionItems(40);
    test::publishSessions(f.notifier, f.notifier.state().copyWith({.incoming = complete}));
    f.notifier.scheduleAutoAdvance(complete.state);
    f.clock->advance(5000);
    QCOMPARE(f.shown().currentIndex, 2);
}

QTEST_GUILESS_MAIN(TestAutoAdvance)
#include "tst_auto_advance.moc"
