#include "app/base/clock.h"
#include "app/base/delays_at_quit.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <coroutine>
#include <stdexcept>
#include <vector>

namespace vf {

namespace {

class QtTimer final : public Timer {
  public:
    QtTimer(qint64 ms, bool periodic, Qt::TimerType type, std::function<void()> onFire)
        : timer_(new QTimer) {
        timer_->setTimerType(type);
        timer_->setSingleShot(!periodic);
        timer_->setInterval(static_cast<int>(qBound(qint64(0), ms, qint64(INT_MAX))));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onFire));
        timer_->start();
    }
    // Possibly inside the timer's own timeout: the loop deletes the timer.
    ~QtTimer() override {
        if (timer_) {
            timer_->stop();
            timer_->disconnect();
            timer_->deleteLater();
        }
    }

  private:
    QPointer<QTimer> timer_;
};

// A delay ended at quit before its time.
class DelayClosedError : public std::runtime_error {
  public:
    DelayClosedError() : std::runtime_error("the application is quitting") {}
};

class DelayAwaiter;

// The delays whose coroutines wait for their timers, and whether the
// application is quitting.
struct Delays {
    bool closed = false;
    std::vector<DelayAwaiter*> waiting;

    void forget(const DelayAwaiter* delay) {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), delay), waiting.end());
    }
};

Delays& delays() {
    static Delays all;
    return all;
}

// Resumes the waiting coroutine when its timer fires, or at quit with
// DelayClosedError. The timer lives in the coroutine frame, so a frame
// destroyed early cancels it.
class DelayAwaiter {
  public:
    DelayAwaiter(Clock& clock, qint64 ms) : clock_(clock), ms_(ms) {}
    // Copied (by the task's await_transform) only before it suspends; the
    // one registered is the one in the frame.
    DelayAwaiter(const DelayAwaiter& other) : clock_(other.clock_), ms_(other.ms_) {}
    DelayAwaiter& operator=(const DelayAwaiter&) = delete;
    ~DelayAwaiter() { delays().forget(this); }

    bool await_ready() {
        closed_ = delays().closed;
        return closed_;
    }
    void await_suspend(std::coroutine_handle<> waiting) {
        waiting_ = waiting;
        delays().waiting.push_back(this);
        timer_ = clock_.callAfter(ms_, [this] {
            delays().forget(this);
            std::exchange(waiting_, {}).resume();
        });
    }
    void await_resume() const {
        if (closed_) {
            throw DelayClosedError();
        }
    }

    // The quit came first: the timer goes and the waiter fails.
    void close() {
        closed_ = true;
        timer_.reset();
        std::exchange(waiting_, {}).resume();
    }

  private:
    Clock& clock_;
    qint64 ms_;
    std::unique_ptr<Timer> timer_;
    std::coroutine_handle<> waiting_;
    bool closed_ = false;
};

}  // namespace

DateTime SystemClock::now() const {
    return DateTime::nowLocal();
}

qint64 SystemClock::monotonicMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<Timer> SystemClock::schedule(qint64 ms, bool periodic, Qt::TimerType type,
                                             std::function<void()> onFire) {
    return std::make_unique<QtTimer>(ms, periodic, type, std::move(onFire));
}

std::shared_ptr<Clock> systemClock() {
    return std::make_shared<SystemClock>();
}

}  // namespace vf

namespace vf {

QCoro::Task<> delayMilliseconds(Clock& clock, qint64 ms) {
    DelayAwaiter delay(clock, ms);
    co_await delay;
}

void closeDelays() {
    Delays& all = delays();
    all.closed = true;
    // One at a time: a waiter that goes on may end or destroy later ones,
    // which then leave the list themselves.
    while (!all.waiting.empty()) {
        DelayAwaiter* next = all.waiting.front();
        all.waiting.erase(all.waiting.begin());
        next->close();
    }
}

}  // namespace vf
