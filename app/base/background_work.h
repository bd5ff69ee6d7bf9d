#pragma once

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vf {

// The bounded pool of the library's CPU work (encoding and decoding the
// library file): one thread, so the jobs run one after another.
QThreadPool& libraryWorkerPool();

// What a job on a worker produced: its value, or the exception it threw.
template <class Result>
struct BackgroundOutcome {
    std::optional<Result> value;
    std::exception_ptr error;

    // The value; rethrows the job's exception on the caller's thread.
    Result take() {
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
};

// Starts `work` on the pool. Await the future (it resumes the awaiting
// coroutine on its own thread), then take() the outcome. `work` owns what it
// uses. A plain function on purpose: GCC 12 destroys closures passed by
// value into a coroutine inside a co_await expression twice.
template <class Work>
QFuture<BackgroundOutcome<std::invoke_result_t<Work>>> startInBackground(QThreadPool& pool,
                                                                         Work work) {
    using Outcome = BackgroundOutcome<std::invoke_result_t<Work>>;
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return future;
}

}  // namespace vf
