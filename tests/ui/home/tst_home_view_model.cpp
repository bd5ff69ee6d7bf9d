#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/ui/home/home_view_model.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// A home page's view model over fakes that record the restarts, scans and
// zoom changes it asks for.
struct HomeRig {
    AppContainer container;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    std::shared_ptr<HomeTabNotifier> tabs = std::make_shared<HomeTabNotifier>();
    QList<bool> scans;  // checkPaired of each quick scan
    QList<int> zooms;
    int restarts = 0;
    QString restartError;
    std::unique_ptr<HomeViewModel> model;

    HomeRig() {
        HomeViewModel::Parts parts;
        parts.tabs = tabs;
        parts.screens = screens;
        parts.restartServer = [this]() -> QCoro::Task<> {
            ++restarts;
            if (!restartError.isEmpty()) {
                throw std::runtime_error(restartError.toStdString());
            }
            co_return;
        };
        parts.quickScan = [this](bool checkPaired) -> QCoro::Task<> {
            scans << checkPaired;
            co_return;
        };
        parts.setRecentZoom = [this](int zoom) -> QCoro::Task<> {
            zooms << zoom;
            co_return;
        };
        model = std::make_unique<HomeViewModel>(std::move(parts));
    }
};

}  // namespace

class TestHomeViewModel : public QObject {
    Q_OBJECT
  private slots:
    void layoutFollowsTheWidth_data();
    void layoutFollowsTheWidth();
    void narrowedWindowLeavesSettingsAfterOneTurn();
    void serverEntryOnlyAfterStartWhileNoServerRuns();
    void floatingButton_data();
    void floatingButton();
    void selectingTabs();
    void drawerRoutesLeaveTheTabUnchanged();
    void serverRestart_data();
    void serverRestart();
};

void TestHomeViewModel::layoutFollowsTheWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("699") << 699.0 << true;
    QTest::newRow("699.9") << 699.9 << true;
    QTest::newRow("700") << 700.0 << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
}

void TestHomeViewModel::layoutFollowsTheWidth() {
    QFETCH(double, width);
    QFETCH(bool, compact);
    HomeRig rig;
    rig.model->setViewWidth(width);
    QCOMPARE(rig.model->compact(), compact);
}

void TestHomeViewModel::narrowedWindowLeavesSettingsAfterOneTurn() {
    HomeRig rig;
    rig.model->setViewWidth(900);
    rig.model->selectHomeTab(int(HomeTab::settings));
    QCOMPARE(rig.tabs->state(), HomeTab::settings);
    rig.scans.clear();

    rig.model->setViewWidth(650);
    // Still settings in this frame; show after the next turn of the loop.
    QCOMPARE(rig.model->currentTab(), int(HomeTab::settings));
    QTRY_COMPARE(rig.model->currentTab(), int(HomeTab::show));
    QCOMPARE(rig.tabs->state(), HomeTab::show);
    QCOMPARE(rig.scans, QList<bool>{true});

    // Widened again before the turn: the tab stays.
    rig.model->setViewWidth(900);
    rig.model->selectHomeTab(int(HomeTab::about));
    rig.model->setViewWidth(650);
    rig.model->setViewWidth(900);
    QTest::qWait(20);
    QCOMPARE(rig.model->currentTab(), int(HomeTab::about));
}

void TestHomeViewModel::serverEntryOnlyAfterStartWhileNoServerRuns() {
    HomeRig rig;
    QVERIFY(!rig.model->showServerEntry());  // not started, no server
    rig.model->setStarted(true);
    QVERIFY(rig.model->showServerEntry());
    rig.model->setServerRunning(true);
    QVERIFY(!rig.model->showServerEntry());
    rig.model->setServerRunning(false);
    QVERIFY(rig.model->showServerEntry());
}

void TestHomeViewModel::floatingButton_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("selectionMode");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("zooms");
    QTest::newRow("show") << int(HomeTab::show) << false << 0 << u"quickOptions"_qs << QList<int>{};
    QTest::newRow("show, selecting")
        << int(HomeTab::show) << true << 0 << u"quickOptions"_qs << QList<int>{};
    QTest::newRow("recent at 0") << int(HomeTab::recent) << false << 0 << u"zoomIn"_qs
                                 << QList<int>{1};
    QTest::newRow("recent at 1") << int(HomeTab::recent) << false << 1 << u"zoomOut"_qs
                                 << QList<int>{0};
    QTest::newRow("recent at 3") << int(HomeTab::recent) << false << 3 << u"zoomOut"_qs
                                 << QList<int>{0};
    QTest::newRow("recent, selecting")
        << int(HomeTab::recent) << true << 0 << QString() << QList<int>{};
    QTest::newRow("devices") << int(HomeTab::devices) << false << 0 << u"addDevice"_qs
                             << QList<int>{};
    QTest::newRow("settings") << int(HomeTab::settings) << false << 0 << QString() << QList<int>{};
    QTest::newRow("about") << int(HomeTab::about) << false << 1 << QString() << QList<int>{};
}

