#pragma once

#include <QtCore/qnamespace.h>
#include <QCoroTask>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "app/base/date_time.h"

namespace vf {

// A started timer; destroying it cancels it. A timer may be destroyed from
// inside its own callback.
class Timer {
  public:
    virtual ~Timer() = default;
};

// The time and the timers a component runs on: the system's (local time,
// the steady clock and precise QTimers on this thread's event loop) in the
// application, a clock that moves only when told in tests
// (tests/support/fake_clock.h).
class Clock {
  public:
    virtual ~Clock() = default;
    // The current local time.
    virtual DateTime now() const = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual qint64 monotonicMs() const = 0;
    // Calls `onFire` from the event loop after `ms` (and every `ms`
    // afterwards when periodic) until the returned timer is destroyed.
    // `type` is the accuracy the system timer keeps.
    virtual std::unique_ptr<Timer> schedule(qint64 ms, bool periodic, Qt::TimerType type,
                                            std::function<void()> onFire) = 0;

    // A precise timer.
    std::unique_ptr<Timer> startTimer(qint64 ms, bool periodic, std::function<void()> onFire) {
        return schedule(ms, periodic, Qt::PreciseTimer, std::move(onFire));
    }
    // Calls `onFire` once, after `ms`, precisely.
    std::unique_ptr<Timer> callAfter(qint64 ms, std::function<void()> onFire) {
        return startTimer(ms, false, std::move(onFire));
    }
};

class SystemClock final : public Clock {
  public:
    DateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> schedule(qint64 ms, bool periodic, Qt::TimerType type,
                                    std::function<void()> onFire) override;
};

std::shared_ptr<Clock> systemClock();

// Completes after `ms` milliseconds of the clock. The clock must outlive
// the wait; destroying the waiting coroutine cancels the timer.
QCoro::Task<> delayMilliseconds(Clock& clock, qint64 ms);

// Milliseconds from `then` to `now` (negative when `then` is later).
inline qint64 elapsedMs(const DateTime& then, const DateTime& now) {
    return (now.microsSinceEpoch - then.microsSinceEpoch) / 1000;
}
// True when more than `ms` milliseconds lie between the two (to the microsecond).
inline bool olderThan(const DateTime& then, const DateTime& now, qint64 ms) {
    return now.microsSinceEpoch - then.microsSinceEpoch > ms * 1000;
}
// True when less than `ms` milliseconds lie between the two.
inline bool youngerThan(const DateTime& then, const DateTime& now, qint64 ms) {
    return now.microsSinceEpoch - then.microsSinceEpoch < ms * 1000;
}

}  // namespace vf
