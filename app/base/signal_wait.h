#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "app/base/async_completion.h"

namespace vf {

// A wait for a signal, a time-out, or whichever comes first of several
// signals. The waiting coroutine is resumed from the event loop, never
// inside the emission, once; a watched signal that fires again before or
// after that, a time-out that passes meanwhile, or a sender that is
// destroyed changes nothing more. What the connections can still reach
// after the wait has ended is only the shared state below, never the
// waiting coroutine, so the wait may end (and its coroutine finish) before
// every queued delivery has arrived.
//
//     SignalWait wait(5s);
//     wait.endOn(channel, &Channel::answered);
//     wait.endOn(body, &RequestBody::connectionClosed);
//     const bool signalled = co_await wait.ended();
//
// A destroyed (or null) sender ends the wait too, as "no signal".
class SignalWait {
  public:
    // Without a time-out the wait ends only on a watched signal or a
    // destroyed sender.
    explicit SignalWait(std::optional<std::chrono::milliseconds> timeout)
        : state_(std::make_shared<State>()) {
        if (timeout) {
            auto* timer = new QTimer(state_->context);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, state_->context,
                             [state = state_] { end(state); });
            timer->start(*timeout);
        }
    }
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    ~SignalWait() {
        state_->abandoned = true;
        for (const QPointer<QObject>& sender : state_->senders) {
            if (sender) {
                QObject::disconnect(sender, nullptr, state_->context, nullptr);
            }
        }
        // Later: this may run inside a delivery to the context or its timer.
        state_->context->deleteLater();
    }

    // Ends the wait when `sender` emits `signal`, or when it is destroyed.
    template <class Sender, class Signal>
    void endOn(Sender* sender, Signal signal) {
        if (!sender) {
            post(state_, false);
            return;
        }
        state_->senders.emplace_back(sender);
        QObject::connect(
            sender, signal, state_->context, [state = state_](auto&&...) { post(state, true); },
            Qt::DirectConnection);
        QObject::connect(
            sender, &QObject::destroyed, state_->context, [state = state_] { post(state, false); },
            Qt::DirectConnection);
    }

    // Waits for the end: true when a watched signal came. Await it once.
    QCoro::Task<bool> ended() {
        std::shared_ptr<State> state = state_;
        co_await state->done->waitIgnoringFailure();
        co_return state->signalled;
    }

  private:
    struct State {
        // The receiver of every connection of the wait; deleted with it.
        QObject* context = new QObject;
        std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
        std::vector<QPointer<QObject>> senders;
        bool signalled = false;
        bool posted = false;     // the end is on its way through the event loop
        bool abandoned = false;  // the wait went away: resume nothing
    };

    // Called inside an emission: the end goes through the event loop.
    static void post(const std::shared_ptr<State>& state, bool bySignal) {
        if (state->posted || state->done->isDone()) {
            return;
        }
        state->posted = true;
        state->signalled = bySignal;
        QMetaObject::invokeMethod(
            state->context, [state] { end(state); }, Qt::QueuedConnection);
    }
    static void end(const std::shared_ptr<State>& state) {
        if (!state->abandoned) {
            state->done->finish();
        }
    }

    std::shared_ptr<State> state_;
};

// Waits until `sender` emits `signal` (true), `timeout` passes or the
// sender is destroyed (false).
template <class Sender, class Signal>
QCoro::Task<bool> waitForSignal(Sender* sender, Signal signal,
                                std::optional<std::chrono::milliseconds> timeout) {
    SignalWait wait(timeout);
    wait.endOn(sender, signal);
    co_return co_await wait.ended();
}

}  // namespace vf
