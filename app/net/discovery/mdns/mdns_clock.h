#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

namespace vf {

// A pending call of MdnsClock::callAfter; destroying it cancels the call.
class MdnsTimer {
  public:
    virtual ~MdnsTimer() = default;
};

// Time and one-shot timers of DNS-SD discovery, replaceable in tests.
class MdnsClock {
  public:
    virtual ~MdnsClock() = default;
    // A monotonic time in milliseconds.
    virtual qint64 nowMs() const = 0;
    // Calls `callback` once, from the event loop, after `delayMs`.
    virtual std::unique_ptr<MdnsTimer> callAfter(int delayMs, std::function<void()> callback) = 0;
};

// The steady clock and QTimer.
class SystemMdnsClock : public MdnsClock {
  public:
    qint64 nowMs() const override;
    std::unique_ptr<MdnsTimer> callAfter(int delayMs, std::function<void()> callback) override;
};

}  // namespace vf
