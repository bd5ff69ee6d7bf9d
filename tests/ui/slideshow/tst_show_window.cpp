#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "app/session/gallery_session_notifier.h"
#include "app/ui/slideshow/show_window.h"
#include "app/ui/slideshow/slideshow_screen_model.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "tests/support/fake_clock.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;

namespace {

constexpr QSize kNormalSize{820, 680};

// A shown window of the normal size, then put into `states`.
std::unique_ptr<QWindow> shownWindow(Qt::WindowStates states) {
    auto window = std::make_unique<QWindow>();
    window->resize(kNormalSize);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return nullptr;
    }
    if (states != Qt::WindowNoState) {
        window->setWindowStates(states);
        if (!QTest::qWaitFor([&] { return window->size() != kNormalSize; })) {
            return nullptr;
        }
    }
    return window;
}

bool atScreenSize(const QWindow& window) {
    return window.size() == window.screen()->geometry().size();
}

LocalGalleryShow localShow(bool fullscreen) {
    LocalGalleryShow show;
    show.id = QStringLiteral("6f1c2a4e-0000-4000-8000-000000000001");
    for (int i = 0; i < 3; ++i) {
        GalleryItem item;
        item.path = QStringLiteral("/p/%1.jpg").arg(i);
        show.items.append(item);
    }
    show.preparing = false;
    show.state.fullscreen = fullscreen;
    return show;
}

// The slideshow screen's model over a local show, in a real window.
struct ScreenRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<GallerySessionNotifier> sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<test::SeededRandom>(3), clock);
    std::unique_ptr<SlideshowServices> services;
    std::unique_ptr<SlideshowScreenModel> model;

    explicit ScreenRig(bool fullscreen) {
        GallerySessionState state;
        state.local = localShow(fullscreen);
        test::publishSessions(*sessions, state);
        SlideshowServices::Parts parts;
        parts.sessions = sessions;
        parts.dispatch = test::localDispatchOf(sessions);
        parts.clock = clock;
        services = std::make_unique<SlideshowServices>(std::move(parts));
        model = std::make_unique<SlideshowScreenModel>(services.get(), false);
    }
};

}  // namespace

// The window of a show: full screen as the show asks, nothing reported
// while the window manager is on its way, and the window given back in the
// state it had before the show, however the show ends.
class TestShowWindow : public QObject {
    Q_OBJECT
  private slots:
    void givesBackTheStateFromBeforeTheShow_data();
    void givesBackTheStateFromBeforeTheShow();
    void stepsOnTheWayAreNotReported();
    void endOfTheShowGivesTheWindowBack_data();
    void endOfTheShowGivesTheWindowBack();
    void endOfTheShowWaitsForTheWindowBack_data();
    void endOfTheShowWaitsForTheWindowBack();
    void endOfTheShowIsBounded();
    void slidesWaitForTheFullScreenGeometry();
    void fullScreenWaitsForTheScreensFirstFrame();
    void fullScreenShowTakesItsScreensEdge_data();
    void fullScreenShowTakesItsScreensEdge();
};

void TestShowWindow::givesBackTheStateFromBeforeTheShow_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("fullscreen");
    QTest::newRow("normal, a full-screen show") << int(Qt::WindowNoState) << true;
    QTest::newRow("normal, a windowed show") << int(Qt::WindowNoState) << false;
    QTest::newRow("maximised, a full-screen show") << int(Qt::WindowMaximized) << true;
    QTest::newRow("full screen, a windowed show") << int(Qt::WindowFullScreen) << false;
    QTest::newRow("full screen, a full-screen show") << int(Qt::WindowFullScreen) << true;
}

void TestShowWindow::givesBackTheStateFromBeforeTheShow() {
    QFETCH(int, before);
    QFETCH(bool, fullscreen);
    const Qt::WindowStates states(before);
    std::unique_ptr<QWindow> window = shownWindow(states);
    QVERIFY(window);
    const QSize sizeBefore = window->size();
    ShowWindow shown(std::make_shared<test::FakeClock>());
    shown.attach(window.get());

    shown.setFullscreen(fullscreen);
    QCOMPARE(window->windowStates().testFlag(Qt::WindowFullScreen), fullscreen);
    QTRY_COMPARE(atScreenSize(*window), fullscreen);
    // Switched back and forth during the show.
    shown.setFullscreen(!fullscreen);
    shown.setFullscreen(fullscreen);
    QTRY_COMPARE(atScreenSize(*window), fullscreen);

    shown.giveBack();
    QCOMPARE(window->windowStates(), states);
    QTRY_COMPARE(window->size(), sizeBefore);
    // Nothing is done to it afterwards.
    shown.setFullscreen(!states.testFlag(Qt::WindowFullScreen));
    QCOMPARE(window->windowStates(), states);
}

