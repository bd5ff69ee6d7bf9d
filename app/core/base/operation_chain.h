#pragma once

#include <QObject>
#include <memory>

#include <QCoroSignal>
#include <QCoroTask>

namespace vf {

// One link of an OperationChain: done when its operation has ended.
class ChainLink : public QObject {
    Q_OBJECT
  public:
    bool isDone() const { return done_; }
    void finish() {
        if (!done_) {
            done_ = true;
            emit finished();
        }
    }

  signals:
    void finished();

  private:
    bool done_ = false;
};

// Runs a component's operations one after another: each one waits until the
// one before it has ended, however that ended.
//
//     auto turn = co_await chain.enter();
//     ... the operation; the next one starts when `turn` goes ...
class OperationChain {
  public:
    class Turn {
      public:
        Turn() = default;
        explicit Turn(std::shared_ptr<ChainLink> link) : link_(std::move(link)) {}
        Turn(Turn&& other) noexcept : link_(std::move(other.link_)) {}
        Turn& operator=(Turn&& other) noexcept {
            if (this != &other) {
                release();
                link_ = std::move(other.link_);
            }
            return *this;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { release(); }

        void release() {
            if (auto link = std::move(link_)) {
                link->finish();
            }
        }

      private:
        std::shared_ptr<ChainLink> link_;
    };

    QCoro::Task<Turn> enter() {
        std::shared_ptr<ChainLink> previous = tail_;
        auto mine = std::make_shared<ChainLink>();
        tail_ = mine;
        if (previous && !previous->isDone()) {
            co_await qCoro(previous.get(), &ChainLink::finished);
        }
        co_return Turn(std::move(mine));
    }

    bool isIdle() const { return !tail_ || tail_->isDone(); }

  private:
    std::shared_ptr<ChainLink> tail_;
};

}  // namespace vf
