/*
 * Turns the host channel's callback answers into coroutines and builds the app's window and
 * network queries on them. `invokeHostMethod` waits through `HostCallAwaiter` and converts error
 * answers into `HostCallError`. The helpers above it catch those and return an empty optional,
 * which tells the public functions to use the platform's own answer instead. The overloads without
 * a channel parameter fill in the host environment and delegate.
 */
#include "app/core/host_channel_calls.h"

#include <QQuickWindow>
#include <coroutine>
#include <memory>
#include <optional>

#include "app/core/host_environment.h"

namespace vf {

namespace {

// Suspends the awaiting coroutine until the channel answers the call, and
// goes on at once when the answer comes during the call itself.
class HostCallAwaiter {
  public:
    HostCallAwaiter(HostChannel* channel, QString method, QVariant arguments)
        : channel_(channel), method_(std::move(method)), arguments_(std::move(arguments)) {}

    // Always goes through `await_suspend`, because the call itself is made there.
    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        state_->calling = true;
        // The callback shares ownership of the state, so a late or repeated answer still finds
        // valid memory after the awaiter is gone.
        channel_->invokeMethod(method_, arguments_, [state = state_](const HostReply& reply) {
            if (state->reply) {
                return;  // only the first answer counts
            }
            state->reply = reply;
            // During the call the coroutine must not be resumed from here; `await_suspend` sees
            // the stored reply and continues it.
            if (!state->calling) {
                // The handle is cleared before resuming, so it cannot be used a second time.
                std::exchange(state->waiter, {}).resume();
            }
        });
        state_->calling = false;
        // False means the reply is already there, and the coroutine continues without suspending.
        return !state_->reply.has_value();
    }

    // Reached only once a reply is stored, by either path.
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

// The host's list, or nothing when any part of it is not as expected.
std::optional<QList<InterfaceAddress>> interfaceAddressesFromReply(const QVariant& reply) {
    // A null answer arrives as an invalid QVariant and is turned away here too.
    if (reply.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QList<InterfaceAddress> addresses;
    for (const QVariant& element : reply.toList()) {
        std::optional<InterfaceAddress> address = interfaceAddressFromMap(element);
        if (!address) {
            // One bad entry drops the whole list, so a partial result never hides the fallback. An
            // empty list is still a valid answer.
            return std::nullopt;
        }
        addresses.append(std::move(*address));
    }
    return addresses;
}

QCoro::Task<std::optional<QList<InterfaceAddress>>> hostInterfaceAddresses(HostChannel* channel) {
    try {
        co_return interfaceAddressesFromReply(
            co_await invokeHostMethod(channel, QStringLiteral("getNetworkInterfaceAddresses")));
    } catch (const std::exception&) {
        // Covers a missing channel as well, which `invokeHostMethod` reports by throwing.
        co_return std::nullopt;
    }
}

// The host's on-top answer; nothing when the host cannot give one.
QCoro::Task<std::optional<bool>> hostSaysOnTop(HostChannel* channel) {
    try {
        const QVariant reply =
            co_await invokeHostMethod(channel, QStringLiteral("isAppWindowOnTop"));
        if (!reply.isValid()) {
            // Null is an answer, "not on top", and so differs from the empty optional that sends
            // the caller to the focus check.
            co_return false;
        }
        if (reply.typeId() == QMetaType::Bool) {
            co_return reply.toBool();
        }
    } catch (const std::exception&) {
    }
    // Reached after an exception or a value that is neither null nor a bool.
    co_return std::nullopt;
}

}  // namespace

HostCallError::HostCallError(Kind kind, QString code, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), code_(std::move(code)) {}

// The method name and arguments are taken by value so that they live in the coroutine across the
// wait.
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
            // Leaves the switch for the throw below, which also catches a kind outside the enum.
            break;
    }
    throw HostCallError(HostCallError::Kind::notImplemented, {},
                        method + QStringLiteral(" is not implemented by the host"));
}

bool QWindowQueries::isVisible() const {
    return window_ && window_->isVisible();
}

bool QWindowQueries::isMinimized() const {
    // `windowStates` is a set of flags, so a window both maximised and minimised counts as
    // minimised.
    return window_ && (window_->windowStates() & Qt::WindowMinimized);
}

bool QWindowQueries::isFocused() const {
    return window_ && window_->isActive();
}

QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces(HostChannel* channel,
                                                              NetworkInterfaceLister& lister) {
    if (std::optional<QList<InterfaceAddress>> fromHost =
            co_await hostInterfaceAddresses(channel)) {
        co_return *fromHost;
    }
    QList<InterfaceAddress> addresses;
    for (const NetworkInterface& iface : co_await lister.listNetworkInterfaces()) {
        for (const QString& address : iface.addresses) {
            // The address becomes one entry per interface address; an interface without addresses
            // adds none.
            addresses.append(
                InterfaceAddress{address, iface.name, iface.index, std::nullopt, true, true});
        }
    }
    co_return addresses;
}

QCoro::Task<bool> appWindowIsOnTop(HostChannel* channel, const AppWindowQueries& window) {
    if (!window.isVisible() || window.isMinimized()) {
        co_return false;
    }
    if (const std::optional<bool> onTop = co_await hostSaysOnTop(channel)) {
        co_return *onTop;
    }
    co_return window.isFocused();
}

QCoro::Task<> centerAppWindow(HostChannel* channel) {
    try {
        co_await invokeHostMethod(channel, QStringLiteral("centerWindow"));
    } catch (const std::exception&) {
        // The window stays where the host created it.
    }
}

QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces() {
    // The lister lives in this coroutine's frame, and awaiting here keeps it alive until the inner
    // call is done.
    SystemNetworkInterfaceLister lister;
    co_return co_await getHostNetworkInterfaces(hostEnvironment().channel, lister);
}

QCoro::Task<bool> appWindowIsOnTop() {
    const QWindowQueries window(hostEnvironment().window);
    co_return co_await appWindowIsOnTop(hostEnvironment().channel, window);
}

QCoro::Task<> centerAppWindow() {
    co_await centerAppWindow(hostEnvironment().channel);
}

}  // namespace vf
