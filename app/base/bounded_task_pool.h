#pragma once

#include <QCoroTask>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vf {

// Runs asynchronous tasks, each producing one value, with at most
// `concurrency` of them running at once, and hands out their values in the
// order they complete. Tasks start in list order as soon as the pool is
// made. A task that fails is skipped. The stream ends when the last task
// has ended, or at once for a pool made without tasks, or when the pool is
// cancelled: running tasks then complete, but their values are dropped.
//
//     auto pool = BoundedTaskPool<int>::start(8, std::move(tasks));
//     while (std::optional<int> value = co_await pool->next()) { ... }
//
// Only one consumer may wait on `next` at a time. A consumer that stops
// reading calls `stopListening`: the remaining tasks still run to the end,
// and their values are dropped.
template <class T>
class BoundedTaskPool : public std::enable_shared_from_this<BoundedTaskPool<T>> {
  public:
    using TaskFactory = std::function<QCoro::Task<T>()>;

    static std::shared_ptr<BoundedTaskPool> start(int concurrency, std::vector<TaskFactory> tasks) {
        auto pool = std::shared_ptr<BoundedTaskPool>(
            new BoundedTaskPool(concurrency < 1 ? 1 : concurrency, std::move(tasks)));
        if (pool->startedEmpty_) {
            pool->close();
        } else {
            pool->pump();
        }
        return pool;
    }

    // The next value in completion order; none once the stream has ended.
    QCoro::Task<std::optional<T>> next() {
        auto keep = this->shared_from_this();
        co_await NextAwaiter{*this};
        if (!values_.empty()) {
            std::optional<T> value(std::move(values_.front()));
            values_.pop_front();
            co_return value;
        }
        co_return std::nullopt;
    }

    // Drops the queued tasks; values of the running ones are not delivered.
    void cancelPool() {
        cancelled_ = true;
        queue_.clear();
        values_.clear();
        if (running_ == 0) {
            close();
        }
    }

    // Values delivered from now on are dropped; the tasks go on.
    void stopListening() {
        listening_ = false;
        values_.clear();
    }

    bool isClosed() const { return closed_; }
    bool isCancelled() const { return cancelled_; }
    int runningCount() const { return running_; }
    int queuedCount() const { return static_cast<int>(queue_.size()); }

  private:
    BoundedTaskPool(int concurrency, std::vector<TaskFactory> tasks)
        : concurrency_(concurrency),
          queue_(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end())),
          startedEmpty_(tasks.empty()) {}

    struct NextAwaiter {
        BoundedTaskPool& pool;
        bool await_ready() const noexcept { return !pool.values_.empty() || pool.closed_; }
        void await_suspend(std::coroutine_handle<> handle) { pool.consumer_ = handle; }
        void await_resume() const noexcept {}
    };

    void pump() {
        while (!cancelled_ && !closed_ && !queue_.empty() && running_ < concurrency_) {
            ++running_;
            runWorker(this->shared_from_this());
        }
    }

    // One worker: takes queued tasks one after another until none is left.
    static QCoro::Task<> runWorker(std::shared_ptr<BoundedTaskPool> pool) {
        while (!pool->queue_.empty() && !pool->cancelled_) {
            TaskFactory factory = std::move(pool->queue_.front());
            pool->queue_.pop_front();
            std::optional<T> value;
            try {
                value.emplace(co_await factory());
            } catch (...) {
                // A failing task is skipped.
            }
            if (pool->cancelled_ || pool->closed_) {
                break;
            }
            if (value) {
                pool->deliver(std::move(*value));
            }
        }
        --pool->running_;
        if (pool->cancelled_ || (pool->running_ == 0 && !pool->startedEmpty_)) {
            pool->close();
        }
    }

    void deliver(T value) {
        if (!listening_) {
            return;
        }
        values_.push_back(std::move(value));
        wakeConsumer();
    }

    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        wakeConsumer();
    }

    void wakeConsumer() {
        if (consumer_) {
            std::coroutine_handle<> handle = consumer_;
            consumer_ = nullptr;
            handle.resume();
        }
    }

    const int concurrency_;
    std::deque<TaskFactory> queue_;
    const bool startedEmpty_;
    int running_ = 0;
    bool cancelled_ = false;
    bool closed_ = false;
    bool listening_ = true;
    std::deque<T> values_;
    std::coroutine_handle<> consumer_;
};

}  // namespace vf