void TestShowWindow::stepsOnTheWayAreNotReported() {
    std::unique_ptr<QWindow> window = shownWindow(Qt::WindowNoState);
    QVERIFY(window);
    ShowWindow shown(std::make_shared<test::FakeClock>());
    shown.attach(window.get());
    QSignalSpy reports(&shown, &ShowWindow::fullscreenReported);

    // Our own request is no report, however its steps come.
    shown.setFullscreen(true);
    QVERIFY(window->windowStates().testFlag(Qt::WindowFullScreen));
    QTRY_VERIFY(shown.fullScreenSettled());
    QVERIFY(!shown.settling());
    QCoreApplication::processEvents();
    QCOMPARE(reports.count(), 0);

    // Leaving full screen by other means is reported, once.
    window->setWindowStates(Qt::WindowNoState);
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().toBool(), false);
    QTRY_COMPARE(window->size(), kNormalSize);
    QCOMPARE(reports.count(), 1);
    window->setWindowStates(Qt::WindowFullScreen);
    QTRY_COMPARE(reports.count(), 2);
    QCOMPARE(reports.last().first().toBool(), true);
}

void TestShowWindow::endOfTheShowGivesTheWindowBack_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("showGoneFirst");
    // Gone first: the source or this screen ended it; the route closes later.
    QTest::newRow("normal, the show ends") << int(Qt::WindowNoState) << true;
    QTest::newRow("maximised, the show ends") << int(Qt::WindowMaximized) << true;
    // The route goes first: the navigator went back to the home page.
    QTest::newRow("normal, the screen closes") << int(Qt::WindowNoState) << false;
}

void TestShowWindow::endOfTheShowGivesTheWindowBack() {
    QFETCH(int, before);
    QFETCH(bool, showGoneFirst);
    const Qt::WindowStates states(before);
    std::unique_ptr<QWindow> window = shownWindow(states);
    QVERIFY(window);
    ScreenRig rig(true);
    rig.model->watchWindow(window.get());
    QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowFullScreen));
    QTRY_VERIFY(rig.model->presentationReady());

    if (showGoneFirst) {
        test::publishSessions(*rig.sessions, GallerySessionState{});
        // At once, while the screen is still there.
        QCOMPARE(window->windowStates(), states);
        rig.model->screenClosed();
    } else {
        rig.model->screenClosed();
        QCOMPARE(window->windowStates(), states);
        test::publishSessions(*rig.sessions, GallerySessionState{});
    }
    QCoreApplication::processEvents();
    QCOMPARE(window->windowStates(), states);
    QTRY_VERIFY(!atScreenSize(*window));
}

void TestShowWindow::endOfTheShowWaitsForTheWindowBack_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("fullscreen");
    QTest::newRow("normal, a full-screen show") << int(Qt::WindowNoState) << true;
    QTest::newRow("maximised, a full-screen show") << int(Qt::WindowMaximized) << true;
    QTest::newRow("normal, a windowed show") << int(Qt::WindowNoState) << false;
}

// When a show ends, the window manager is asked for the window's earlier
// state only once the window drew the show's black where it is, and the
// route closes (the page below shows) only once the window is back at its
// own geometry and drew a frame there: no frame shows the show or that page
// at the other geometry.
void TestShowWindow::endOfTheShowWaitsForTheWindowBack() {
    QFETCH(int, before);
    QFETCH(bool, fullscreen);
    const Qt::WindowStates states(before);
    // What the window did after the show's end, watched as it happens.
    bool ended = false;
    bool drawnSinceEnd = false;
    bool drawnBack = false;
    bool askedBeforeDrawn = false;
    bool goneBeforeDrawnBack = false;
    QQuickWindow window;
    window.resize(kNormalSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (states != Qt::WindowNoState) {
        window.setWindowStates(states);
        QTRY_VERIFY(window.size() != kNormalSize);
    }
    const QSize sizeBefore = window.size();
    ScreenRig rig(fullscreen);
    rig.model->watchWindow(&window);
    QTRY_COMPARE(atScreenSize(window), fullscreen);
    QTRY_VERIFY(rig.model->presentationReady());

    connect(&window, &QQuickWindow::frameSwapped, this, [&] {
        drawnSinceEnd = ended;
        drawnBack =
            drawnBack || (ended && window.windowStates() == states && window.size() == sizeBefore);
    });
    connect(&window, &QWindow::windowStateChanged, this,
            [&] { askedBeforeDrawn = askedBeforeDrawn || (ended && !drawnSinceEnd); });
    QSignalSpy gone(rig.model.get(), &SlideshowScreenModel::sessionGone);
    connect(rig.model.get(), &SlideshowScreenModel::sessionGone, this,
            [&] { goneBeforeDrawnBack = !drawnBack; });

    ended = true;
    test::publishSessions(*rig.sessions, GallerySessionState{});
    QCOMPARE(rig.model->view(), SlideshowScreenModel::View::Black);
    QTRY_COMPARE(gone.count(), 1);
    QVERIFY(!askedBeforeDrawn);
    QVERIFY(!goneBeforeDrawnBack);
    QCOMPARE(window.windowStates(), states);
    QCOMPARE(window.size(), sizeBefore);
    QTest::qWait(20);
    QCOMPARE(gone.count(), 1);
}

// A window that draws nothing and a window manager that does not answer
// keep the show's black only for a bound; a show that comes meanwhile is
// another screen's, and this one still closes.
void TestShowWindow::endOfTheShowIsBounded() {
    QQuickWindow window;
    window.resize(kNormalSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ScreenRig rig(true);
    rig.model->watchWindow(&window);
    QTRY_VERIFY(rig.model->presentationReady());
    QSignalSpy gone(rig.model.get(), &SlideshowScreenModel::sessionGone);

    // No event is handled from here on: no frame is drawn, the window
    // does not move.
    test::publishSessions(*rig.sessions, GallerySessionState{});
    rig.clock->advance(ShowWindow::kFirstFrameMs - 1);
    QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
    rig.clock->advance(1);
    QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowNoState));
    GallerySessionState again;
    again.local = localShow(true);
    test::publishSessions(*rig.sessions, again);
    QCOMPARE(rig.model->view(), SlideshowScreenModel::View::Black);
    rig.clock->advance(ShowWindow::kSettleMs - 1);
    QCOMPARE(gone.count(), 0);
    rig.clock->advance(1);
    QTRY_COMPARE(gone.count(), 1);
}

