#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vf {

// The bounded pool of the library's CPU work (encoding and decoding the
// library file): one thread, so the jobs run one after another.
QThreadPool& libraryWorkerPool();

// Runs `work` on the pool and resumes the caller on its own thread with the
// result, or with the exception `work` threw. `work` owns what it uses.
template <class Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(QThreadPool& pool, Work work) {
    using Result = std::invoke_result_t<Work>;
    static_assert(!std::is_void_v<Result>, "return a value from the background work");
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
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
    Outcome outcome = co_await future;
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    co_return std::move(*outcome.value);
}

}  // namespace vf
