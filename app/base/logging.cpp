#include "app/base/logging.h"

#include <atomic>
#include <cstdio>

#include "app/base/name_table.h"

namespace vf {

namespace {

std::atomic<int> g_rootLevel{static_cast<int>(LogLevel::info)};

logging::Listener& listenerSlot() {
    static logging::Listener listener;
    return listener;
}

logging::LineSink& sinkSlot() {
    static logging::LineSink sink;
    return sink;
}

void writeStdout(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogLevel levelForQtMessage(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return LogLevel::fine;
        case QtInfoMsg:
            return LogLevel::info;
        default:
            return LogLevel::warning;
    }
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const LogLevel level = levelForQtMessage(type);
    if (static_cast<int>(level) < g_rootLevel.load()) {
        return;
    }
    const logging::Listener& listener = listenerSlot();
    if (!listener) {
        return;
    }
    LogRecord record;
    record.level = level;
    record.message = message;
    record.loggerName = QString::fromLatin1(context.category ? context.category : "default");
    record.time = DateTime::nowLocal();
    listener(record);
}

}  // namespace

namespace {
constexpr NameTable<LogLevel, 4> kLogLevelNames{{{{LogLevel::all, "ALL"},
                                                  {LogLevel::fine, "FINE"},
                                                  {LogLevel::info, "INFO"},
                                                  {LogLevel::warning, "WARNING"}}},
                                                LogLevel::info};
}  // namespace

QString logLevelName(LogLevel level) {
    return kLogLevelNames.nameOf(level);
}

Logger::Logger(const char* name) : name_(name), category_(name) {}

bool Logger::isLoggable(LogLevel level) const {
    return static_cast<int>(level) >= g_rootLevel.load();
}

void Logger::log(LogLevel level, const QString& message, const QString& error,
                 const QString& stackTrace) const {
    if (!isLoggable(level)) {
        return;
    }
    const logging::Listener& listener = listenerSlot();
    if (!listener) {
        return;
    }
    listener(LogRecord{level, message, name(), DateTime::nowLocal(), error, stackTrace});
}

namespace logging {

void setRootLevel(LogLevel level) {
    g_rootLevel.store(static_cast<int>(level));
}
LogLevel rootLevel() {
    return static_cast<LogLevel>(g_rootLevel.load());
}

void setListener(Listener listener) {
    listenerSlot() = std::move(listener);
}

void installQtMessageHandler() {
    qInstallMessageHandler(qtMessageHandler);
}

QStringList formatLogRecord(const LogRecord& record) {
    const QString level =
        QStringLiteral("[%1]").arg(logLevelName(record.level)).rightJustified(9, QLatin1Char(' '));
    QStringList lines;
    lines << record.time.toLocal().toDisplayString() + QLatin1Char(' ') + level +
                 QStringLiteral(" [") + record.loggerName + QStringLiteral("] ") + record.message;
    if (!record.error.isEmpty()) {
        lines << record.error;
    }
    if (!record.stackTrace.isEmpty()) {
        lines << record.stackTrace;
    }
    return lines;
}

void printLogRecord(const LogRecord& record) {
    const LineSink& sink = sinkSlot();
    for (const QString& line : formatLogRecord(record)) {
        if (sink) {
            sink(line);
        } else {
            writeStdout(line);
        }
    }
}

void setLineSink(LineSink sink) {
    sinkSlot() = std::move(sink);
}

LogLevel rootLevelForArguments(const QStringList& arguments) {
    const bool verbose = arguments.contains(QStringLiteral("-v"), Qt::CaseSensitive) ||
                         arguments.contains(QStringLiteral("--verbose"), Qt::CaseSensitive);
    return verbose ? LogLevel::all : LogLevel::info;
}

}  // namespace logging

namespace loggers {
#define VF_DEFINE_LOGGER(fn, name)   \
    const Logger& fn() {             \
        static const Logger l(name); \
        return l;                    \
    }
VF_DEFINE_LOGGER(init, "Init")
VF_DEFINE_LOGGER(windowWatcher, "WindowWatcher")
VF_DEFINE_LOGGER(trayHelper, "TrayHelper")
VF_DEFINE_LOGGER(autoStartHelper, "AutoStartHelper")
VF_DEFINE_LOGGER(cmdHelper, "CmdHelper")
VF_DEFINE_LOGGER(network, "Network")
VF_DEFINE_LOGGER(networkInfo, "NetworkInfo")
VF_DEFINE_LOGGER(server, "Server")
VF_DEFINE_LOGGER(mdns, "Mdns")
VF_DEFINE_LOGGER(multicast, "Multicast")
VF_DEFINE_LOGGER(nearbyDevices, "NearbyDevices")
VF_DEFINE_LOGGER(galleryLibrary, "GalleryLibrary")
VF_DEFINE_LOGGER(gallerySession, "GallerySession")
VF_DEFINE_LOGGER(nativeGalleryRendition, "NativeGalleryRendition")
VF_DEFINE_LOGGER(galleryPicker, "GalleryPicker")
VF_DEFINE_LOGGER(recentTab, "RecentTab")
VF_DEFINE_LOGGER(showTab, "ShowTab")
VF_DEFINE_LOGGER(screens, "AppScreens")
#undef VF_DEFINE_LOGGER
}  // namespace loggers

}  // namespace vf
