#pragma once

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/base/async_completion.h"

namespace vf {

// The one value of a piece of work that several callers share: each
// awaits `value()` and receives the value, or the failure rethrown. It is
// started by `startShared`, which runs the task at once; a result whose
// task completed without suspending is already done when it is returned.
template <class T>
class SharedResult : public std::enable_shared_from_this<SharedResult<T>> {
  public:
    SharedResult() : done_(AsyncCompletion::create()) {}

    bool isDone() const { return done_->isDone(); }
    bool failed() const { return isDone() && done_->failure() != nullptr; }

    void finish(T value) {
        value_.emplace(std::move(value));
        done_->finish();
    }
    void fail(std::exception_ptr failure) { done_->finish(std::move(failure)); }

    // Waits for the end; the value, or the failure rethrown.
    // Create it with std::make_shared: a waiter keeps it alive.
    QCoro::Task<T> value() {
        auto keep = this->shared_from_this();
        co_await done_->wait();
        // A const reference: QCoro would move a plain lvalue out, and the
        // next waiter would receive what was left of it.
        const T& stored = *value_;
        co_return stored;
    }

  private:
    std::shared_ptr<AsyncCompletion> done_;
    std::optional<T> value_;
};

namespace detail {
template <class T>
QCoro::Task<> runShared(QCoro::Task<T> task, std::shared_ptr<SharedResult<T>> result) {
    try {
        T value = co_await std::move(task);
        result->finish(std::move(value));
    } catch (...) {
        result->fail(std::current_exception());
    }
}
}  // namespace detail

// Runs the task now and gives its shared result.
template <class T>
std::shared_ptr<SharedResult<T>> startShared(QCoro::Task<T> task) {
    auto result = std::make_shared<SharedResult<T>>();
    detail::runShared(std::move(task), result);
    return result;
}

}  // namespace vf
