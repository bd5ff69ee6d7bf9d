#pragma once

#include <QCoroTask>
#include <memory>

#include "app/base/async_completion.h"

namespace vf {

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
        explicit Turn(std::shared_ptr<AsyncCompletion> link) : link_(std::move(link)) {}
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
        std::shared_ptr<AsyncCompletion> link_;
    };

    QCoro::Task<Turn> enter() {
        std::shared_ptr<AsyncCompletion> previous = tail_;
        auto mine = AsyncCompletion::create();
        tail_ = mine;
        if (previous && !previous->isDone()) {
            // From the event loop: the next operation never starts inside
            // the end of the one before it.
            co_await previous->waitIgnoringFailure(AsyncCompletion::Resume::FromEventLoop);
        }
        co_return Turn(std::move(mine));
    }

    bool isIdle() const { return !tail_ || tail_->isDone(); }

  private:
    std::shared_ptr<AsyncCompletion> tail_;
};

}  // namespace vf
