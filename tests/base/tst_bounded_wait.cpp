/*
 * Checks awaitAtMost, which waits for work up to a limit and reports completed, failed or
 * timedOut. The work is a coroutine that waits on a gate, and the gate is ended by the test itself
 * or by a FakeClock timer. The rows share one sequence: end the gate early if asked, start the
 * wait, advance past the limit, run the event loop and compare. The gate is then ended again to
 * show that the result stands.
 */
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/base/bounded_wait.h"
#include "tests/support/fake_clock.h"

using namespace vf;
using Resume = AsyncCompletion::Resume;

Q_DECLARE_METATYPE(BoundedWait)
Q_DECLARE_METATYPE(AsyncCompletion::Resume)

namespace {

// The rows end the work at 40 or 99, inside this limit, or at 150, outside it; the test advances
// to 200, beyond them all.
constexpr qint64 kLimitMs = 100;

QCoro::Task<> workUntil(std::shared_ptr<AsyncCompletion> gate) {
    co_await gate->wait();
}

// The optional stays empty until the wait returns, so a wait that never ended fails the comparison
// instead of passing as some enum value.
QCoro::Task<> recordEnd(QCoro::Task<BoundedWait> waiting,
                        std::shared_ptr<std::optional<BoundedWait>> end) {
    *end = co_await std::move(waiting);
}

void endWork(const std::shared_ptr<AsyncCompletion>& gate, bool fails) {
    // A null exception pointer is the plain, successful end.
    gate->finish(fails ? std::make_exception_ptr(std::runtime_error("refused")) : nullptr);
}

}  // namespace

class TestBoundedWait : public QObject {
    Q_OBJECT
  private slots:
    void endsAsTheWorkOrTheTimeDid_data();
    void endsAsTheWorkOrTheTimeDid();
};

void TestBoundedWait::endsAsTheWorkOrTheTimeDid_data() {
    QTest::addColumn<int>("endsAtMs");  // -1: never; 0: before the wait
    QTest::addColumn<bool>("fails");
    QTest::addColumn<Resume>("resume");
    QTest::addColumn<BoundedWait>("expected");
    // Both ways of resuming must give the same results, so the rows are repeated for each.
    for (const Resume resume : {Resume::InFinish, Resume::FromEventLoop}) {
        const QByteArray how = resume == Resume::InFinish ? " (in finish)" : " (event loop)";
        QTest::newRow("completes in time" + how) << 40 << false << resume << BoundedWait::completed;
        QTest::newRow("fails in time" + how) << 40 << true << resume << BoundedWait::failed;
        QTest::newRow("done before the wait" + how)
            << 0 << false << resume << BoundedWait::completed;
        QTest::newRow("failed before the wait" + how) << 0 << true << resume << BoundedWait::failed;
        // The limit falls due too before the waiter runs again: the work's
        // end still counts.
        QTest::newRow("completes just before the limit" + how)
            << 99 << false << resume << BoundedWait::completed;
        QTest::newRow("completes after the limit" + how)
            << 150 << false << resume << BoundedWait::timedOut;
        QTest::newRow("fails after the limit" + how)
            << 150 << true << resume << BoundedWait::timedOut;
        QTest::newRow("never ends" + how) << -1 << false << resume << BoundedWait::timedOut;
    }
}

void TestBoundedWait::endsAsTheWorkOrTheTimeDid() {
    QFETCH(int, endsAtMs);
    QFETCH(bool, fails);
    QFETCH(Resume, resume);
    QFETCH(BoundedWait, expected);
    test::FakeClock clock;
    const auto gate = AsyncCompletion::create();
    if (endsAtMs == 0) {
        endWork(gate, fails);
    }
    std::unique_ptr<Timer> ending;
    if (endsAtMs > 0) {
        // The timer is kept until the test ends, because destroying it would cancel the callback.
        ending = clock.callAfter(endsAtMs, [gate, fails] { endWork(gate, fails); });
    }
    const auto end = std::make_shared<std::optional<BoundedWait>>();
    recordEnd(awaitAtMost(clock, kLimitMs, workUntil(gate), resume), end);
    // One step covers both ends: in the row at 99 the gate ends, then the limit passes at 100, and
    // a waiter resumed from the event loop runs only after both.
    clock.advance(200);
    QCoreApplication::processEvents();
    QCOMPARE(*end, std::optional<BoundedWait>(expected));
    // Work that ran out goes on by itself; its end changes nothing.
    endWork(gate, fails);
    // For the rows that never end, the finish above was the gate's first and lets the abandoned
    // work run out; for the others it was a repeat.
    QCoreApplication::processEvents();
    QCOMPARE(*end, std::optional<BoundedWait>(expected));
    QCOMPARE(clock.pendingTimers(), 0);
}

QTEST_GUILESS_MAIN(TestBoundedWait)
#include "tst_bounded_wait.moc"
