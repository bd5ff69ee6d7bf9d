/*
 * Awaits the work inside a wrapper coroutine whose own task is dropped, since a QCoro task starts
 * at once and runs on without its handle.
 */
#include "app/ui/settings/detached_task.h"

#include <exception>

#include "app/core/base/logging.h"

namespace vf {

namespace {

QCoro::Task<> runLogged(QCoro::Task<> work, QString what) {
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        loggers::screens().warning(what + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
    }
}

}  // namespace

void runDetached(QCoro::Task<> work, QString what) {
    runLogged(std::move(work), std::move(what));
}

}  // namespace vf
