#pragma once

#include <QList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <random>

#include "app/gallery/session/secure_random.h"
#include "app/gallery/session/session_clock.h"

namespace vf::test {

// A repeatable stand-in for the secure random source.
class SeededRandom final : public SecureRandom {
  public:
    explicit SeededRandom(quint64 seed) : engine_(seed) {}
    void fill(unsigned char* data, std::size_t size) override;
    std::size_t bytesDrawn() const { return drawn_; }

  private:
    std::mt19937_64 engine_;
    std::size_t drawn_ = 0;
};

// A clock that only moves when told to. Timers fire in time order inside
// advance(), each with the clock set to its due time; a timer may be
// stopped, restarted or destroyed from any callback.
class ManualSessionClock final : public SessionClock {
  public:
    ManualSessionClock();
    ~ManualSessionClock() override;

    std::unique_ptr<SessionTimer> createTimer() override;
    qint64 nowMs() const override { return nowMs_; }

    void advance(qint64 ms);
    int activeTimerCount() const;

    struct Schedule;

  private:
    friend class ManualTimer;
    std::shared_ptr<QList<Schedule*>> timers_;
    qint64 nowMs_ = 0;
    quint64 nextSequence_ = 0;
};

}  // namespace vf::test
