// Termination by a signal: the handler of "terminate_app" runs once, and
// the process is let go whatever the handler did; before any handler it is
// let go at once, in both cases once what the handler left to the event
// loop has run. Sleep and wake with logind run in tst_netns_desktop.

#include <QtTest>
#include <csignal>

#include "app/base/async_completion.h"
#include "app/desktop/sleep_notifier.h"
#include "tests/support/test_helpers.h"

using namespace vf;

class TestSleepNotifier : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void terminationEndsTheProcessEvenWhenTheHandlerFails();
    void terminationBeforeAnyHandler();
    void terminationEndsAfterWhatItsStepsLeftToTheLoop();
};

void TestSleepNotifier::initTestCase() {
    // No system bus of the machine: only the signals are watched.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vf-test-bus");
}

void TestSleepNotifier::terminationEndsTheProcessEvenWhenTheHandlerFails() {
    SleepNotifier notifier;
    QStringList events;
    int terminations = 0;
    notifier.setHandler([&events](QString event) -> QCoro::Task<> {
        events << event;
        throw std::runtime_error("a step failed");
        co_return;
    });
    notifier.setTerminate([&terminations] { ++terminations; });
    test::LogCapture log;
    notifier.start();
    QVERIFY(log.contains(QStringLiteral("No logind on the system bus")));
    QVERIFY(!notifier.holdsInhibitor());

    ::raise(SIGTERM);
    QTRY_COMPARE(terminations, 1);
    QCOMPARE(events, QStringList{QStringLiteral("terminate_app")});
    QVERIFY(log.contains(QStringLiteral("Handling the termination failed")));
    // A second signal while ending changes nothing.
    ::raise(SIGINT);
    QTest::qWait(50);
    QCOMPARE(terminations, 1);
    QCOMPARE(events.size(), 1);
}

void TestSleepNotifier::terminationBeforeAnyHandler() {
    SleepNotifier notifier;
    int terminations = 0;
    notifier.setTerminate([&terminations] { ++terminations; });
    notifier.start();
    ::raise(SIGHUP);
    QTRY_COMPARE(terminations, 1);
}

void TestSleepNotifier::terminationEndsAfterWhatItsStepsLeftToTheLoop() {
    // The handler's last step leaves a waiter to go on from the event loop,
    // as a request cancelled at the end of its notice does.
    const std::shared_ptr<AsyncCompletion> step = AsyncCompletion::create();
    bool resumed = false;
    auto waiting = [](std::shared_ptr<AsyncCompletion> done, bool* out) -> QCoro::Task<> {
        co_await done->waitIgnoringFailure(AsyncCompletion::Resume::FromEventLoop);
        *out = true;
    }(step, &resumed);
    SleepNotifier notifier;
    notifier.setHandler([step](QString) -> QCoro::Task<> {
        step->finish();
        co_return;
    });
    int terminations = 0;
    bool resumedFirst = false;
    notifier.setTerminate([&] {
        ++terminations;
        resumedFirst = resumed;
    });
    notifier.start();
    ::raise(SIGTERM);
    QTRY_COMPARE(terminations, 1);
    QVERIFY(resumedFirst);
    QVERIFY(waiting.isReady());
}

QTEST_GUILESS_MAIN(TestSleepNotifier)
#include "tst_sleep_notifier.moc"
