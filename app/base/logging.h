#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/base/date_time.h"

namespace vf {

// Severities in increasing order. The root level decides what is printed:
// `All` lets FINE through (verbose mode), `Info` is the default.
enum class LogLevel { all = 0, fine = 500, info = 800, warning = 900 };

QString logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::info;
    QString message;
    QString loggerName;
    DateTime time;
    QString error;       // empty: none
    QString stackTrace;  // empty: none
};

// One named logger per component. Loggers have no level of their own: the
// root level applies to all of them.
class Logger {
  public:
    explicit Logger(const char* name);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    QString name() const { return QString::fromLatin1(name_); }
    const QLoggingCategory& category() const { return category_; }

    void log(LogLevel level, const QString& message, const QString& error = {},
             const QString& stackTrace = {}) const;
    void fine(const QString& message) const { log(LogLevel::fine, message); }
    void info(const QString& message) const { log(LogLevel::info, message); }
    void warning(const QString& message, const QString& error = {},
                 const QString& stackTrace = {}) const {
        log(LogLevel::warning, message, error, stackTrace);
    }
    bool isLoggable(LogLevel level) const;

  private:
    const char* name_;
    QLoggingCategory category_;
};

namespace logging {

using Listener = std::function<void(const LogRecord&)>;
using LineSink = std::function<void(const QString& line)>;

void setRootLevel(LogLevel level);
LogLevel rootLevel();

// Attaches the one listener of all records; records made before a listener
// is attached are dropped. Passing an empty function detaches it.
void setListener(Listener listener);

// Routes Qt's own messages (qWarning and friends) through the same listener,
// under the name of their category.
void installQtMessageHandler();

// The lines one record prints as: the formatted line, then the error and the
// stack trace each on lines of their own.
QStringList formatLogRecord(const LogRecord& record);

// Writes each line of formatLogRecord to the line sink (standard output
// unless replaced, for tests).
void printLogRecord(const LogRecord& record);
void setLineSink(LineSink sink);

// The root level the command line asks for: All with "-v" or "--verbose"
// given as whole arguments, else Info.
LogLevel rootLevelForArguments(const QStringList& arguments);

}  // namespace logging

// The application's named loggers.
namespace loggers {
const Logger& init();
const Logger& windowWatcher();
const Logger& trayHelper();
const Logger& autoStartHelper();
const Logger& cmdHelper();
const Logger& network();
const Logger& networkInfo();
const Logger& server();
const Logger& mdns();
const Logger& multicast();
const Logger& nearbyDevices();
const Logger& galleryLibrary();
const Logger& gallerySession();
const Logger& nativeGalleryRendition();
const Logger& galleryPicker();
const Logger& recentTab();
const Logger& showTab();
const Logger& screens();
}  // namespace loggers

}  // namespace vf
