#pragma once

#include <QList>
#include <map>

#include "app/base/clock.h"

namespace vf::test {

// Time and timers that move only when the test advances them. Timers that
// fall due fire in the order of their due times, those due at the same
// time in the order they were started; a periodic timer that fired comes
// after the others due at its next time.
class FakeClock : public Clock {
  public:
    static constexpr qint64 kStartMicros = 1'700'000'000'000'000;

    explicit FakeClock(qint64 startMicros = kStartMicros);
    ~FakeClock() override;

    DateTime now() const override { return DateTime::fromMicros(nowMicros_, false); }
    qint64 monotonicMs() const override { return elapsedMs(); }
    std::unique_ptr<Timer> schedule(qint64 ms, bool periodic, Qt::TimerType type,
                                    std::function<void()> onFire) override;

    // Moves time forward by `ms`, firing every timer that falls due, in order.
    void advance(qint64 ms);
    // Milliseconds since the clock was made.
    qint64 elapsedMs() const { return (nowMicros_ - startMicros_) / 1000; }
    DateTime at(qint64 elapsed) const {
        return DateTime::fromMicros(startMicros_ + elapsed * 1000, false);
    }
    int pendingTimers() const { return static_cast<int>(timers_.size()); }
    // The delays of the timers still pending, in the order they were started.
    QList<int> pendingDelays() const;
    // Every delay ever asked for.
    const QList<int>& requestedDelays() const { return requested_; }

  private:
    struct Entry {
        qint64 dueMicros;
        qint64 periodMicros;  // 0: one-shot
        quint64 order;
        qint64 delayMs;  // as asked for
        std::function<void()> fire;
    };
    class FakeTimer;
    qint64 startMicros_;
    qint64 nowMicros_;
    quint64 nextId_ = 1;
    quint64 nextOrder_ = 1;
    std::map<quint64, Entry> timers_;
    QList<int> requested_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf::test