void TestShowWindow::slidesWaitForTheFullScreenGeometry() {
    std::unique_ptr<QWindow> window = shownWindow(Qt::WindowNoState);
    QVERIFY(window);
    ScreenRig rig(true);
    QVERIFY(!rig.model->presentationReady());  // no window yet
    rig.model->watchWindow(window.get());
    // From the first frame on, until the window is full screen at its
    // screen's size.
    QVERIFY(!rig.model->presentationReady());
    QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowFullScreen));
    QTRY_VERIFY(rig.model->presentationReady());
    QVERIFY(atScreenSize(*window));

    // A windowed show does not wait.
    ScreenRig windowed(false);
    std::unique_ptr<QWindow> other = shownWindow(Qt::WindowNoState);
    QVERIFY(other);
    windowed.model->watchWindow(other.get());
    QVERIFY(windowed.model->presentationReady());
}

// A Qt Quick window goes full screen only once it has drawn what it shows
// now: the window manager moves and grows the window at once, and the page
// from before the show would show at the new place until the next frame.
void TestShowWindow::fullScreenWaitsForTheScreensFirstFrame() {
    QQuickWindow window;
    window.resize(kNormalSize);
    // Watched before the show's window sees them.
    bool drawn = false;
    bool fullScreenBeforeDrawn = false;
    connect(&window, &QQuickWindow::frameSwapped, this, [&] { drawn = true; });
    connect(&window, &QWindow::windowStateChanged, this, [&](Qt::WindowState state) {
        fullScreenBeforeDrawn = fullScreenBeforeDrawn || (state == Qt::WindowFullScreen && !drawn);
    });
    ShowWindow shown(std::make_shared<test::FakeClock>());
    shown.attach(&window);

    shown.setFullscreen(true);
    QCoreApplication::processEvents();
    QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
    window.show();
    QTRY_VERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
    QVERIFY(!fullScreenBeforeDrawn);
    QTRY_VERIFY(shown.fullScreenSettled());

    // Leaving full screen does not wait.
    shown.setFullscreen(false);
    QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
}

void TestShowWindow::fullScreenShowTakesItsScreensEdge_data() {
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("edge");
    // Full screen: the screen's edge while the window still has its old size.
    QTest::newRow("full screen, window not grown yet")
        << true << QSizeF(820, 680) << 1.0 << QSize(1920, 1080) << 1920;
    QTest::newRow("full screen at ratio 2")
        << true << QSizeF(820, 680) << 2.0 << QSize(1920, 1080) << 3840;
    QTest::newRow("full screen, screen unknown")
        << true << QSizeF(820, 680) << 1.0 << QSize() << 1280;
    // A windowed show keeps the view's edge.
    QTest::newRow("windowed") << false << QSizeF(820, 680) << 1.0 << QSize(1920, 1080) << 1280;
    QTest::newRow("windowed, large window")
        << false << QSizeF(1600, 900) << 1.0 << QSize(1920, 1080) << 1920;
}

// The pictures of a full-screen show are made for the screen it is shown
// on from the start, not for the window it grows from.
void TestShowWindow::fullScreenShowTakesItsScreensEdge() {
    QFETCH(bool, fullscreen);
    QFETCH(QSizeF, view);
    QFETCH(double, ratio);
    QFETCH(QSize, screen);
    QFETCH(int, edge);
    ScreenRig rig(fullscreen);
    rig.model->setViewSize(view.width(), view.height(), ratio, screen.width(), screen.height());
    QCOMPARE(rig.model->displayEdge(), edge);
}

QTEST_MAIN(TestShowWindow)
#include "tst_show_window.moc"
