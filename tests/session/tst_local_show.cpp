#include <QTest>

#include "app/ui/showcontrols/show_problem_text.h"
#include "tests/session/source_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::namesOf;
using test::runTask;
using test::SourceRig;

class TestLocalShow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void displayEdgeFromWindow_data();
    void displayEdgeFromWindow();
    void displayEdgeOfPresentedScreen_data();
    void displayEdgeOfPresentedScreen();
    void availablePhotosPlayInOrder_data();
    void availablePhotosPlayInOrder();
    void allPhotosGoneLeavesFailedShow();
    void startWhileAnyShowExistsDoesNothing();
    void endReleasesTheShow();
    void goneScreensEndTheShowAtOnce();
};

void TestLocalShow::displayEdgeFromWindow_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("edge");
    QTest::newRow("1") << 1.0 << 1920;
    QTest::newRow("1.5") << 1.5 << 2560;
    QTest::newRow("2") << 2.0 << 3840;
}

void TestLocalShow::displayEdgeFromWindow() {
    QFETCH(double, ratio);
    QFETCH(int, edge);
    SourceRig rig;
    rig.screens().metrics = ScreenMetrics{1366, 768, ratio};
    rig.selectPhotos(2);
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QCOMPARE(rig.sessions().displayEdge(), edge);
    QVERIFY(rig.networkLines().contains(QStringLiteral("[Gallery] START local preparing items=2 "
                                                       "display@") +
                                        QString::number(edge)));
}

// A show that plays full screen fills the window's screen: its pictures are
// made for that screen, not for the window as it was before.
void TestLocalShow::displayEdgeOfPresentedScreen_data() {
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<int>("edge");
    const QSizeF window(820, 680);
    const QSizeF hd(1920, 1080);
    QTest::newRow("full screen on 1920 x 1080") << window << 1.0 << hd << true << 1920;
    QTest::newRow("in the window") << window << 1.0 << hd << false << 1280;
    QTest::newRow("full screen at ratio 1.5") << window << 1.5 << hd << true << 3840;
    QTest::newRow("full screen, portrait screen")
        << window << 1.0 << QSizeF(1080, 2560) << true << 2560;
    QTest::newRow("full screen, screen not known") << window << 1.0 << QSizeF() << true << 1280;
}

void TestLocalShow::displayEdgeOfPresentedScreen() {
    QFETCH(QSizeF, window);
    QFETCH(double, ratio);
    QFETCH(QSizeF, screen);
    QFETCH(bool, fullscreen);
    QFETCH(int, edge);
    SourceRig rig({{keys::slideshowFullscreen, fullscreen}});
    rig.screens().metrics =
        ScreenMetrics{window.width(), window.height(), ratio, screen.width(), screen.height()};
    rig.selectPhotos(2);
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QCOMPARE(rig.sessions().displayEdge(), edge);
    QVERIFY(rig.networkLines().contains(QStringLiteral("[Gallery] START local preparing items=2 "
                                                       "display@") +
                                        QString::number(edge)));
}

void TestLocalShow::availablePhotosPlayInOrder_data() {
    QTest::addColumn<bool>("saveToRecent");
    QTest::newRow("saved to recent") << true;
    QTest::newRow("not saved") << false;
}

