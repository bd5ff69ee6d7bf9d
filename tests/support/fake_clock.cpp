#include "tests/support/fake_clock.h"

#include <algorithm>

namespace vf::test {

class FakeClock::FakeTimer final : public Timer {
  public:
    FakeTimer(FakeClock& clock, quint64 id) : clock_(&clock), id_(id), alive_(clock.alive_) {}
    ~FakeTimer() override {
        if (const auto alive = alive_.lock(); alive && *alive) {
            clock_->timers_.erase(id_);
        }
    }

  private:
    FakeClock* clock_;
    quint64 id_;
    std::weak_ptr<bool> alive_;
};

FakeClock::FakeClock(qint64 startMicros) : startMicros_(startMicros), nowMicros_(startMicros) {}

FakeClock::~FakeClock() {
    *alive_ = false;
}

std::unique_ptr<Timer> FakeClock::schedule(qint64 ms, bool periodic, Qt::TimerType,
                                           std::function<void()> onFire) {
    const quint64 id = nextId_++;
    const qint64 micros = std::max<qint64>(0, ms) * 1000;
    timers_.emplace(id, Entry{nowMicros_ + micros, periodic ? std::max<qint64>(micros, 1000) : 0,
                              nextOrder_++, ms, std::move(onFire)});
    requested_.append(static_cast<int>(ms));
    return std::make_unique<FakeTimer>(*this, id);
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = nowMicros_ + ms * 1000;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.dueMicros > target) {
                continue;
            }
            if (next == timers_.end() || it->second.dueMicros < next->second.dueMicros ||
                (it->second.dueMicros == next->second.dueMicros &&
                 it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == timers_.end()) {
            break;
        }
        nowMicros_ = next->second.dueMicros;
        std::function<void()> fire = next->second.fire;  // the timer may go while it runs
        if (next->second.periodMicros > 0) {
            next->second.dueMicros += next->second.periodMicros;
            next->second.order = nextOrder_++;
        } else {
            timers_.erase(next);
        }
        fire();
    }
    nowMicros_ = target;
}

QList<int> FakeClock::pendingDelays() const {
    QList<int> delays;
    for (const auto& [id, entry] : timers_) {
        delays.append(static_cast<int>(entry.delayMs));
    }
    return delays;
}

}  // namespace vf::test
