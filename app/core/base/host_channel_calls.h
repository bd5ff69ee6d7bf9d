#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <stdexcept>

#include "app/core/base/host_channel.h"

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

}  // namespace vf
