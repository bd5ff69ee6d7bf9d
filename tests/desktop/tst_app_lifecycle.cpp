// Quitting, closing the window and the tray entry on fakes of the window,
// the tray, the shows and the screens.

#include <QtTest>

#include "app/base/async_completion.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/window_geometry.h"
#include "app/desktop/window_watcher.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/persistence_service.h"
#include "tests/desktop/desktop_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/scripted_screens.h"
#include "tests/support/test_helpers.h"

using namespace vf;

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

enum class Show { none, outgoing, incoming, local };

// The lifecycle on fakes; the announcement and the exit are recorded.
struct Rig {
    AppContainer container;
    test::FakeWindowManager window;
    test::FakeTray tray;
    test::FakeDisplays displays;
    test::MemoryStore* store = nullptr;
    std::unique_ptr<PersistenceService> persistence;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<test::FakeShows> shows = std::make_shared<test::FakeShows>();
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    std::unique_ptr<WindowWatcher> watcher;
    std::unique_ptr<AppLifecycle> lifecycle;
    bool closeToTray = true;
    int announcements = 0;
    int scans = 0;
    QList<int> exits;
    std::shared_ptr<AsyncCompletion> holdAnnouncement;
    QStringList order;  // announcements among the show ends

    Rig() {
        auto memory = std::make_unique<test::MemoryStore>();
        store = memory.get();
        persistence = std::make_unique<PersistenceService>(std::move(memory), test::noLocale());
        displays.displays = {test::fullHdWithPanel()};
        window.visible = true;
        window.active = true;
        window.windowPosition = QPoint(200, 100);
        window.windowSize = QSize(820, 680);
        watcher = std::make_unique<WindowWatcher>(window, clock);
        watcher->setGeometryStore(std::make_shared<WindowGeometryStore>(*persistence, displays));
        lifecycle = std::make_unique<AppLifecycle>(window, *watcher, tray, shows, clock);
        DesktopHooks hooks;
        hooks.closeToTray = [this] { return closeToTray; };
        hooks.announceExit = [this]() -> QCoro::Task<> {
            ++announcements;
            shows->ended << QStringLiteral("announceExit");
            if (holdAnnouncement) {
                co_await holdAnnouncement->waitIgnoringFailure();
            }
        };
        hooks.startForcedQuickScan = [this] { ++scans; };
        hooks.screens = [this] { return std::static_pointer_cast<AppScreens>(screens); };
        hooks.exitProcess = [this](int code) { exits << code; };
        lifecycle->setHooks(std::move(hooks));
    }

    void run(Show show) {
        shows->shows = RunningShows{};
        shows->shows.outgoing = show == Show::outgoing;
        shows->shows.incoming = show == Show::incoming;
        shows->shows.local = show == Show::local;
        shows->shows.outgoingDisplayAlias = QStringLiteral("Living room TV");
    }

    // Runs the task; the fake clock moves on in 50 ms steps while it waits.
    void runWithClock(QCoro::Task<> task) {
        bool done = false;
        auto runner = [&]() -> QCoro::Task<> {
            co_await task;
            done = true;
        };
        auto running = runner();
        for (int step = 0; step < 200 && !done; ++step) {
            QCoreApplication::processEvents();
            if (!done) {
                clock->advance(50);
            }
        }
        QVERIFY2(done, "the task did not end");
    }
};

}  // namespace

class TestAppLifecycle : public QObject {
    Q_OBJECT
  private slots:
    void close_data();
    void close();
    void closeWhileClosingIsIgnored();
    void closeWithoutNotificationAreaMinimises();
    void quitRunsOnce();
    void quitWithHungAnnouncementEndsWithin400ms();
    void quitTriesEveryShowEnd();
    void quitWhoseOutgoingEndFailsKeepsRunning();
    void destroyFailureEndsTheProcess();
    void terminationTriesEveryStepInOrder();
    void trayClick_data();
    void trayClick();
    void trayMenu();
    void activationsShareOneRun();
    void trayLabelsFollowTheLanguage();
    void trayFailureIsLogged();
};

