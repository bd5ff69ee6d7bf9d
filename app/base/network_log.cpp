#include "app/base/network_log.h"

#include "app/base/logging.h"

namespace vf {

QString LogEntry::toString() const {
    return QStringLiteral("LogEntry(timestamp: ") + timestamp.toDisplayString() +
           QStringLiteral(", log: ") + log + QLatin1Char(')');
}

NetworkLogNotifier::NetworkLogNotifier(Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void NetworkLogNotifier::appendNetworkLog(const QString& text) {
    loggers::network().info(text);
    NetworkLog next = state_;
    next.append(LogEntry{clock_(), text});
    if (next.size() > kMaxEntries) {
        next.remove(0, next.size() - kMaxEntries);
    }
    state_ = std::move(next);
    emit changed();
}

void NetworkLogNotifier::clearNetworkLog() {
    state_ = NetworkLog{};
    emit changed();
}

QString logTimeFormat(const DateTime& time) {
    const DateTime::Fields f = time.fields();
    return QString::asprintf("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

const Provider<NetworkLogNotifier> networkLogProvider{
    "networkLogProvider", [](AppContainer&) { return std::make_shared<NetworkLogNotifier>(); }};

}  // namespace vf
