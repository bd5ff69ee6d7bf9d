#pragma once

#include <QObject>

class QSocketNotifier;

namespace vf {

// Connectivity changes of the network namespace this process runs in: an
// rtnetlink socket subscribed to link and IPv4 address changes, read from
// the event loop. Each batch of kernel messages emits `changed` once; what
// changed is not looked at.
class RtnetlinkConnectivityMonitor : public QObject {
    Q_OBJECT
  public:
    explicit RtnetlinkConnectivityMonitor(QObject* parent = nullptr);
    ~RtnetlinkConnectivityMonitor() override;

    // False when the socket could not be opened (no notifications then).
    bool isWatching() const { return fd_ >= 0; }

  signals:
    void changed();

  private:
    void drain();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vf