void TestAppLifecycle::close_data() {
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<int>("show");
    QTest::addColumn<std::optional<bool>>("answer");  // the confirmation
    QTest::addColumn<bool>("outgoingEnds");
    QTest::addColumn<bool>("windowStays");  // visible and not destroyed
    QTest::addColumn<bool>("destroyed");
    QTest::addColumn<QStringList>("ended");
    QTest::addColumn<int>("snackBars");

    const std::optional<bool> ok = true;
    QTest::newRow("to the tray, no show")
        << true << int(Show::none) << ok << true << false << false << QStringList{} << 0;
    QTest::newRow("quit, no show")
        << false << int(Show::none) << ok << true << false << true
        << QStringList{QStringLiteral("outgoingSession:noscan"),
                       QStringLiteral("incomingSession:noscan"), QStringLiteral("localShow"),
                       QStringLiteral("announceExit")}
        << 0;
    QTest::newRow("to the tray, incoming show, OK")
        << true << int(Show::incoming) << ok << true << false << false
        << QStringList{QStringLiteral("outgoingSession:scan"),
                       QStringLiteral("incomingSession:scan"), QStringLiteral("localShow")}
        << 0;
    QTest::newRow("to the tray, local show, Cancel")
        << true << int(Show::local) << std::optional<bool>(false) << true << true << false
        << QStringList{} << 0;
    QTest::newRow("quit, incoming show, dismissed")
        << false << int(Show::incoming) << std::optional<bool>() << true << true << false
        << QStringList{} << 0;
    QTest::newRow("quit, outgoing show, OK, the display answers")
        << false << int(Show::outgoing) << ok << true << false << true
        << QStringList{QStringLiteral("outgoingShow"), QStringLiteral("outgoingSession:noscan"),
                       QStringLiteral("incomingSession:noscan"), QStringLiteral("localShow"),
                       QStringLiteral("announceExit")}
        << 0;
    QTest::newRow("quit, outgoing show, OK, the display does not answer")
        << false << int(Show::outgoing) << ok << false << true << false
        << QStringList{QStringLiteral("outgoingShow")} << 1;
    QTest::newRow("to the tray, outgoing show, the display does not answer")
        << true << int(Show::outgoing) << ok << false << true << false
        << QStringList{QStringLiteral("outgoingShow")} << 1;
}

void TestAppLifecycle::close() {
    QFETCH(bool, toTray);
    QFETCH(int, show);
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, outgoingEnds);
    QFETCH(bool, windowStays);
    QFETCH(bool, destroyed);
    QFETCH(QStringList, ended);
    QFETCH(int, snackBars);

    Rig rig;
    rig.closeToTray = toTray;
    rig.run(static_cast<Show>(show));
    rig.shows->outgoingEnds = outgoingEnds;
    rig.screens->questionAnswer = answer;

    rig.runWithClock(rig.lifecycle->onWindowClose());

    QCOMPARE(rig.screens->dialogs.size(), show != int(Show::none) ? 1 : 0);
    if (show != int(Show::none)) {
        QCOMPARE(rig.screens->dialogs.first(),
                 QStringLiteral("End show?|The active slideshow will end before Vistafold "
                                "closes."));
    }
    QCOMPARE(rig.window.visible && !rig.window.destroyed, windowStays);
    QCOMPARE(rig.window.destroyed, destroyed);
    QCOMPARE(rig.shows->ended, ended);
    QCOMPARE(rig.screens->errors.size(), snackBars);
    if (snackBars) {
        QCOMPARE(rig.screens->errors.first(),
                 QStringLiteral("Could not confirm that the slideshow closed on Living room TV. "
                                "Check the connection and try again."));
    }
    // Only quitting leaves the closing flag set.
    QCOMPARE(rig.watcher->closing(), destroyed);
    QCOMPARE(rig.lifecycle->quitting(), destroyed);
    // The geometry was saved when the window went.
    const bool windowWent = !windowStays;
    QCOMPARE(rig.store->writtenKeys().contains(QStringLiteral("window_dimensions")), windowWent);
    if (!windowStays && !destroyed) {
        QVERIFY(!rig.window.visible);
        QCOMPARE(rig.tray.removals, 0);
    }
    if (destroyed) {
        QVERIFY(!rig.window.prevent);
        QVERIFY(rig.exits.isEmpty());  // the host ends with its window
    }
}