void TestLocalShow::availablePhotosPlayInOrder() {
    QFETCH(bool, saveToRecent);
    SourceRig rig({{keys::saveToRecent, saveToRecent}});
    test::LogCapture log;
    rig.selectPhotos(10, {0, 5, 9});
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QVERIFY(rig.waitFor([&] { return !rig.sessions().state().local->preparing; }));

    const LocalGalleryShow& show = *rig.sessions().state().local;
    QCOMPARE(rig.screens().errors,
             QStringList{QStringLiteral("3 unavailable photos were skipped")});
    QCOMPARE(rig.screens().slideshowsOpened, QList<bool>{false});
    QCOMPARE(show.stage, sessionStage::ready);
    QCOMPARE(namesOf(show.items),
             QStringList({QStringLiteral("photo-1.jpg"), QStringLiteral("photo-2.jpg"),
                          QStringLiteral("photo-3.jpg"), QStringLiteral("photo-4.jpg"),
                          QStringLiteral("photo-6.jpg"), QStringLiteral("photo-7.jpg"),
                          QStringLiteral("photo-8.jpg")}));
    QCOMPARE(show.progressDone, 7);
    QCOMPARE(show.progressTotal, 7);
    QCOMPARE(show.id.size(), 36);
    QCOMPARE(show.id.count(QLatin1Char('-')), 4);
    QVERIFY(rig.display->sent.isEmpty());
    QCOMPARE(rig.wakeLock->acquired, 1);
    QVERIFY(rig.sessions().isAutoAdvanceRunning() == show.state.playing);

    if (saveToRecent) {
        QVERIFY(rig.waitFor([&] { return !rig.library().state().history.isEmpty(); }));
        const RecentAlbum& album = rig.library().state().history.first();
        QCOMPARE(album.orderedItems, show.items);
        QCOMPARE(album.targets.size(), 1);
        QCOMPARE(album.targets.first().alias, QStringLiteral("This Device"));
        QCOMPARE(album.targets.first().fingerprint, std::optional<QString>());
    } else {
        QVERIFY(rig.waitFor([&] { return log.contains(QStringLiteral("PREP local ready")); }));
        QCoreApplication::processEvents();
        QVERIFY(rig.library().state().history.isEmpty());
    }
}

void TestLocalShow::allPhotosGoneLeavesFailedShow() {
    SourceRig rig;
    rig.selectPhotos(2, {0, 1});
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QVERIFY(rig.waitFor([&] { return !rig.sessions().state().local->preparing; }));
    const LocalGalleryShow& show = *rig.sessions().state().local;
    QCOMPARE(show.stage, sessionStage::failed);
    QCOMPARE(show.problem, ShowProblem::noPhotosAvailable);
    QCOMPARE(showProblemText(show.problem),
             std::optional(QStringLiteral("None of the selected photos are available")));
    QCOMPARE(rig.screens().errors,
             QStringList{QStringLiteral("None of the selected photos are available")});
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP")), 0);  // not ended
}

void TestLocalShow::startWhileAnyShowExistsDoesNothing() {
    SourceRig rig;
    GallerySessionState held;
    held.incoming = test::incomingShow(3, 3);
    test::publishSessions(rig.sessions(), held);
    runTask(rig.local->startLocalShow(rig.selectPhotos(2)));
    QCOMPARE(rig.sessions().state(), held);
    QVERIFY(rig.screens().slideshowsOpened.isEmpty());
    QCOMPARE(rig.wakeLock->acquired, 0);
}

void TestLocalShow::endReleasesTheShow() {
    SourceRig rig;
    rig.selectPhotos(3);
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QVERIFY(rig.waitFor([&] { return !rig.sessions().state().local->preparing; }));
    runTask(rig.local->endLocalShow());
    QVERIFY(!rig.sessions().state().hasAnyShow());
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP local")), 1);
    QCOMPARE(rig.wakeLock->released, 1);
    QVERIFY(!rig.sessions().isAutoAdvanceRunning());
    runTask(rig.local->endLocalShow());  // nothing left to end
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP local")), 1);
}

void TestLocalShow::goneScreensEndTheShowAtOnce() {
    SourceRig rig;
    rig.selectPhotos(3);
    rig.screens().stackAvailable = false;
    runTask(rig.outgoing->startShowAction(std::nullopt));
    QVERIFY(!rig.sessions().state().hasAnyShow());
    QVERIFY(rig.screens().slideshowsOpened.isEmpty());
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP local")), 1);
    // Without a window the edge is the smallest one.
    QCOMPARE(rig.sessions().displayEdge(), 1280);
}

QTEST_MAIN(TestLocalShow)
#include "tst_local_show.moc"
