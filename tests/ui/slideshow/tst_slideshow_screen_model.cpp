#include <QSignalSpy>
#include <QTest>

#include "app/i18n/locale_settings.h"
#include "app/session/gallery_session_notifier.h"
#include "app/ui/slideshow/slideshow_screen_model.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "tests/support/fake_clock.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

struct ModelRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<GallerySessionNotifier> sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<test::SeededRandom>(3), clock);
    std::unique_ptr<SlideshowServices> services;
    std::unique_ptr<SlideshowScreenModel> model;
    int resumes = 0;

    explicit ModelRig(bool incoming) {
        SlideshowServices::Parts parts;
        parts.sessions = sessions;
        parts.dispatch = test::localDispatchOf(sessions);
        parts.clock = clock;
        parts.resumeManifest = [this]() -> QCoro::Task<> {
            ++resumes;
            co_return;
        };
        services = std::make_unique<SlideshowServices>(std::move(parts));
        model = std::make_unique<SlideshowScreenModel>(services.get(), incoming);
    }
};

IncomingGallerySession incoming(int itemCount, int received) {
    IncomingGallerySession show;
    show.sessionId = QStringLiteral("0123456789abcdef0123456789abcdef");
    show.itemCount = itemCount;
    for (int i = 0; i < received; ++i) {
        show.items.append(GallerySessionItem{QStringLiteral("id-%1").arg(i)});
    }
    return show;
}

LocalGalleryShow local(int count) {
    LocalGalleryShow show;
    show.id = QStringLiteral("6f1c2a4e-0000-4000-8000-000000000001");
    for (int i = 0; i < count; ++i) {
        GalleryItem item;
        item.path = QStringLiteral("/p/%1.jpg").arg(i);
        show.items.append(item);
    }
    show.preparing = false;
    return show;
}

}  // namespace

// What the slideshow screen shows of its show, and where its commands go.
class TestSlideshowScreenModel : public QObject {
    Q_OBJECT
  private slots:
    void viewFollowsTheShow_data();
    void viewFollowsTheShow();
    void goneShowClosesTheScreenAfterTheFrame();
    void slideFollowsTheShuffleOrderAndItsDirection();
    void commandsReachTheShow();
    void stripShowsThePlayingOrder_data();
    void stripShowsThePlayingOrder();
    void retryResumesTheItemList();
    void controlsGoingAndComingAreLogged_data();
    void controlsGoingAndComingAreLogged();
};

void TestSlideshowScreenModel::viewFollowsTheShow_data() {
    QTest::addColumn<bool>("isIncoming");
    QTest::addColumn<int>("kind");  // 0 preparing, 1 error, 2 complete
    QTest::addColumn<SlideshowScreenModel::View>("view");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("received");
    QTest::newRow("incoming 3 of 8") << true << 0 << SlideshowScreenModel::View::Preparing
                                     << QStringLiteral("38%") << QStringLiteral("3 / 8");
    QTest::newRow("incoming list failed") << true << 1 << SlideshowScreenModel::View::Preparing
                                          << QStringLiteral("38%") << QStringLiteral("3 / 8");
    QTest::newRow("incoming complete") << true << 2 << SlideshowScreenModel::View::Slides
                                       << QStringLiteral("100%") << QStringLiteral("8 / 8");
    QTest::newRow("local 3 of 8") << false << 0 << SlideshowScreenModel::View::Preparing
                                  << QStringLiteral("38%") << QString();
    QTest::newRow("local failed") << false << 1 << SlideshowScreenModel::View::Preparing
                                  << QStringLiteral("38%") << QString();
    QTest::newRow("local prepared")
        << false << 2 << SlideshowScreenModel::View::Slides << QStringLiteral("100%") << QString();
}

