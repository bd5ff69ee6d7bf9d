#include <QTest>
#include <memory>

#include "app/base/clock.h"
#include "tests/support/fake_clock.h"

using namespace vf;

class TestClock : public QObject {
    Q_OBJECT
  private slots:
    void systemTimersRestartAndDieInTheirOwnTick();
    void fakeFiresDueTimersInOrder();
};

void TestClock::systemTimersRestartAndDieInTheirOwnTick() {
    SystemClock clock;
    const qint64 start = clock.monotonicMs();
    std::unique_ptr<Timer> timer;
    int ticks = 0;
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
    clock.advance(20);
    // Same due time: in the order started; the periodic one again after.
    QCOMPARE(fired, (QList<QString>{QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("p")}));
    QCOMPARE(clock.elapsedMs(), 20);
    QCOMPARE(clock.monotonicMs(), 20);
    QCOMPARE(clock.pendingTimers(), 1);
    QCOMPARE(clock.pendingDelays(), QList<int>{10});
    QCOMPARE(clock.requestedDelays(), (QList<int>{10, 10, 12, 5}));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
