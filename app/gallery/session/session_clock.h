#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

namespace vf {

// One timer of a show: repeating or one-shot. Starting it again replaces
// the previous schedule; it may be stopped or restarted from its own tick.
class SessionTimer {
  public:
    virtual ~SessionTimer() = default;
    virtual void startRepeating(std::chrono::milliseconds period, std::function<void()> onTick) = 0;
    virtual void startOnce(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time as the shows see it: timers on the event loop and a monotonic clock.
// Tests pass a clock that only moves when told to.
class SessionClock {
  public:
    virtual ~SessionClock() = default;
    virtual std::unique_ptr<SessionTimer> createTimer() = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual qint64 nowMs() const = 0;
};

// QTimer on the current thread's event loop.
class QtSessionClock final : public SessionClock {
  public:
    QtSessionClock();
    std::unique_ptr<SessionTimer> createTimer() override;
    qint64 nowMs() const override;

  private:
    qint64 startNs_;
};

}  // namespace vf
