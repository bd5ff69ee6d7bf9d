/*
 * Provides one-shot timers on Qt's event loop behind the OneShotTimers interface. Each start hands
 * the caller an owning pointer, and the callback needs a running event loop in that thread.
 */
#include "app/core/base/one_shot_timers.h"

#include <QTimer>

namespace vf {

namespace {

class QtOneShotTimer final : public OneShotTimer {
  public:
    QtOneShotTimer(int ms, std::function<void()> fire) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // The timer is its own context, so destroying this object before the time-out cancels the
        // callback.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

class EventLoopTimers final : public OneShotTimers {
  public:
    std::unique_ptr<OneShotTimer> start(int ms, std::function<void()> fire) override {
        return std::make_unique<QtOneShotTimer>(ms, std::move(fire));
    }
};

}  // namespace

std::shared_ptr<OneShotTimers> eventLoopTimers() {
    return std::make_shared<EventLoopTimers>();
}

}  // namespace vf