void TestAppLifecycle::closeWhileClosingIsIgnored() {
    Rig rig;
    rig.run(Show::outgoing);
    // The display is slow to confirm the end while a second request comes.
    rig.shows->holdOutgoingEnd = AsyncCompletion::create();
    auto first = rig.lifecycle->onWindowClose();
    QVERIFY(rig.watcher->closing());
    rig.runWithClock(rig.lifecycle->onWindowClose());
    QCOMPARE(rig.screens->dialogs.size(), 1);
    QCOMPARE(rig.shows->ended, QStringList{QStringLiteral("outgoingShow")});
    rig.shows->holdOutgoingEnd->finish();
    rig.runWithClock(std::move(first));
    QVERIFY(!rig.window.visible);
    QVERIFY(!rig.watcher->closing());
    // A move while closing schedules nothing.
    rig.watcher->setClosing(true);
    rig.watcher->windowMoved();
    QVERIFY(!rig.watcher->geometrySavePending());
}

void TestAppLifecycle::closeWithoutNotificationAreaMinimises() {
    Rig rig;
    rig.tray.host = false;
    rig.runWithClock(rig.lifecycle->onWindowClose());
    QVERIFY(!rig.window.calls.contains(QStringLiteral("hide")));
    QVERIFY(rig.window.minimized);
    QVERIFY(!rig.watcher->closing());

    // A window that cannot be hidden is minimised too, with the warning.
    Rig failing;
    failing.window.failing = {QStringLiteral("hide")};
    test::LogCapture log;
    failing.runWithClock(failing.lifecycle->onWindowClose());
    QVERIFY(log.contains(QStringLiteral("Failed to hide window while closing")));
    QVERIFY(failing.window.minimized);
}

void TestAppLifecycle::quitRunsOnce() {
    Rig rig;
    auto first = rig.lifecycle->quitApp();
    auto second = rig.lifecycle->quitApp();
    rig.runWithClock(std::move(second));
    rig.runWithClock(std::move(first));
    QCOMPARE(rig.announcements, 1);
    QCOMPARE(rig.window.calls.count(QStringLiteral("destroy")), 1);
    QCOMPARE(rig.tray.removals, 1);
    QVERIFY(!rig.tray.installed());
}

void TestAppLifecycle::quitWithHungAnnouncementEndsWithin400ms() {
    Rig rig;
    rig.holdAnnouncement = AsyncCompletion::create();
    test::LogCapture log;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        co_await rig.lifecycle->quitApp();
        done = true;
    };
    auto running = runner();
    QCOMPARE(rig.announcements, 1);
    QVERIFY(!rig.tray.installed());  // removed beside the announcement
    rig.clock->advance(399);
    QVERIFY(!done);
    QVERIFY(!rig.window.destroyed);
    rig.clock->advance(1);
    QTRY_VERIFY(done);
    QVERIFY(rig.window.destroyed);
    QVERIFY(log.contains(QStringLiteral("Exit cleanup did not complete")));
    rig.holdAnnouncement->finish();
}

void TestAppLifecycle::quitTriesEveryShowEnd() {
    Rig rig;
    rig.shows->failing = {QStringLiteral("outgoingSession"), QStringLiteral("localShow")};
    test::LogCapture log;
    rig.runWithClock(rig.lifecycle->quitApp());
    QCOMPARE(rig.shows->ended,
             (QStringList{QStringLiteral("outgoingSession:noscan"),
                          QStringLiteral("incomingSession:noscan"), QStringLiteral("localShow"),
                          QStringLiteral("announceExit")}));
    int warnings = 0;
    for (const QString& line : log.lines()) {
        warnings += line.contains(QStringLiteral("Failed to clean up gallery state while exiting"));
    }
    QCOMPARE(warnings, 2);
    QVERIFY(rig.window.destroyed);
}