void TestSlideshowScreenModel::viewFollowsTheShow() {
    QFETCH(bool, isIncoming);
    QFETCH(int, kind);
    QFETCH(SlideshowScreenModel::View, view);
    QFETCH(QString, percent);
    QFETCH(QString, received);
    ModelRig rig(isIncoming);
    QCOMPARE(rig.model->view(), SlideshowScreenModel::View::Black);
    GallerySessionState state;
    const QString error = QStringLiteral("<b>a.jpg</b> cannot be read");
    if (isIncoming) {
        state.incoming = incoming(8, kind == 2 ? 8 : 3);
        if (kind == 1) {
            state.incoming->problem = ShowProblem::manifestUnavailable;
        }
    } else {
        state.local = local(8);
        state.local->preparing = kind == 0;
        state.local->progressDone = kind == 2 ? 8 : 3;
        state.local->progressTotal = 8;
        if (kind == 1) {
            state.local->problem = ShowProblem::preparationFailed;
            state.local->problemDetail = error;
        }
    }
    test::publishSessions(*rig.sessions, state);
    QCOMPARE(rig.model->view(), view);
    QCOMPARE(rig.model->percentText(), percent);
    QCOMPARE(rig.model->receivedText(), received);
    QCOMPARE(rig.model->hasError(), kind == 1);
    // The incoming show's problem reads as the catalog's text, a failed
    // local preparation as its error.
    const QString shown = isIncoming ? currentTranslations().text("manifestLoadFailed") : error;
    QCOMPARE(rig.model->errorText(), kind == 1 ? shown : QString());
}

void TestSlideshowScreenModel::goneShowClosesTheScreenAfterTheFrame() {
    ModelRig rig(true);
    GallerySessionState state;
    state.incoming = incoming(2, 2);
    test::publishSessions(*rig.sessions, state);
    // The frame of the screen's first build, before its show came: it
    // stays, since the show is there by then.
    QSignalSpy gone(rig.model.get(), &SlideshowScreenModel::sessionGone);
    QTest::qWait(10);
    QCOMPARE(gone.count(), 0);
    test::publishSessions(*rig.sessions, GallerySessionState{});
    QCOMPARE(rig.model->view(), SlideshowScreenModel::View::Black);
    QCOMPARE(gone.count(), 0);
    QTRY_COMPARE(gone.count(), 1);

    // A screen already closed does not close its route again.
    test::publishSessions(*rig.sessions, state);
    rig.model->screenClosed();
    test::publishSessions(*rig.sessions, GallerySessionState{});
    QTest::qWait(20);
    QCOMPARE(gone.count(), 1);
}

void TestSlideshowScreenModel::slideFollowsTheShuffleOrderAndItsDirection() {
    ModelRig rig(false);
    GallerySessionState state;
    state.local = local(4);
    state.local->state.shuffle = true;
    state.local->state.shuffleOrder = {2, 0, 3, 1};
    state.local->state.currentIndex = 0;
    test::publishSessions(*rig.sessions, state);
    QCOMPARE(rig.model->shownItem(), 2);
    QCOMPARE(rig.model->slideKey(), QStringLiteral("2"));
    QVERIFY(rig.model->forward());

    // First to last: backward; the item through the order.
    state.local->state.currentIndex = 3;
    test::publishSessions(*rig.sessions, state);
    QCOMPARE(rig.model->shownItem(), 1);
    QVERIFY(!rig.model->forward());
    // Last to first wraps forward.
    state.local->state.currentIndex = 0;
    test::publishSessions(*rig.sessions, state);
    QVERIFY(rig.model->forward());
    // An index beyond the list is clamped.
    state.local->state.shuffle = false;
    state.local->state.shuffleOrder.clear();
    state.local->state.currentIndex = 99;
    test::publishSessions(*rig.sessions, state);
    QCOMPARE(rig.model->shownPosition(), 3);
    QCOMPARE(rig.model->shownItem(), 3);
}

void TestSlideshowScreenModel::commandsReachTheShow() {
    ModelRig rig(false);
    GallerySessionState state;
    state.local = local(3);
    test::publishSessions(*rig.sessions, state);
    rig.model->next();
    QCOMPARE(rig.sessions->state().local->state.currentIndex, 1);
    rig.model->jump(2);
    QCOMPARE(rig.sessions->state().local->state.currentIndex, 2);
    rig.model->toggleLoop();
    QCOMPARE(rig.sessions->state().local->state.loop, !state.local->state.loop);
    rig.model->togglePlaying();
    QVERIFY(rig.sessions->state().local->state.playing);
    QVERIFY(rig.model->playing());
}

void TestSlideshowScreenModel::stripShowsThePlayingOrder_data() {
    QTest::addColumn<bool>("isIncoming");
    QTest::newRow("local show") << false;
    QTest::newRow("incoming show") << true;
}

