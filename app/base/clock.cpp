#include "app/base/clock.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <climits>
#include <coroutine>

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

// Resumes the waiting coroutine when its timer fires. The timer lives in the
// coroutine frame, so a frame destroyed early cancels it.
struct DelayAwaiter {
    Clock& clock;
    qint64 ms;
    std::unique_ptr<Timer> timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer = clock.callAfter(ms, [waiting] { waiting.resume(); });
    }
    void await_resume() noexcept {}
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
    co_await DelayAwaiter{clock, ms, nullptr};
}

}  // namespace vf
