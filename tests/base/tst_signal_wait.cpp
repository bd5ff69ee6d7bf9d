#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/base/signal_wait.h"
#include "tests/support/gate.h"

using namespace vf;
using namespace std::chrono_literals;
using test::Gate;

namespace {

// One coroutine waiting on a gate: what it saw, how often it went on.
struct Waiter {
    bool finished = false;
    int resumes = 0;
    bool signalled = false;
};

QCoro::Task<> waitOnGate(Gate* gate, std::chrono::milliseconds timeout,
                         std::shared_ptr<Waiter> waiter) {
    const bool signalled = co_await waitForSignal(gate, &Gate::opened, timeout);
    ++waiter->resumes;
    waiter->signalled = signalled;
    waiter->finished = true;
}

}  // namespace

class TestSignalWait : public QObject {
    Q_OBJECT
  private slots:
    void signalFiredSeveralTimesResumesOnce();
    void signalsAfterTheWaiterEndedReachNothing();
    void timeOut();
    void destroyedSenderEndsTheWait();
    void firstOfSeveralSignalsEndsTheWait();
};

void TestSignalWait::signalFiredSeveralTimesResumesOnce() {
    Gate gate;
    auto waiter = std::make_shared<Waiter>();
    waitOnGate(&gate, 5000ms, waiter);
    for (int i = 0; i < 5; ++i) {
        gate.open();
    }
    // Resumed from the event loop, never inside the emission.
    QVERIFY(!waiter->finished);
    QTRY_VERIFY_WITH_TIMEOUT(waiter->finished, 1000);
    QVERIFY(waiter->signalled);
    // The time-out that was running changes nothing afterwards either.
    QTest::qWait(50);
    QCOMPARE(waiter->resumes, 1);
}

void TestSignalWait::signalsAfterTheWaiterEndedReachNothing() {
    // The waiter's coroutine ended (and its frame is gone) while more
    // signals of the wait are still queued and more still come.
    Gate gate;
    auto first = std::make_shared<Waiter>();
    auto second = std::make_shared<Waiter>();
    waitOnGate(&gate, 20ms, first);
    QTRY_VERIFY_WITH_TIMEOUT(first->finished, 1000);
    QVERIFY(!first->signalled);
    waitOnGate(&gate, 5000ms, second);
    gate.open();
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(second->finished, 1000);
    for (int i = 0; i < 3; ++i) {
        gate.open();
    }
    QTest::qWait(20);
    QCOMPARE(first->resumes, 1);
    QCOMPARE(second->resumes, 1);
    QVERIFY(second->signalled);
}

void TestSignalWait::timeOut() {
    Gate gate;
    auto waiter = std::make_shared<Waiter>();
    QElapsedTimer clock;
    clock.start();
    waitOnGate(&gate, 100ms, waiter);
    QTRY_VERIFY_WITH_TIMEOUT(waiter->finished, 2000);
    QVERIFY(clock.elapsed() >= 100);
    QVERIFY(!waiter->signalled);
    gate.open();
    QTest::qWait(20);
    QCOMPARE(waiter->resumes, 1);
    QVERIFY(!waiter->signalled);
}

void TestSignalWait::destroyedSenderEndsTheWait() {
    auto gate = std::make_unique<Gate>();
    auto waiter = std::make_shared<Waiter>();
    waitOnGate(gate.get(), 5000ms, waiter);
    gate->open();  // queued, then the sender goes before it is delivered
    gate.reset();
    QTRY_VERIFY_WITH_TIMEOUT(waiter->finished, 1000);
    QVERIFY(waiter->signalled);

    auto silent = std::make_unique<Gate>();
    auto abandoned = std::make_shared<Waiter>();
    waitOnGate(silent.get(), 5000ms, abandoned);
    silent.reset();
    QTRY_VERIFY_WITH_TIMEOUT(abandoned->finished, 1000);  // long before the time-out
    QVERIFY(!abandoned->signalled);
    QCOMPARE(abandoned->resumes, 1);

    auto none = std::make_shared<Waiter>();
    waitOnGate(nullptr, 5000ms, none);
    QTRY_VERIFY_WITH_TIMEOUT(none->finished, 1000);
    QVERIFY(!none->signalled);
}

void TestSignalWait::firstOfSeveralSignalsEndsTheWait() {
    Gate answer;
    Gate closed;
    bool signalled = false;
    bool finished = false;
    auto wait = [&]() -> QCoro::Task<> {
        SignalWait both(5000ms);
        both.endOn(&answer, &Gate::opened);
        both.endOn(&closed, &Gate::opened);
        signalled = co_await both.ended();
        finished = true;
    };
    wait();
    closed.open();
    answer.open();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 1000);
    QVERIFY(signalled);
    closed.open();
    answer.open();
    QTest::qWait(20);
}

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_signal_wait.moc"
