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
        noChannel,       // no host channel in this process
        error,           // the host answered with an error
        notImplemented,  // the host does not know the method
        unexpectedValue  // the answer is not of the kind the caller expects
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

// Called when the application's services are torn down at quit. The host
// still answers the calls that are waiting (while it closes its window and
// its channel), but the coroutines that wait for them belong to the services
// just destroyed: from now on an answer no longer resumes its caller, which
// stays suspended until the process ends.
void stopResumingHostCallers();

}  // namespace vf
