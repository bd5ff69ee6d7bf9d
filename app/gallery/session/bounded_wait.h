#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include "app/core/base/clock.h"

namespace vf {

// Waits for `work`, but at most `ms` of the clock: true when it ended in
// time (a failure counts as ended and is not rethrown), false when the wait
// ran out. Work that runs out goes on by itself and its end is dropped.
QCoro::Task<bool> awaitAtMost(Clock& clock, qint64 ms, QCoro::Task<> work);

}  // namespace vf
