#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace vf {

// A one-time event that any number of coroutines can wait for. Waiting on
// a completed one does not suspend; complete() resumes the waiters in the
// order they came, on the caller's stack. Keep it alive (shared) while
// anybody waits.
class Completion {
  public:
    bool isDone() const { return done_; }

    void complete() {
        if (done_) {
            return;
        }
        done_ = true;
        std::vector<std::coroutine_handle<>> waiters = std::exchange(waiters_, {});
        for (std::coroutine_handle<> waiter : waiters) {
            waiter.resume();
        }
    }

    struct Awaiter {
        Completion& completion;
        bool await_ready() const noexcept { return completion.done_; }
        void await_suspend(std::coroutine_handle<> waiter) {
            completion.waiters_.push_back(waiter);
        }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }

  private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace vf