void TestAppLifecycle::quitWhoseOutgoingEndFailsKeepsRunning() {
    Rig rig;
    rig.run(Show::outgoing);
    rig.shows->outgoingEnds = false;
    rig.window.visible = false;  // quit from the tray with the window hidden
    rig.watcher->setClosing(true);
    rig.runWithClock(rig.lifecycle->quitApp());
    QVERIFY(!rig.lifecycle->quitting());
    QVERIFY(!rig.watcher->closing());
    QVERIFY(rig.window.visible);  // brought forward to show the failure
    QCOMPARE(rig.screens->errors.size(), 1);
    QCOMPARE(rig.announcements, 0);
    QVERIFY(!rig.window.destroyed);

    // The next quit runs again, and now the display answers.
    rig.shows->outgoingEnds = true;
    rig.runWithClock(rig.lifecycle->quitApp());
    QVERIFY(rig.window.destroyed);
}

void TestAppLifecycle::destroyFailureEndsTheProcess() {
    Rig rig;
    rig.window.failing = {QStringLiteral("destroy")};
    test::LogCapture log;
    rig.runWithClock(rig.lifecycle->quitApp());
    QVERIFY(log.contains(QStringLiteral("Failed to destroy window while exiting")));
    QCOMPARE(rig.exits, QList<int>{0});
}

void TestAppLifecycle::terminationTriesEveryStepInOrder() {
    Rig rig;
    rig.run(Show::incoming);
    rig.shows->failing = {QStringLiteral("outgoingSession")};
    test::LogCapture log;
    rig.runWithClock(rig.lifecycle->endForTermination());
    QCOMPARE(rig.shows->ended,
             (QStringList{QStringLiteral("outgoingSession:noscan"),
                          QStringLiteral("incomingSession:noscan"), QStringLiteral("localShow"),
                          QStringLiteral("announceExit")}));
    QVERIFY(log.contains(QStringLiteral("outgoingSession failed")));
}

void TestAppLifecycle::trayClick_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("active");
    QTest::addColumn<qint64>("focusLostMsAgo");  // -1: not lost
    QTest::addColumn<bool>("hides");

    QTest::newRow("active window: hidden") << true << false << true << qint64(-1) << true;
    QTest::newRow("focus taken by the click: hidden")
        << true << false << false << qint64(100) << true;
    QTest::newRow("focus lost long ago: forward")
        << true << false << false << qint64(5000) << false;
    QTest::newRow("hidden window: forward") << false << false << false << qint64(-1) << false;
    QTest::newRow("minimised window: forward") << true << true << false << qint64(-1) << false;
}

void TestAppLifecycle::trayClick() {
    QFETCH(bool, visible);
    QFETCH(bool, minimized);
    QFETCH(bool, active);
    QFETCH(qint64, focusLostMsAgo);
    QFETCH(bool, hides);

    Rig rig;
    rig.window.visible = visible;
    rig.window.minimized = minimized;
    rig.window.active = active;
    rig.clock->advance(10000);
    if (focusLostMsAgo >= 0) {
        QWindow window;
        window.installEventFilter(rig.watcher.get());
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&window, &out);
        rig.clock->advance(focusLostMsAgo);
    }
    rig.window.calls.clear();
    rig.tray.click();
    if (hides) {
        QCOMPARE(rig.window.calls, QStringList{QStringLiteral("hide")});
        QCOMPARE(rig.scans, 0);
    } else {
        QVERIFY(rig.window.visible && !rig.window.minimized);
        QVERIFY(rig.window.calls.contains(QStringLiteral("show")));
        QVERIFY(rig.window.calls.contains(QStringLiteral("focus")));
        QCOMPARE(rig.window.calls.contains(QStringLiteral("restore")), minimized);
        QCOMPARE(rig.scans, 1);
    }
}

