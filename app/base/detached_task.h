#pragma once

#include <QString>
#include <utility>

#include <QCoroTask>

#include "app/base/logging.h"

namespace vf {

// Runs work that nobody waits for: a screen action, a scan or a command
// started and left running. A failure that nobody shows is logged at
// WARNING on `logger` as "<what> failed", with the error.
void runDetached(QCoro::Task<> work, QString what, const Logger& logger = loggers::screens());

namespace detail {
template <class T>
QCoro::Task<> withoutResult(QCoro::Task<T> work) {
    co_await std::move(work);
}
}  // namespace detail

// The same for work with a result; the result is dropped.
template <class T>
void runDetached(QCoro::Task<T> work, QString what, const Logger& logger = loggers::screens()) {
    runDetached(detail::withoutResult(std::move(work)), std::move(what), logger);
}

}  // namespace vf
