#pragma once

#include <QCoroTask>
#include <QString>

#include "app/identity/security_context.h"

namespace vf {

inline constexpr int kHandOffConnectTimeoutMs = 100;
inline constexpr int kHandOffBoundMs = 2000;

// Asks an instance already running on this computer (127.0.0.1 at `port`)
// to bring its window forward: a POST of the show route with `token`. The
// running instance uses the same settings and so the same identity: only a
// server presenting this device's own certificate is asked, so a foreign
// program on the port learns nothing. True when it answered 2xx; every
// failure, and no answer within `boundMs`, is false.
QCoro::Task<bool> handOffToRunningInstance(StoredSecurityContext identity, int port, QString token,
                                           int boundMs = kHandOffBoundMs);

}  // namespace vf
