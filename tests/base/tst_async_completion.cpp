/*
 * Checks how an AsyncCompletion releases the coroutines waiting on it: in waiting order, one time
 * each, either inside finish or later from the event loop. The tests start waitOn without awaiting
 * it; it runs at once up to its co_await and later writes what it saw into a shared Seen, which
 * the test reads after finish and processEvents. The last two cases are about lifetime: a waiter
 * whose frame is destroyed, and a completion whose outside owner lets go.
 */
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/base/async_completion.h"

using namespace vf;
using Resume = AsyncCompletion::Resume;

namespace {

// What one waiting coroutine saw.
struct Seen {
    int resumes = 0;
    bool failed = false;
};

// Takes its shared pointers by value: callers drop the returned task, so the suspended frame has
// to own what it touches after resuming.
QCoro::Task<> waitOn(std::shared_ptr<AsyncCompletion> done, Resume resume,
                     std::shared_ptr<Seen> seen, std::shared_ptr<QList<int>> order = nullptr,
                     int id = 0) {
    try {
        co_await done->wait(resume);
    } catch (const std::runtime_error&) {
        seen->failed = true;
    }
    // Reached on success and after a caught failure alike, so a second resumption would show as 2.
    ++seen->resumes;
    if (order) {
        order->append(id);
    }
}

}  // namespace

class TestAsyncCompletion : public QObject {
    Q_OBJECT
  private slots:
    void waitersResumeOnceInOrder_data();
    void waitersResumeOnceInOrder();
    void endedCompletionDoesNotSuspend();
    void failureReachesWaitersOnly();
    void destroyedWaiterIsNotResumed();
    void waiterKeepsCompletionAlive();
};

void TestAsyncCompletion::waitersResumeOnceInOrder_data() {
    QTest::addColumn<bool>("fromLoop");
    QTest::newRow("in finish") << false;
    QTest::newRow("from the event loop") << true;
}

void TestAsyncCompletion::waitersResumeOnceInOrder() {
    QFETCH(bool, fromLoop);
    const Resume resume = fromLoop ? Resume::FromEventLoop : Resume::InFinish;
    auto done = AsyncCompletion::create();
    auto order = std::make_shared<QList<int>>();
    auto first = std::make_shared<Seen>();
    auto second = std::make_shared<Seen>();
    waitOn(done, resume, first, order, 1);
    waitOn(done, resume, second, order, 2);
    QCOMPARE(first->resumes, 0);

    // Repeated ends must release the waiters one time; the count and {1, 2} below would otherwise
    // grow.
    for (int i = 0; i < 3; ++i) {
        done->finish();
    }
    // From the loop: never inside finish.
    QCOMPARE(first->resumes, fromLoop ? 0 : 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    done->finish();
    QCoreApplication::processEvents();
    QCOMPARE(first->resumes, 1);
    QCOMPARE(second->resumes, 1);
    QCOMPARE(*order, (QList<int>{1, 2}));
}

void TestAsyncCompletion::endedCompletionDoesNotSuspend() {
    auto seen = std::make_shared<Seen>();
    // No processEvents follows, so the count of 1 shows that the wait went straight on, even with
    // FromEventLoop.
    waitOn(AsyncCompletion::completed(), Resume::FromEventLoop, seen);
    QCOMPARE(seen->resumes, 1);
}

void TestAsyncCompletion::failureReachesWaitersOnly() {
    auto done = AsyncCompletion::create();
    auto seen = std::make_shared<Seen>();
    waitOn(done, Resume::InFinish, seen);
    done->finish(std::make_exception_ptr(std::runtime_error("broken")));
    // A later finish does not replace the failure.
    done->finish();
    QVERIFY(seen->failed);
    QVERIFY(done->failure());

    bool ignored = false;
    // Passes its state as parameters, which are copied into the coroutine frame; captures would
    // die with the temporary lambda.
    [](std::shared_ptr<AsyncCompletion> d, bool* out) -> QCoro::Task<> {
        co_await d->waitIgnoringFailure();
        *out = true;
    }(done, &ignored);
    QVERIFY(ignored);
}

namespace {
// Destroys the frame of a suspended task, as when its owner goes away.
void destroyFrame(QCoro::Task<>& task) {
    // QCoro keeps a suspended task's coroutine alive; its only member is the handle.
    static_assert(sizeof(QCoro::Task<>) == sizeof(void*));
    // Takes the handle out before destroying the frame, so the task's destructor finds null and
    // does not touch the frame again.
    void* address = std::exchange(*reinterpret_cast<void**>(&task), nullptr);
    std::coroutine_handle<>::from_address(address).destroy();
}
}  // namespace

void TestAsyncCompletion::destroyedWaiterIsNotResumed() {
    // Gone after its resumption was posted: the posted resumption finds
    // nobody (a resumed destroyed frame would crash or trip the sanitizer).
    auto done = AsyncCompletion::create();
    std::weak_ptr<AsyncCompletion> watch = done;
    {
        QCoro::Task<> wait = done->wait(Resume::FromEventLoop);
        done->finish();
        destroyFrame(wait);
    }
    done.reset();
    // A queued resumption must not own the completion: with the frame destroyed and done reset,
    // nothing may keep it alive.
    QVERIFY(watch.expired());
    QCoreApplication::processEvents();

    // Gone before the end: dropped from the waiters.
    auto later = AsyncCompletion::create();
    auto seen = std::make_shared<Seen>();
    {
        QCoro::Task<> wait = later->wait(Resume::InFinish);
        destroyFrame(wait);
    }
    // A second waiter on the same completion shows that dropping the first one left the waiters
    // usable.
    waitOn(later, Resume::InFinish, seen);
    later->finish();
    QCOMPARE(seen->resumes, 1);
}

void TestAsyncCompletion::waiterKeepsCompletionAlive() {
    auto done = AsyncCompletion::create();
    std::weak_ptr<AsyncCompletion> watch = done;
    auto seen = std::make_shared<Seen>();
    waitOn(done, Resume::FromEventLoop, seen);
    // From here the suspended frame is the owner. The raw pointer stays valid through finish
    // because, with FromEventLoop, the frame resumes and ends no earlier than processEvents.
    AsyncCompletion* raw = done.get();
    done.reset();
    QVERIFY(!watch.expired());
    raw->finish();
    QCoreApplication::processEvents();
    QCOMPARE(seen->resumes, 1);
    QVERIFY(watch.expired());
}

QTEST_GUILESS_MAIN(TestAsyncCompletion)
#include "tst_async_completion.moc"
