// The main window released after the event loop: the application has torn
// itself down by then, so nothing that was still queued for it may run.

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "host/host_window.h"

class TestWindowRelease : public QObject {
    Q_OBJECT
  private slots:
    void nothingQueuedRunsAndEverythingGoes();
};

// A timer that came due (a coroutine's delay, say) stays undelivered; the
// window and its items are gone.
void TestWindowRelease::nothingQueuedRunsAndEverythingGoes() {
    QPointer<QQuickWindow> window = new QQuickWindow;
    QPointer<QQuickItem> item = new QQuickItem(window->contentItem());
    window->resize(200, 100);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    bool ran = false;
    QObject receiver;
    QTimer::singleShot(0, &receiver, [&ran] { ran = true; });
    vf::host::releaseWindowAfterLoop(window.data());
    QVERIFY(!ran);
    QVERIFY(!item);
    QVERIFY(!window);
}

QTEST_MAIN(TestWindowRelease)
#include "tst_window_release.moc"
