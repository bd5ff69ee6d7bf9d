/*
 * Checks a pool that runs task coroutines with a bound on how many run at once and streams their
 * values in the order they complete. Bench makes tasks that sleep on a FakeClock, so a test
 * decides through advance when they end, and Reader pulls values with next until the stream
 * closes. Most tests build the factories, start the pool, attach a reader, advance the clock and
 * compare. The coroutines reach Bench and Reader through plain pointers, so both must outlive
 * them.
 */
#include <QTest>
#include <stdexcept>
#include <vector>

#include "app/base/bounded_task_pool.h"
#include "tests/support/fake_clock.h"

using namespace vf;
using vf::test::FakeClock;

namespace {

using Pool = BoundedTaskPool<int>;

// Tasks that each wait their latency on the fake clock, then give their
// value (or fail), and record when they started and how many ran at once.
struct Bench {
    FakeClock clock;
    // Tasks between their start and the end of their delay; back at 0 once all have ended.
    int running = 0;
    int maxRunning = 0;
    QList<int> started;

    Pool::TaskFactory task(int value, qint64 latencyMs, bool fails = false) {
        // The lambda is itself a coroutine, and its captures live in the closure, not in the
        // frame. The factory object therefore has to outlive the task it made.
        return [this, value, latencyMs, fails]() -> QCoro::Task<int> {
            started.append(value);
            ++running;
            maxRunning = std::max(maxRunning, running);
            co_await delayMilliseconds(clock, latencyMs);
            // Comes before the throw, so that a failing task does not stay counted as running.
            --running;
            if (fails) {
                throw std::runtime_error("task failed");
            }
            co_return value;
        };
    }
};

// Reads the whole stream into `values`; `ended` once it closed.
struct Reader {
    QList<int> values;
    bool ended = false;
    // Called after a value is stored; lets a test act on the pool in the middle of reading.
    std::function<void(Reader&, Pool&)> afterEach;

    // Holds the pool by shared pointer, so the pool outlives the suspended read even if the test
    // lets go of it.
    static QCoro::Task<> read(Reader* self, std::shared_ptr<Pool> pool) {
        // The loop tests whether a value is present, not what it is: the value 0, which one test
        // delivers, does not end the reading.
        while (std::optional<int> value = co_await pool->next()) {
            self->values.append(*value);
            if (self->afterEach) {
                self->afterEach(*self, *pool);
            }
        }
        self->ended = true;
    }
};

}  // namespace

class TestBoundedTaskPool : public QObject {
    Q_OBJECT
  private slots:
    void deliversInCompletionOrder();
    void neverRunsMoreThanItsBound();
    void failingTaskIsSkipped();
    void cancellationDropsQueuedAndRunningValues();
    void cancelledBeforeAnyValueClosesWhenWorkersStop();
    void stoppingToListenLetsTheTasksRun();
    void emptyPoolEndsAtOnce();
    void synchronousTasksAreBuffered();
};

void TestBoundedTaskPool::deliversInCompletionOrder() {
    Bench bench;
    std::vector<Pool::TaskFactory> tasks{bench.task(1, 300), bench.task(2, 100), bench.task(3, 200),
                                         bench.task(4, 50)};
    auto pool = Pool::start(3, std::move(tasks));
    Reader reader;
    Reader::read(&reader, pool);
    QCOMPARE(bench.started, (QList<int>{1, 2, 3}));  // in list order, up to the bound
    bench.clock.advance(1000);
    // 2 ends at 100, then 4 starts and ends at 150, 3 at 200, 1 at 300.
    QCOMPARE(reader.values, (QList<int>{2, 4, 3, 1}));
    QVERIFY(reader.ended);
    QVERIFY(pool->isClosed());
}

void TestBoundedTaskPool::neverRunsMoreThanItsBound() {
    Bench bench;
    std::vector<Pool::TaskFactory> tasks;
    for (int i = 0; i < 20; ++i) {
        // Latencies run from 10 to 39 ms and differ from task to task: i = 4 gives 10 + 28 = 38, i
        // = 5 gives 10 + 35 % 30 = 15. Slots thus free up out of list order, which is where a
        // bound could slip.
        tasks.push_back(bench.task(i, 10 + (i * 7) % 30));
    }
    auto pool = Pool::start(4, std::move(tasks));
    Reader reader;
    Reader::read(&reader, pool);
    QCOMPARE(bench.running, 4);
    // Tasks run up to their delay inside start, so 4 of the 20 have left the queue before the
    // clock moves.
    QCOMPARE(pool->queuedCount(), 16);
    bench.clock.advance(1000);
    QCOMPARE(bench.maxRunning, 4);
    QCOMPARE(reader.values.size(), 20);
    QVERIFY(reader.ended);
}

