#pragma once

#include <QCoroTask>
#include <coroutine>
#include <functional>
#include <memory>

#include "app/core/base/date_time.h"

namespace vf {

// A started timer; destroying it cancels it. A timer may be destroyed from
// inside its own callback.
class DiscoveryTimer {
  public:
    virtual ~DiscoveryTimer() = default;
};

// The time and the timers discovery runs on. The system clock uses the local
// time and QTimer; tests use a fake whose time moves only when told.
class DiscoveryClock {
  public:
    virtual ~DiscoveryClock() = default;
    virtual DateTime now() const = 0;
    // Calls `onFire` after `ms` (and every `ms` afterwards when periodic)
    // until the returned timer is destroyed.
    virtual std::unique_ptr<DiscoveryTimer> startTimer(qint64 ms, bool periodic,
                                                       std::function<void()> onFire) = 0;
};

class SystemDiscoveryClock : public DiscoveryClock {
  public:
    DateTime now() const override;
    std::unique_ptr<DiscoveryTimer> startTimer(qint64 ms, bool periodic,
                                               std::function<void()> onFire) override;
};

// Completes after `ms` milliseconds of the clock (`delayMilliseconds`).
// The clock must outlive the wait.
QCoro::Task<> delayMilliseconds(DiscoveryClock& clock, qint64 ms);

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