void TestHomeViewModel::floatingButton() {
    QFETCH(int, tab);
    QFETCH(bool, selectionMode);
    QFETCH(int, zoom);
    QFETCH(QString, action);
    QFETCH(QList<int>, zooms);
    HomeRig rig;
    rig.model->selectHomeTab(tab);
    rig.model->setRecentSelectionMode(selectionMode);
    rig.model->setRecentZoomValue(zoom);
    QCOMPARE(rig.model->fabAction(), action);
    const QString opened = rig.model->triggerFab();
    const bool pageOpensDialog =
        action == QLatin1String("quickOptions") || action == QLatin1String("addDevice");
    QCOMPARE(opened, pageOpensDialog ? action : QString());
    QCOMPARE(rig.zooms, zooms);
}

void TestHomeViewModel::selectingTabs() {
    HomeRig rig;
    QSignalSpy tabChanges(rig.tabs.get(), &HomeTabNotifier::changed);
    rig.model->selectHomeTab(5);
    rig.model->selectHomeTab(-1);
    QCOMPARE(rig.model->currentTab(), int(HomeTab::show));
    QCOMPARE(tabChanges.count(), 0);
    QVERIFY(rig.scans.isEmpty());

    rig.model->selectHomeTab(int(HomeTab::show));
    rig.model->selectHomeTab(int(HomeTab::show));
    QCOMPARE(rig.scans, (QList<bool>{true, true}));  // again on each choice

    rig.model->selectHomeTab(int(HomeTab::recent));
    QVERIFY(rig.tabs->isRecentTabSelected());
    QCOMPARE(rig.model->bottomBarIndex(), 1);
    rig.model->selectHomeTab(int(HomeTab::settings));
    QCOMPARE(rig.model->bottomBarIndex(), 0);
    QCOMPARE(rig.scans.size(), 2);
}

void TestHomeViewModel::drawerRoutesLeaveTheTabUnchanged() {
    HomeRig rig;
    rig.model->setViewWidth(500);
    rig.model->selectHomeTab(int(HomeTab::devices));
    QCOMPARE(rig.model->openHomeDestination(int(HomeTab::settings), true), u"settings"_qs);
    QCOMPARE(rig.model->openHomeDestination(int(HomeTab::about), true), u"about"_qs);
    QCOMPARE(rig.model->currentTab(), int(HomeTab::devices));
    QCOMPARE(rig.model->openHomeDestination(int(HomeTab::recent), true), QString());
    QCOMPARE(rig.model->currentTab(), int(HomeTab::recent));

    // The panel moves between all five.
    rig.model->setViewWidth(800);
    QCOMPARE(rig.model->openHomeDestination(int(HomeTab::settings), false), QString());
    QCOMPARE(rig.model->currentTab(), int(HomeTab::settings));

    // The server entry asks first.
    rig.screens->confirmAnswer = false;
    rig.model->openHomeDestination(5, false);
    QTRY_COMPARE(rig.screens->dialogs.size(), 1);
    QCOMPARE(rig.restarts, 0);
}

void TestHomeViewModel::serverRestart_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<QStringList>("infos");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<bool>>("scans");
    QTest::newRow("cancelled") << false << QString() << 0 << QStringList() << QStringList()
                               << QList<bool>{};
    QTest::newRow("restarted") << true << QString() << 1 << QStringList{u"Server restarted"_qs}
                               << QStringList() << QList<bool>{false};
    QTest::newRow("failed") << true << u"Port 53317 is already in use"_qs << 1 << QStringList()
                            << QStringList{u"Port 53317 is already in use"_qs} << QList<bool>{};
}

void TestHomeViewModel::serverRestart() {
    QFETCH(bool, confirm);
    QFETCH(QString, error);
    QFETCH(int, restarts);
    QFETCH(QStringList, infos);
    QFETCH(QStringList, errors);
    QFETCH(QList<bool>, scans);
    HomeRig rig;
    rig.model->setServerRunning(true);  // a running server is restarted too
    rig.screens->confirmAnswer = confirm;
    rig.restartError = error;
    QCoro::waitFor(rig.model->confirmAndStartServerTask());
    QCOMPARE(
        rig.screens->dialogs,
        QStringList{
            u"Server Error|Other devices cannot connect. Select \"Restart Server\" to fix this."_qs});
    QCOMPARE(rig.restarts, restarts);
    QCOMPARE(rig.screens->infos, infos);
    QCOMPARE(rig.screens->errors, errors);
    QCOMPARE(rig.scans, scans);
}

QTEST_GUILESS_MAIN(TestHomeViewModel)
#include "tst_home_view_model.moc"