void TestBoundedTaskPool::failingTaskIsSkipped() {
    Bench bench;
    // With a bound of 1 the tasks run one after another: 1 ends at 10, 2 fails at 30, 3 ends at
    // 60. The failure must neither close the stream nor keep the single slot occupied.
    std::vector<Pool::TaskFactory> tasks{bench.task(1, 10), bench.task(2, 20, true),
                                         bench.task(3, 30)};
    auto pool = Pool::start(1, std::move(tasks));
    Reader reader;
    Reader::read(&reader, pool);
    bench.clock.advance(100);
    QCOMPARE(reader.values, (QList<int>{1, 3}));
    QVERIFY(reader.ended);
}

void TestBoundedTaskPool::cancellationDropsQueuedAndRunningValues() {
    Bench bench;
    std::vector<Pool::TaskFactory> tasks;
    for (int i = 1; i <= 10; ++i) {
        tasks.push_back(bench.task(i, i * 10));
    }
    auto pool = Pool::start(3, std::move(tasks));
    Reader reader;
    // Cancels from inside the reading loop, at 10 ms, while tasks 2 and 3 still have 10 and 20 ms
    // to go.
    reader.afterEach = [](Reader&, Pool& p) { p.cancelPool(); };
    Reader::read(&reader, pool);
    bench.clock.advance(1000);
    // The first value came; tasks 2 and 3 were running and complete, their
    // values dropped; nothing queued started afterwards.
    QCOMPARE(reader.values, (QList<int>{1}));
    QCOMPARE(bench.started, (QList<int>{1, 2, 3}));
    QCOMPARE(bench.running, 0);
    QVERIFY(reader.ended);
}

void TestBoundedTaskPool::cancelledBeforeAnyValueClosesWhenWorkersStop() {
    Bench bench;
    // With a bound of 1, task 2 is still queued at the cancellation, so it must never appear in
    // started.
    std::vector<Pool::TaskFactory> tasks{bench.task(1, 100), bench.task(2, 100)};
    auto pool = Pool::start(1, std::move(tasks));
    Reader reader;
    Reader::read(&reader, pool);
    pool->cancelPool();
    QVERIFY(!reader.ended);  // the running task has not ended yet
    bench.clock.advance(100);
    QVERIFY(reader.ended);
    QVERIFY(reader.values.isEmpty());
    QCOMPARE(bench.started, QList<int>{1});
}

void TestBoundedTaskPool::stoppingToListenLetsTheTasksRun() {
    Bench bench;
    std::vector<Pool::TaskFactory> tasks;
    for (int i = 1; i <= 6; ++i) {
        tasks.push_back(bench.task(i, 10));
    }
    auto pool = Pool::start(2, std::move(tasks));
    // No reader is attached, yet finished tasks must still pass their slots on. Six tasks in pairs
    // of 10 ms need 30 ms, well within the 100 advanced.
    pool->stopListening();
    bench.clock.advance(100);
    QCOMPARE(bench.started.size(), 6);
    QVERIFY(pool->isClosed());
}

void TestBoundedTaskPool::emptyPoolEndsAtOnce() {
    auto pool = Pool::start(4, {});
    Reader reader;
    // With no task there is no later completion that could close the stream, so the first next has
    // to report the end by itself.
    Reader::read(&reader, pool);
    QVERIFY(reader.ended);
    QVERIFY(reader.values.isEmpty());
}

void TestBoundedTaskPool::synchronousTasksAreBuffered() {
    std::vector<Pool::TaskFactory> tasks;
    for (int i = 1; i <= 5; ++i) {
        // Never suspends, so it ends inside start; its value has to wait in the pool until next
        // asks for it.
        tasks.push_back([i]() -> QCoro::Task<int> { co_return i; });
    }
    auto pool = Pool::start(2, std::move(tasks));
    QVERIFY(pool->isClosed());  // all ran before anyone listened
    Reader reader;
    Reader::read(&reader, pool);
    QCOMPARE(reader.values, (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(reader.ended);
}

QTEST_GUILESS_MAIN(TestBoundedTaskPool)
#include "tst_bounded_task_pool.moc"
