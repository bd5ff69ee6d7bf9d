#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace vf {

// The end of a piece of work that any number of coroutines may wait for,
// before or after it ended: a running heartbeat pass, a recheck, a restart
// loop, a queued listener operation, a save loop, a link of an operation
// chain, a running hello, a catalog build. Waiting on an ended one does not
// suspend. Only the first `finish` counts; every waiter is resumed once, in
// the order it started waiting, either inside `finish` (Resume::InFinish)
// or later from the event loop (Resume::FromEventLoop). A waiter whose
// coroutine is destroyed before it was resumed is dropped, also when its
// resumption was already posted to the event loop. Each waiter keeps the
// completion alive while it waits.
class AsyncCompletion : public std::enable_shared_from_this<AsyncCompletion> {
  public:
    enum class Resume { InFinish, FromEventLoop };

    static std::shared_ptr<AsyncCompletion> create() { return std::make_shared<AsyncCompletion>(); }
    static std::shared_ptr<AsyncCompletion> completed() {
        auto done = create();
        done->finish();
        return done;
    }

    AsyncCompletion() = default;
    AsyncCompletion(const AsyncCompletion&) = delete;
    AsyncCompletion& operator=(const AsyncCompletion&) = delete;

    bool isDone() const { return done_; }
    // The failure `finish` was given (none: success or not ended yet).
    const std::exception_ptr& failure() const { return failure_; }

    // Ends the work, with the failure to hand to `wait`ers (none: success).
    // Only the first call counts.
    void finish(std::exception_ptr failure = nullptr) {
        if (done_) {
            return;
        }
        done_ = true;
        failure_ = std::move(failure);
        auto keep = shared_from_this();
        // One at a time: a resumed waiter may destroy a later one.
        while (!waiting_.empty()) {
            Awaiter* next = waiting_.front();
            waiting_.erase(waiting_.begin());
            next->wake();
        }
    }

    // Waits for the end; rethrows the work's failure.
    QCoro::Task<> wait(Resume resume = Resume::InFinish) {
        auto keep = shared_from_this();
        co_await Awaiter{*this, resume};
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    // Waits for the end, whatever it was.
    QCoro::Task<> waitIgnoringFailure(Resume resume = Resume::InFinish) {
        auto keep = shared_from_this();
        co_await Awaiter{*this, resume};
    }

  private:
    class Awaiter {
      public:
        Awaiter(AsyncCompletion& completion, Resume resume)
            : completion_(completion), resume_(resume) {}
        // Copied (by the task's await_transform) only before it suspends;
        // the registered one is the one in the frame.
        ~Awaiter() {
            if (posted_) {
                *posted_ = false;  // a posted resumption finds nobody
            }
            auto& waiting = completion_.waiting_;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
        }

        bool await_ready() const noexcept { return completion_.done_; }
        void await_suspend(std::coroutine_handle<> handle) {
            handle_ = handle;
            completion_.waiting_.push_back(this);
        }
        void await_resume() const noexcept {}

        void wake() {
            QCoreApplication* loop = QCoreApplication::instance();
            if (resume_ == Resume::InFinish || !loop) {
                handle_.resume();
                return;
            }
            posted_ = std::make_shared<bool>(true);
            QMetaObject::invokeMethod(
                loop,
                [waiting = posted_, handle = handle_] {
                    if (*waiting) {
                        *waiting = false;
                        handle.resume();
                    }
                },
                Qt::QueuedConnection);
        }

      private:
        AsyncCompletion& completion_;
        Resume resume_;
        std::coroutine_handle<> handle_;
        std::shared_ptr<bool> posted_;  // true while a posted resumption may run
    };

    bool done_ = false;
    std::exception_ptr failure_;
    std::vector<Awaiter*> waiting_;
};

}  // namespace vf