void TestAppLifecycle::trayMenu() {
    Rig rig;
    rig.window.visible = false;
    emit rig.tray.menuItemChosen(QStringLiteral("elsewhere"));
    QCoreApplication::processEvents();
    QVERIFY(rig.window.calls.isEmpty());
    emit rig.tray.menuItemChosen(kTrayOpenKey);
    QTRY_VERIFY(rig.window.visible);
    QCOMPARE(rig.scans, 1);
    emit rig.tray.rightClicked();
    QCOMPARE(rig.tray.menuPopUps, 1);
    QVERIFY(!rig.window.destroyed);
    emit rig.tray.menuItemChosen(kTrayCloseKey);
    for (int i = 0; i < 20 && !rig.window.destroyed; ++i) {
        QCoreApplication::processEvents();
        rig.clock->advance(50);
    }
    QVERIFY(rig.window.destroyed);
}

void TestAppLifecycle::activationsShareOneRun() {
    Rig rig;
    rig.window.visible = false;
    rig.window.active = false;
    rig.window.calls.clear();
    // The on-top question is slow to answer: both callers wait for one run.
    auto answer = AsyncCompletion::create();
    bool onTop = false;
    int questions = 0;
    DesktopHooks hooks;
    hooks.windowIsOnTop = [&]() -> QCoro::Task<bool> {
        ++questions;
        co_await answer->waitIgnoringFailure();
        co_return onTop;
    };
    rig.lifecycle->setHooks(hooks);
    bool firstDone = false, secondDone = false;
    // Named: a coroutine lambda's captures live in the lambda object.
    auto firstCaller = [&]() -> QCoro::Task<> {
        co_await rig.lifecycle->activateAppWindowOnce();
        firstDone = true;
    };
    auto secondCaller = [&]() -> QCoro::Task<> {
        co_await rig.lifecycle->activateAppWindowOnce();
        secondDone = true;
    };
    auto first = firstCaller();
    auto second = secondCaller();
    QCOMPARE(questions, 1);
    QVERIFY(!firstDone && !secondDone);
    answer->finish();
    QVERIFY(firstDone && secondDone);
    QCOMPARE(rig.window.calls.count(QStringLiteral("show")), 1);
    QCOMPARE(rig.scans, 0);
    // A later call is a run of its own; on top, nothing happens.
    onTop = true;
    test::runTask(rig.lifecycle->activateAppWindowOnce());
    QCOMPARE(questions, 2);
    QCOMPARE(rig.window.calls.count(QStringLiteral("show")), 1);
}

void TestAppLifecycle::trayLabelsFollowTheLanguage() {
    replaceLocaleSettings(std::make_unique<LocaleSettings>());
    {
        Rig rig;
        rig.lifecycle->initTray();
        QCOMPARE(rig.tray.iconPath, QStringLiteral(":/img/menubar-36.png"));
        QCOMPARE(rig.tray.menu,
                 (QList<TrayMenuItem>{{QStringLiteral("open"), QStringLiteral("Show Vistafold")},
                                      {QStringLiteral("close"), QStringLiteral("Quit")}}));
        test::runTask(localeSettings().switchLocale(AppLocale::de));
        QCOMPARE(rig.tray.installs, 2);
        QCOMPARE(rig.tray.menu, (QList<TrayMenuItem>{
                                    {QStringLiteral("open"), QStringLiteral("Vistafold anzeigen")},
                                    {QStringLiteral("close"), QStringLiteral("Beenden")}}));
        QCOMPARE(rig.tray.tooltip, QStringLiteral("Vistafold"));
    }
    replaceLocaleSettings(nullptr);
}

void TestAppLifecycle::trayFailureIsLogged() {
    Rig rig;
    rig.tray.failInstall = true;
    test::LogCapture log;
    rig.lifecycle->initTray();
    QVERIFY(log.contains(QStringLiteral("Failed to init tray")));
    QVERIFY(!rig.tray.installed());
}

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
