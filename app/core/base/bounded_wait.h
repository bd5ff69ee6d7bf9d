#pragma once

#include <QCoroTask>
#include <memory>

#include "app/core/base/async_completion.h"
#include "app/core/base/clock.h"

namespace vf {

namespace detail {
// Runs the task to its end and then finishes `done` with its outcome.
inline QCoro::Task<> finishAfter(QCoro::Task<> task, std::shared_ptr<AsyncCompletion> done) {
    try {
        co_await task;
        done->finish();
    } catch (...) {
        done->finish(std::current_exception());
    }
}
}  // namespace detail

// Waits for the task for at most `ms` of the clock: true when it ended in
// time without failing, false on a failure or when the time ran out. A task
// still running then goes on by itself; its outcome is dropped. The clock
// must outlive the wait.
inline QCoro::Task<bool> completesWithin(Clock& clock, qint64 ms, QCoro::Task<> task) {
    const std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
    auto timedOut = std::make_shared<bool>(false);
    const std::unique_ptr<Timer> bound = clock.callAfter(ms, [done, timedOut] {
        *timedOut = true;
        done->finish();
    });
    detail::finishAfter(std::move(task), done);
    co_await done->waitIgnoringFailure();
    co_return !*timedOut && !done->failure();
}

}  // namespace vf
