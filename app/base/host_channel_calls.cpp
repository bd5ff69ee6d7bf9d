#include "app/base/host_channel_calls.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/host_environment.h"

namespace vf {

namespace {

// One call's wait for its answer.
struct HostCallState {
    std::optional<HostReply> reply;
    std::coroutine_handle<> waiter;
    bool calling = false;
    bool closed = false;  // given up at quit: the caller goes on without an answer
};

// The calls whose callers are suspended until their answer, and whether
// the application is quitting.
struct HostCalls {
    bool closed = false;
    std::vector<std::shared_ptr<HostCallState>> waiting;

    void forget(const std::shared_ptr<HostCallState>& state) {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), state), waiting.end());
    }
};

HostCalls& hostCalls() {
    static HostCalls calls;
    return calls;
}

// Suspends the awaiting coroutine until the channel answers the call, and
// goes on at once when the answer comes during the call itself. Gives
// nothing when the call was given up at quit.
class HostCallAwaiter {
  public:
    HostCallAwaiter(HostChannel* channel, QString method, QVariant arguments)
        : channel_(channel), method_(std::move(method)), arguments_(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        state_->calling = true;
        channel_->invokeMethod(method_, arguments_, [state = state_](const HostReply& reply) {
            if (state->reply || state->closed) {
                return;  // only the first answer counts, and none after quit
            }
            state->reply = reply;
            if (!state->calling) {
                hostCalls().forget(state);
                std::exchange(state->waiter, {}).resume();
            }
        });
        state_->calling = false;
        if (state_->reply) {
            return false;
        }
        if (hostCalls().closed) {
            state_->closed = true;  // the quit came during the call
            return false;
        }
        hostCalls().waiting.push_back(state_);
        return true;
    }

    std::optional<HostReply> await_resume() {
        return state_->closed ? std::nullopt : state_->reply;
    }

  private:
    HostChannel* channel_;
    QString method_;
    QVariant arguments_;
    std::shared_ptr<HostCallState> state_ = std::make_shared<HostCallState>();
};

HostCallError closedError(const QString& method) {
    return HostCallError(HostCallError::Kind::closed, {},
                         method + QStringLiteral(" has no answer: the application is quitting"));
}

}  // namespace

void closeHostCalls() {
    HostCalls& calls = hostCalls();
    calls.closed = true;
    // Taken out first: a caller that goes on may make or end other calls.
    const std::vector<std::shared_ptr<HostCallState>> waiting = std::exchange(calls.waiting, {});
    for (const std::shared_ptr<HostCallState>& state : waiting) {
        if (!state->waiter) {
            continue;  // answered meanwhile, and resumed by its answer
        }
        state->closed = true;
        std::exchange(state->waiter, {}).resume();
    }
}

HostCallError::HostCallError(Kind kind, QString code, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), code_(std::move(code)) {}

QCoro::Task<QVariant> invokeHostMethod(HostChannel* channel, QString method, QVariant arguments) {
    if (!channel) {
        throw HostCallError(HostCallError::Kind::noChannel, {},
                            QStringLiteral("No host channel for ") + method);
    }
    if (hostCalls().closed) {
        throw closedError(method);
    }
    HostCallAwaiter call(channel, method, std::move(arguments));
    const std::optional<HostReply> answer = co_await call;
    if (!answer) {
        throw closedError(method);
    }
    const HostReply& reply = *answer;
    switch (reply.kind) {
        case HostReply::Kind::success:
            co_return reply.value;
        case HostReply::Kind::error:
            throw HostCallError(HostCallError::Kind::error, reply.errorCode, reply.errorMessage);
        case HostReply::Kind::notImplemented:
            break;
    }
    throw HostCallError(HostCallError::Kind::notImplemented, {},
                        method + QStringLiteral(" is not implemented by the host"));
}

}  // namespace vf
