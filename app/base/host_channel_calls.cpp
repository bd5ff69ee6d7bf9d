#include "app/base/host_channel_calls.h"

#include <coroutine>
#include <memory>
#include <optional>

#include "app/base/host_environment.h"

namespace vf {

namespace {

bool& hostCallersResumed() {
    static bool resumed = true;
    return resumed;
}

// Suspends the awaiting coroutine until the channel answers the call, and
// goes on at once when the answer comes during the call itself.
class HostCallAwaiter {
  public:
    HostCallAwaiter(HostChannel* channel, QString method, QVariant arguments)
        : channel_(channel), method_(std::move(method)), arguments_(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        state_->calling = true;
        channel_->invokeMethod(method_, arguments_, [state = state_](const HostReply& reply) {
            if (state->reply) {
                return;  // only the first answer counts
            }
            state->reply = reply;
            if (!state->calling && hostCallersResumed()) {
                std::exchange(state->waiter, {}).resume();
            }
        });
        state_->calling = false;
        return !state_->reply.has_value();
    }

    HostReply await_resume() { return *state_->reply; }

  private:
    struct State {
        std::optional<HostReply> reply;
        std::coroutine_handle<> waiter;
        bool calling = false;
    };
    HostChannel* channel_;
    QString method_;
    QVariant arguments_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

void stopResumingHostCallers() {
    hostCallersResumed() = false;
}

HostCallError::HostCallError(Kind kind, QString code, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), code_(std::move(code)) {}

QCoro::Task<QVariant> invokeHostMethod(HostChannel* channel, QString method, QVariant arguments) {
    if (!channel) {
        throw HostCallError(HostCallError::Kind::noChannel, {},
                            QStringLiteral("No host channel for ") + method);
    }
    const HostReply reply = co_await HostCallAwaiter(channel, method, std::move(arguments));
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
