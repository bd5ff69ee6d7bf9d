/*
 * Supplies shows with timers and elapsed time, built on QTimer and the steady clock. Each timer
 * pairs one QTimer with one stored callback; both ways of starting share a single routine, and the
 * timeout handler runs whichever callback is stored then. The timers fire only while their thread
 * runs an event loop.
 */
#include "app/gallery/session/session_clock.h"

#include <QTimer>

namespace vf {

namespace {

class QtSessionTimer final : public SessionTimer {
  public:
    QtSessionTimer() {
        // Capturing this is enough here: timer_ is a member, so the connection ends with the
        // object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Copy first: the callback may start the timer again, which
            // replaces the stored function while it runs.
            const auto callback = callback_;
            if (callback) {
                callback();
            }
        });
    }

    void startRepeating(std::chrono::milliseconds period, std::function<void()> onTick) override {
        start(period, std::move(onTick), false);
    }
    void startOnce(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        start(delay, std::move(onFire), true);
    }
    void stop() override {
        timer_.stop();
        // Dropping the callback also releases whatever it captured.
        callback_ = nullptr;
    }
    bool isActive() const override { return timer_.isActive(); }

  private:
    // Sets callback and mode anew each time, so a repeating timer can be restarted as a one-shot
    // one.
    void start(std::chrono::milliseconds interval, std::function<void()> callback, bool once) {
        timer_.stop();
        callback_ = std::move(callback);
        timer_.setSingleShot(once);
        timer_.start(interval);
    }

    QTimer timer_;
    std::function<void()> callback_;
};

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QtSessionClock::QtSessionClock() : startNs_(monotonicNs()) {}

std::unique_ptr<SessionTimer> QtSessionClock::createTimer() {
    return std::make_unique<QtSessionTimer>();
}

// Whole milliseconds, rounded down: 1,999,999 ns after construction gives 1.
qint64 QtSessionClock::nowMs() const {
    return (monotonicNs() - startNs_) / 1000000;
}

}  // namespace vf
