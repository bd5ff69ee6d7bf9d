#include "app/net/discovery/discovery_clock.h"

#include <QPointer>
#include <QTimer>

namespace vf {

namespace {

class QtDiscoveryTimer : public DiscoveryTimer {
  public:
    QtDiscoveryTimer(qint64 ms, bool periodic, std::function<void()> onFire) : timer_(new QTimer) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!periodic);
        timer_->setInterval(static_cast<int>(qBound(qint64(0), ms, qint64(INT_MAX))));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onFire));
        timer_->start();
    }
    ~QtDiscoveryTimer() override {
        // Possibly inside the timer's own timeout: let the loop delete it.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

  private:
    QPointer<QTimer> timer_;
};

// Resumes the waiting coroutine when its timer fires. The timer lives in the
// coroutine frame, so a frame destroyed early cancels it.
struct DelayAwaiter {
    DiscoveryClock& clock;
    qint64 ms;
    std::unique_ptr<DiscoveryTimer> timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer = clock.startTimer(ms, false, [waiting] { waiting.resume(); });
    }
    void await_resume() noexcept {}
};

}  // namespace

DateTime SystemDiscoveryClock::now() const {
    return DateTime::nowLocal();
}

std::unique_ptr<DiscoveryTimer> SystemDiscoveryClock::startTimer(qint64 ms, bool periodic,
                                                                 std::function<void()> onFire) {
    return std::make_unique<QtDiscoveryTimer>(ms, periodic, std::move(onFire));
}

QCoro::Task<> delayMilliseconds(DiscoveryClock& clock, qint64 ms) {
    co_await DelayAwaiter{clock, ms, nullptr};
}

}  // namespace vf
