#include "tests/support/session_fakes.h"

#include <stdexcept>

namespace vf::test {

void SeededRandom::fill(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<unsigned char>(engine_() & 0xff);
    }
    drawn_ += size;
}

struct ManualSessionClock::Schedule {
    bool active = false;
    bool repeating = false;
    qint64 period = 0;
    qint64 due = 0;
    quint64 sequence = 0;  // ties fire in the order they were armed
    std::function<void()> callback;
};

class ManualTimer final : public SessionTimer {
  public:
    explicit ManualTimer(ManualSessionClock& clock) : clock_(clock), timers_(clock.timers_) {
        timers_->append(&schedule_);
    }
    ~ManualTimer() override { timers_->removeOne(&schedule_); }

    void startRepeating(std::chrono::milliseconds period, std::function<void()> onTick) override {
        arm(period.count(), true, std::move(onTick));
    }
    void startOnce(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        arm(delay.count(), false, std::move(onFire));
    }
    void stop() override {
        schedule_.active = false;
        schedule_.callback = nullptr;
    }
    bool isActive() const override { return schedule_.active; }

  private:
    void arm(qint64 ms, bool repeating, std::function<void()> callback) {
        if (repeating && ms <= 0) {
            throw std::invalid_argument("a repeating timer needs a positive period");
        }
        schedule_.active = true;
        schedule_.repeating = repeating;
        schedule_.period = ms;
        schedule_.due = clock_.nowMs_ + std::max<qint64>(ms, 0);
        schedule_.sequence = clock_.nextSequence_++;
        schedule_.callback = std::move(callback);
    }

    ManualSessionClock& clock_;
    std::shared_ptr<QList<ManualSessionClock::Schedule*>> timers_;
    ManualSessionClock::Schedule schedule_;
};

ManualSessionClock::ManualSessionClock() : timers_(std::make_shared<QList<Schedule*>>()) {}

ManualSessionClock::~ManualSessionClock() = default;

std::unique_ptr<SessionTimer> ManualSessionClock::createTimer() {
    return std::make_unique<ManualTimer>(*this);
}

void ManualSessionClock::advance(qint64 ms) {
    const qint64 target = nowMs_ + ms;
    for (;;) {
        Schedule* next = nullptr;
        for (Schedule* s : *timers_) {
            if (s->active && s->due <= target &&
                (!next || s->due < next->due ||
                 (s->due == next->due && s->sequence < next->sequence))) {
                next = s;
            }
        }
        if (!next) {
            break;
        }
        nowMs_ = next->due;
        // Copied: the callback may restart, stop or destroy its timer.
        const auto callback = next->callback;
        if (next->repeating) {
            next->due += next->period;
            next->sequence = nextSequence_++;
        } else {
            next->active = false;
        }
        if (callback) {
            callback();
        }
    }
    nowMs_ = target;
}

int ManualSessionClock::activeTimerCount() const {
    int count = 0;
    for (const Schedule* s : *timers_) {
        count += s->active ? 1 : 0;
    }
    return count;
}

}  // namespace vf::test
