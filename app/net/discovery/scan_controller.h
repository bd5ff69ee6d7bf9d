#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

#include "app/net/discovery/discovery_seams.h"
#include "app/net/discovery/network_restart.h"

namespace vf {

class Heartbeat;
class MulticastDiscovery;
class NearbyScans;

// Runs the scans and the network restarts. The smart scan is the full
// discovery run (recheck, DNS-SD browse, announcement, paired devices, then
// the configured range or the local /24s); the quick scan is the light one.
// Neither runs without a server or while a smart scan runs.
class ScanController : public QObject {
    Q_OBJECT
  public:
    ScanController(DiscoveryContext context, MulticastDiscovery& multicast, Heartbeat& heartbeat,
                   NearbyScans& scans, QObject* parent = nullptr);
    ~ScanController() override;

    QCoro::Task<> smartScan(bool quick = false, bool force = false);
    QCoro::Task<> quickScan(bool force = false);
    // The scan button: a forced smart scan.
    QCoro::Task<> refreshNearbyDevices();

    // Rebuilds discovery on the current network; coalesced (RestartCoalescer).
    QCoro::Task<> requestNetworkRestart();
    // One rebuild pass.
    QCoro::Task<> restartNetworkServices();
    // For the settings screen after a server restart.
    QCoro::Task<bool> restartMulticastDiscovery();
    // Return to the foreground: the listener restarted whatever the setting says.
    QCoro::Task<> restartMulticastListener();
    QCoro::Task<> awaitMulticastIdle();
    QCoro::Task<bool> isOwnServerReachable(int port);

    const RestartCoalescer& restarts() const { return restarts_; }

  private:
    QCoro::Task<> runSmartScanSteps(bool quick, bool force);

    DiscoveryContext context_;
    MulticastDiscovery& multicast_;
    Heartbeat& heartbeat_;
    NearbyScans& scans_;
    RestartCoalescer restarts_;
};

}  // namespace vf
