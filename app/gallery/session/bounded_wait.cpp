#include "app/gallery/session/bounded_wait.h"

#include <exception>
#include <memory>

#include "app/core/base/async_completion.h"

namespace vf {

namespace {

// Runs the work to its end on its own and then finishes the completion.
QCoro::Task<> runToCompletion(QCoro::Task<> work, std::shared_ptr<AsyncCompletion> done,
                              std::shared_ptr<bool> inTime) {
    try {
        co_await std::move(work);
    } catch (...) {
        // Only the end counts; the caller logs nothing about the work.
    }
    if (!done->isDone()) {
        *inTime = true;
        done->finish();
    }
}

}  // namespace

QCoro::Task<bool> awaitAtMost(Clock& clock, qint64 ms, QCoro::Task<> work) {
    auto done = AsyncCompletion::create();
    auto inTime = std::make_shared<bool>(false);
    const std::unique_ptr<Timer> limit = clock.callAfter(ms, [done] { done->finish(); });
    // Detached: the task object goes, the coroutine keeps running.
    [[maybe_unused]] auto running = runToCompletion(std::move(work), done, inTime);
    co_await done->waitIgnoringFailure(AsyncCompletion::Resume::FromEventLoop);
    co_return *inTime;
}

}  // namespace vf
