// The main window as the desktop code drives it, on a real window: bringing
// it forward (the tray, a second start, a show's command) shows, raises and
// restores it, and keeps its full screen or maximised state.

#include <QQuickWindow>
#include <QTest>

#include "app/desktop/window_manager.h"

using namespace vf;

// Puts a real window into each data row's state, optionally hides it, brings it forward through
// QtWindowManager and compares the resulting state flags with the row's.
class TestWindowManager : public QObject {
    Q_OBJECT
  private slots:
    void bringingForwardKeepsTheState_data();
    void bringingForwardKeepsTheState();
};

// Window states travel as int flag sets; in every row `expected` equals `states` without the
// minimised flag.
void TestWindowManager::bringingForwardKeepsTheState_data() {
    QTest::addColumn<int>("states");
    QTest::addColumn<bool>("hiddenFirst");
    QTest::addColumn<int>("expected");
    QTest::newRow("normal") << int(Qt::WindowNoState) << false << int(Qt::WindowNoState);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen) << false << int(Qt::WindowFullScreen);
    QTest::newRow("full screen, hidden")
        << int(Qt::WindowFullScreen) << true << int(Qt::WindowFullScreen);
    QTest::newRow("maximised") << int(Qt::WindowMaximized) << false << int(Qt::WindowMaximized);
    QTest::newRow("minimised") << int(Qt::WindowMinimized) << false << int(Qt::WindowNoState);
    // Two flags at once: a restore that reset the window to WindowNoState would pass the row above
    // but fail here.
    QTest::newRow("minimised full screen")
        << int(Qt::WindowMinimized | Qt::WindowFullScreen) << false << int(Qt::WindowFullScreen);
}

void TestWindowManager::bringingForwardKeepsTheState() {
    QFETCH(int, states);
    QFETCH(bool, hiddenFirst);
    QFETCH(int, expected);
    QQuickWindow window;
    window.resize(820, 680);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setWindowStates(Qt::WindowStates(states));
    QCoreApplication::processEvents();
    QtWindowManager manager(&window);
    if (hiddenFirst) {
        manager.hide();
        QVERIFY(!window.isVisible());
    }
    // Checked before bringing forward, so full screen must be reported even while the window is
    // hidden or also minimised.
    QCOMPARE(manager.isFullScreen(), bool(states & Qt::WindowFullScreen));

    manager.show();
    manager.focus();
    // Delivers pending window events, so the checks below see the settled state.
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
    // Compares the whole flag set, so a leftover minimised flag fails as much as a lost full
    // screen one.
    QCOMPARE(window.windowStates(), Qt::WindowStates(expected));
    QCOMPARE(manager.isFullScreen(), bool(expected & Qt::WindowFullScreen));
    QVERIFY(!manager.isMinimized());
}

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
