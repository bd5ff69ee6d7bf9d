#include "tests/support/test_helpers.h"

#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

namespace vf::test {

LogCapture::LogCapture(LogLevel rootLevel) : previousLevel_(logging::rootLevel()) {
    logging::setRootLevel(rootLevel);
    logging::setListener(&logging::printLogRecord);
    logging::setLineSink([this](const QString& line) { lines_ << line; });
}

LogCapture::~LogCapture() {
    logging::setLineSink({});
    logging::setListener({});
    logging::setRootLevel(previousLevel_);
}

bool LogCapture::contains(const QString& fragment) const {
    for (const QString& line : lines_) {
        if (line.contains(fragment)) {
            return true;
        }
    }
    return false;
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

qint64 cpuTimeMsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

TemporaryHome::TemporaryHome()
    : oldHome_(qgetenv("HOME")),
      oldData_(qgetenv("XDG_DATA_HOME")),
      oldCache_(qgetenv("XDG_CACHE_HOME")),
      oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/.config")).toUtf8());
}

TemporaryHome::~TemporaryHome() {
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("HOME", oldHome_);
    restore("XDG_DATA_HOME", oldData_);
    restore("XDG_CACHE_HOME", oldCache_);
    restore("XDG_CONFIG_HOME", oldConfig_);
}

}  // namespace vf::test
