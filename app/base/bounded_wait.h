#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include "app/base/async_completion.h"
#include "app/base/clock.h"

namespace vf {

// How a bounded wait ended: the work completed or failed in time, or the
// time ran out first.
enum class BoundedWait { completed, failed, timedOut };

// Waits for `work`, but at most `ms` of the clock. Work that runs out goes
// on by itself and its end is dropped; a failure is not rethrown. The
// waiter goes on where the work or the time ended (Resume::InFinish) or
// later from the event loop (Resume::FromEventLoop). The clock must outlive
// the wait.
QCoro::Task<BoundedWait> awaitAtMost(
    Clock& clock, qint64 ms, QCoro::Task<> work,
    AsyncCompletion::Resume resume = AsyncCompletion::Resume::FromEventLoop);

}  // namespace vf