// The strip's thumbnail at a position is the photo that plays there, also
// after shuffle is switched on or off, and a tap on it shows that photo.
void TestSlideshowScreenModel::stripShowsThePlayingOrder() {
    QFETCH(bool, isIncoming);
    ModelRig rig(isIncoming);
    GallerySessionState state;
    if (isIncoming) {
        state.incoming = incoming(10, 10);
        state.incoming->supportsShuffle = true;
    } else {
        state.local = local(10);
    }
    test::publishSessions(*rig.sessions, state);
    const auto keyOfItem = [&](int item) {
        return isIncoming ? rig.model->opaqueId(item) : rig.model->itemKey(item);
    };
    const auto stripKeys = [&] {
        QStringList keys;
        for (int p = 0; p < rig.model->itemCount(); ++p) {
            keys << rig.model->keyAtPosition(p, rig.model->contentRevision());
        }
        return keys;
    };
    QCOMPARE(stripKeys().first(), keyOfItem(0));
    QCOMPARE(stripKeys().last(), keyOfItem(9));

    const int before = rig.model->contentRevision();
    rig.model->jump(3);
    QCOMPARE(rig.model->contentRevision(), before);  // same order
    rig.model->toggleShuffle();
    const GalleryDisplayState& shuffled = rig.model->displayState();
    QVERIFY(shuffled.shuffle);
    QVERIFY(rig.model->contentRevision() != before);
    QStringList expected;
    for (const int item : shuffled.shuffleOrder) {
        expected << keyOfItem(item);
    }
    QCOMPARE(stripKeys(), expected);
    // The photo shown stays, at its new position in the strip.
    QCOMPARE(rig.model->shownItem(), 3);
    QCOMPARE(stripKeys().at(rig.model->currentIndex()), keyOfItem(3));

    // A tap on a thumbnail shows that photo.
    for (const int p : {0, 8, 5}) {
        const QString tapped = stripKeys().at(p);
        rig.model->jump(p);
        QCOMPARE(keyOfItem(rig.model->shownItem()), tapped);
    }

    const int shuffledRevision = rig.model->contentRevision();
    rig.model->toggleShuffle();
    QVERIFY(rig.model->contentRevision() != shuffledRevision);
    QCOMPARE(stripKeys().at(4), keyOfItem(4));
}

void TestSlideshowScreenModel::retryResumesTheItemList() {
    ModelRig rig(true);
    GallerySessionState state;
    state.incoming = incoming(8, 3);
    state.incoming->problem = ShowProblem::manifestUnavailable;
    test::publishSessions(*rig.sessions, state);
    rig.model->retry();
    QCOMPARE(rig.resumes, 1);

    // A local show has no retry.
    ModelRig localRig(false);
    localRig.model->retry();
    QCOMPARE(localRig.resumes, 0);
}

void TestSlideshowScreenModel::controlsGoingAndComingAreLogged_data() {
    QTest::addColumn<bool>("isIncoming");
    QTest::addColumn<QString>("side");
    QTest::newRow("local show") << false << QStringLiteral("local");
    QTest::newRow("incoming show") << true << QStringLiteral("display");
}

// The log tells whether a show's controls are shown as its screen starts
// and each time they hide and come back: a click where a hidden control
// was lands on the photo and only brings them back, so whoever drives the
// screen from outside reads this before clicking a control.
void TestSlideshowScreenModel::controlsGoingAndComingAreLogged() {
    QFETCH(bool, isIncoming);
    QFETCH(QString, side);
    test::LogCapture log;
    ModelRig rig(isIncoming);
    const QString shown = QStringLiteral("ROAD ") + side + QStringLiteral(" controls shown");
    const QString hidden = QStringLiteral("ROAD ") + side + QStringLiteral(" controls hidden");
    const auto count = [&log](const QString& step) { return log.lines().filter(step).size(); };
    QCOMPARE(count(shown), 1);
    QCOMPARE(count(hidden), 0);

    GallerySessionState state;
    if (isIncoming) {
        state.incoming = incoming(3, 3);
        state.incoming->state.playing = true;
    } else {
        state.local = local(3);
        state.local->state.playing = true;
    }
    test::publishSessions(*rig.sessions, state);
    // The auto-hide starts after the frame that shows the show playing.
    QTRY_VERIFY(rig.clock->pendingTimers() > 0);
    rig.clock->advance(SlideshowController::kControlsHideMs);
    QVERIFY(!rig.model->controlsVisible());
    QCOMPARE(count(hidden), 1);

    // A tap brings them back once no second click followed it.
    rig.model->tapped();
    rig.clock->advance(rig.services->parts().doubleClickMs);
    QVERIFY(rig.model->controlsVisible());
    QCOMPARE(count(shown), 2);
    QCOMPARE(count(hidden), 1);
}

QTEST_GUILESS_MAIN(TestSlideshowScreenModel)
#include "tst_slideshow_screen_model.moc"
