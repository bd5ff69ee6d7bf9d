#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <stdexcept>

#include "app/base/host_channel.h"

namespace vf {

// Why a host-channel call gave no value.
class HostCallError : public std::runtime_error {
  public:
    enum class Kind {
        noChannel,        // no host channel in this process
        error,            // the host answered with an error
        notImplemented,   // the host does not know the method
        unexpectedValue,  // the answer is not of the kind the caller expects
        closed            // the application is quitting: no answer is waited for
    };
    HostCallError(Kind kind, QString code, const QString& message);

    Kind kind() const { return kind_; }
    const QString& code() const { return code_; }  // the host's error code, else empty

  private:
    Kind kind_;
    QString code_;
};

// Calls a method on the host channel and waits for its one answer: the
// success value (an invalid QVariant for null), else HostCallError. There
// is no time-out: the host answers every call.
QCoro::Task<QVariant> invokeHostMethod(HostChannel* channel, QString method,
                                       QVariant arguments = {});

// Called at quit, while the application's services still exist and just
// before they are torn down. Every call still waiting for its answer goes on
// at once with HostCallError (closed), so that the coroutines waiting for it
// end while the objects they use are alive, instead of staying suspended
// until the process ends; the host's late answers are dropped. Every call
// made from then on fails the same way at once, without reaching the host.
void closeHostCalls();

}  // namespace vf
