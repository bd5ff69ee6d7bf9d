#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/base/app_container.h"
#include "app/base/date_time.h"

namespace vf {

// One line of the in-app network log.
struct LogEntry {
    DateTime timestamp;  // local time at which the line was added
    QString log;

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
    QString toString() const;
};

using NetworkLog = QList<LogEntry>;

// Holds the newest lines about discovery, probing and shows. Every change
// publishes a new list; the list lives in memory only.
class NetworkLogNotifier : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxEntries = 300;
    using Clock = std::function<DateTime()>;

    explicit NetworkLogNotifier(Clock clock = &DateTime::nowLocal, QObject* parent = nullptr);

    const NetworkLog& state() const { return state_; }

    // Logs the text at INFO on `Network`, then appends it, keeping the newest 300.
    void appendNetworkLog(const QString& text);
    void clearNetworkLog();

  signals:
    void changed();

  private:
    Clock clock_;
    NetworkLog state_;
};

// "HH:mm:ss", the time form the network-log screen shows each entry with.
QString logTimeFormat(const DateTime& time);

// The network log of the running application, created empty on first use.
extern const Provider<NetworkLogNotifier> networkLogProvider;

}  // namespace vf
