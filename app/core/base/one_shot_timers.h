#pragma once

#include <functional>
#include <memory>

namespace vf {

// A started one-shot timer; destroying it cancels it.
class OneShotTimer {
  public:
    virtual ~OneShotTimer() = default;
};

// Where timers come from: the event loop's in the application, a clock that
// tests advance by hand.
class OneShotTimers {
  public:
    virtual ~OneShotTimers() = default;
    // Calls `fire` once, `ms` milliseconds from now, on this thread's loop.
    virtual std::unique_ptr<OneShotTimer> start(int ms, std::function<void()> fire) = 0;
};

std::shared_ptr<OneShotTimers> eventLoopTimers();

}  // namespace vf
