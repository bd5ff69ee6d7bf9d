#include "app/net/discovery/mdns/mdns_clock.h"

#include <QPointer>
#include <QTimer>
#include <chrono>

namespace vf {

namespace {

class QtMdnsTimer : public MdnsTimer {
  public:
    QtMdnsTimer(int delayMs, std::function<void()> callback) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
        timer_->start(delayMs);
    }
    // The callback may destroy this handle while the timer is delivering
    // its signal, so the timer itself goes later.
    ~QtMdnsTimer() override {
        if (timer_) {
            timer_->stop();
            timer_->disconnect();
            timer_->deleteLater();
        }
    }

  private:
    QPointer<QTimer> timer_;
};

}  // namespace

qint64 SystemMdnsClock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<MdnsTimer> SystemMdnsClock::callAfter(int delayMs, std::function<void()> callback) {
    return std::make_unique<QtMdnsTimer>(delayMs, std::move(callback));
}

}  // namespace vf
