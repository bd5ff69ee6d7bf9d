/*
 * Checks timers and delays on the real SystemClock and on the FakeClock that replaces it in tests.
 * The first test runs in real time and replaces and drops a timer from within its own callback,
 * the second pins the order in which the fake clock fires, and the last ends pending delays
 * through closeDelays. A started timer belongs to the caller, and resetting the pointer cancels
 * it.
 */
#include <QTest>
#include <memory>

#include "app/base/clock.h"
#include "app/base/delays_at_quit.h"
#include "tests/support/fake_clock.h"

using namespace vf;

class TestClock : public QObject {
    Q_OBJECT
  private slots:
    void systemTimersRestartAndDieInTheirOwnTick();
    void fakeFiresDueTimersInOrder();
    // Last: closing the delays lasts for the rest of the process.
    void waitingDelaysEndAtQuit();
};

void TestClock::systemTimersRestartAndDieInTheirOwnTick() {
    SystemClock clock;
    const qint64 start = clock.monotonicMs();
    std::unique_ptr<Timer> timer;
    int ticks = 0;
    // Ticks 1 and 2 come from this timer. At 2 the assignment destroys it while its callback is
    // still running, so the clock must cope with that; tick 3 comes from the replacement, which
    // resets itself and leaves timer null.
    timer = clock.schedule(5, true, Qt::CoarseTimer, [&] {
        ++ticks;
        if (ticks == 2) {
            // Restarted from its own tick, as the show's advance does.
            timer = clock.startTimer(5, true, [&] {
                ++ticks;
                timer.reset();
            });
        }
    });
    QTRY_VERIFY(!timer);
    QCOMPARE(ticks, 3);
    QVERIFY(clock.monotonicMs() >= start);

    bool fired = false;
    auto once = clock.callAfter(1, [&] { fired = true; });
    QTRY_VERIFY(fired);
    // Would set fired back to false if it still ran, so the 20 ms wait tells whether the reset
    // cancelled it.
    once = clock.callAfter(1, [&] { fired = false; });
    once.reset();  // cancelled
    QTest::qWait(20);
    QVERIFY(fired);

    bool delayed = false;
    [](Clock& c, bool* done) -> QCoro::Task<> {
        co_await delayMilliseconds(c, 1);
        *done = true;
    }(clock, &delayed);
    QVERIFY(!delayed);
    QTRY_VERIFY(delayed);
}

void TestClock::fakeFiresDueTimersInOrder() {
    test::FakeClock clock;
    QList<QString> fired;
    auto periodic = clock.startTimer(10, true, [&] { fired.append(QStringLiteral("p")); });
    std::unique_ptr<Timer> second;
    auto first = clock.callAfter(10, [&] {
        fired.append(QStringLiteral("a"));
        // Started while time moves: due inside this advance, so it fires.
        second = clock.callAfter(5, [&] { fired.append(QStringLiteral("b")); });
    });
    auto cancelled = clock.callAfter(12, [&] { fired.append(QStringLiteral("x")); });
    cancelled.reset();
    // Over these 20 ms: p and a at 10, b at 10 + 5 = 15, p again at 20; x was due at 12 but is
    // cancelled.
    clock.advance(20);
    // Same due time: in the order started; the periodic one again after.
    QCOMPARE(fired, (QList<QString>{QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("p")}));
    QCOMPARE(clock.elapsedMs(), 20);
    QCOMPARE(clock.monotonicMs(), 20);
    QCOMPARE(clock.pendingTimers(), 1);
    QCOMPARE(clock.pendingDelays(), QList<int>{10});
    // Lists the timers as they were started, the cancelled 12 included; the periodic timer's
    // repeat adds nothing.
    QCOMPARE(clock.requestedDelays(), (QList<int>{10, 10, 12, 5}));
}

namespace {

// ended is set however the delay finished; closed is set in addition when it threw.
struct DelayWaiter {
    bool ended = false;
    bool closed = false;
};

QCoro::Task<> waitFor(Clock& clock, qint64 ms, DelayWaiter* waiter) {
    try {
        co_await delayMilliseconds(clock, ms);
    } catch (const std::runtime_error&) {
        waiter->closed = true;
    }
    waiter->ended = true;
}

}  // namespace

void TestClock::waitingDelaysEndAtQuit() {
    test::FakeClock clock;
    DelayWaiter due, first, last;
    auto a = waitFor(clock, 10, &due);
    // A minute lies far beyond the 10 ms advanced, so closeDelays is what ends this wait and the
    // next.
    auto b = waitFor(clock, 60'000, &first);
    auto c = waitFor(clock, 60'000, &last);
    clock.advance(10);
    QVERIFY(due.ended && !due.closed);
    QVERIFY(!first.ended && !last.ended);

    closeDelays();
    for (const DelayWaiter* waiter : {&first, &last}) {
        QVERIFY(waiter->ended);
        QVERIFY(waiter->closed);
    }
    // Their timers are gone with them.
    QCOMPARE(clock.pendingTimers(), 0);

    // A delay begun after the quit fails at once.
    DelayWaiter late;
    auto d = waitFor(clock, 10, &late);
    // The clock has not moved since the call, so the failure came from within it.
    QVERIFY(late.ended && late.closed);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
