#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "app/base/logging.h"

namespace vf::test {

// Captures the printed log lines while alive, at the given root level.
class LogCapture {
  public:
    explicit LogCapture(LogLevel rootLevel = LogLevel::all);
    ~LogCapture();
    const QStringList& lines() const { return lines_; }
    bool contains(const QString& fragment) const;
    void clear() { lines_.clear(); }

  private:
    QStringList lines_;
    LogLevel previousLevel_;
};

// Puts this process in a fixed zone while alive.
class ZoneScope {
  public:
    explicit ZoneScope(const char* tz)
        : old_(qgetenv("TZ")), hadOld_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_) {
            qputenv("TZ", old_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

  private:
    QByteArray old_;
    bool hadOld_;
};

// A temporary HOME with its own XDG folders, so QStandardPaths points into it.
class TemporaryHome {
  public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldData_, oldCache_, oldConfig_;
};

// The resident memory (VmRSS) of a running process in KiB; -1 when it
// cannot be read (no such process, or no /proc).
qint64 residentKiB(qint64 pid);
// The CPU time (user and system) a running process has used so far, in
// milliseconds; -1 when it cannot be read.
qint64 cpuTimeMsOf(qint64 pid);

// Runs the task on a nested event loop until it ends; throws when it has not
// ended within the timeout, and rethrows what the task threw.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void runTask(QCoro::Task<> task, int timeoutMs = 30000) {
    runTask(
        [&]() -> QCoro::Task<bool> {
            co_await task;
            co_return true;
        }(),
        timeoutMs);
}

}  // namespace vf::test
