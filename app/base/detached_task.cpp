/*
 * The wrapper coroutine owns the work and its text but holds the logger by reference, so the
 * logger must outlive the work.
 */
#include "app/base/detached_task.h"

#include <exception>

namespace vf {

namespace {

QCoro::Task<> runLogged(QCoro::Task<> work, QString what, const Logger& logger) {
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        logger.warning(what + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
    }
}

}  // namespace

void runDetached(QCoro::Task<> work, QString what, const Logger& logger) {
    runLogged(std::move(work), std::move(what), logger);
}

}  // namespace vf
