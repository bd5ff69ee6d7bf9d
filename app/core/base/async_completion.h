#pragma once

#include <QCoroTask>
#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace vf {

// The end of a piece of work that any number of coroutines may wait for,
// before or after it ended: a running heartbeat pass, a recheck, a restart
// loop, a queued listener operation. Waiters are resumed in the order they
// started waiting, from inside `finish`.
class AsyncCompletion : public std::enable_shared_from_this<AsyncCompletion> {
  public:
    static std::shared_ptr<AsyncCompletion> create() { return std::make_shared<AsyncCompletion>(); }
    static std::shared_ptr<AsyncCompletion> completed() {
        auto done = create();
        done->finish();
        return done;
    }

    bool isDone() const { return done_; }

    // Ends the work, with the failure to hand to `wait`ers (none: success).
    // Only the first call counts.
    void finish(std::exception_ptr failure = nullptr) {
        if (done_) {
            return;
        }
        done_ = true;
        failure_ = std::move(failure);
        auto keep = shared_from_this();
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(waiting_);
        for (std::coroutine_handle<> handle : waiting) {
            handle.resume();
        }
    }

    // Waits for the end; rethrows the work's failure.
    QCoro::Task<> wait() {
        auto keep = shared_from_this();
        co_await Awaiter{*this};
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    // Waits for the end, whatever it was.
    QCoro::Task<> waitIgnoringFailure() {
        auto keep = shared_from_this();
        co_await Awaiter{*this};
    }

  private:
    struct Awaiter {
        AsyncCompletion& completion;
        bool await_ready() const noexcept { return completion.done_; }
        void await_suspend(std::coroutine_handle<> handle) {
            completion.waiting_.push_back(handle);
        }
        void await_resume() const noexcept {}
    };

    bool done_ = false;
    std::exception_ptr failure_;
    std::vector<std::coroutine_handle<>> waiting_;
};

}  // namespace vf
