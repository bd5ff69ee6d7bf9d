#include "app/base/bounded_wait.h"

#include <exception>
#include <memory>

namespace vf {

namespace {

// Runs the work to its end on its own and then finishes the completion
// with its outcome, unless the time ran out before.
QCoro::Task<> finishAfter(QCoro::Task<> work, std::shared_ptr<AsyncCompletion> done) {
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    done->finish(failure);
}

}  // namespace

QCoro::Task<BoundedWait> awaitAtMost(Clock& clock, qint64 ms, QCoro::Task<> work,
                                     AsyncCompletion::Resume resume) {
    const std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
    const auto timedOut = std::make_shared<bool>(false);
    const std::unique_ptr<Timer> limit = clock.callAfter(ms, [done, timedOut] {
        if (!done->isDone()) {
            *timedOut = true;
            done->finish();
        }
    });
    // Detached: the task object goes, the coroutine keeps running.
    [[maybe_unused]] auto running = finishAfter(std::move(work), done);
    co_await done->waitIgnoringFailure(resume);
    if (*timedOut) {
        co_return BoundedWait::timedOut;
    }
    co_return done->failure() ? BoundedWait::failed : BoundedWait::completed;
}

}  // namespace vf
