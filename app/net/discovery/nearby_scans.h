#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include "app/base/bounded_task_pool.h"
#include "app/net/discovery/discovery_seams.h"

namespace vf {

class MulticastDiscovery;

// The stream of one subnet scan: a probe result per host, in completion
// order; empty results are hosts that gave no device.
using ProbePool = BoundedTaskPool<std::optional<Device>>;

// The registry-side probing of the scans: the announcement, the paired
// devices, an address range and a local /24. Every probe goes through the
// prober and every device found through `upsertDevice`; nothing probes
// while the device is not discoverable.
class NearbyScans : public QObject {
    Q_OBJECT
  public:
    NearbyScans(DiscoveryContext context, MulticastDiscovery& multicast, QObject* parent = nullptr);
    ~NearbyScans() override;

    // Starts an announcement (not awaited): `force` past the throttle,
    // `burst` three times.
    void announce(bool force, bool burst = true);

    // Probes the paired devices not registered yet (of several sharing an
    // address, only the first).
    QCoro::Task<> probeFavoriteDevices(QList<PairedEndpoint> paired);

    // Probes the usable addresses of the range that are neither excluded nor
    // registered; true when the range was valid and at least one was probed.
    QCoro::Task<bool> scanAddressRange(QSet<QString> excluded, int port, QString range);

    // Probes the /24 of a local address (once at a time per address) and
    // registers what answers; `concurrency` defaults to the probe concurrency.
    QCoro::Task<> scanSubnet(QSet<QString> excluded, QString localIp, int port,
                             std::optional<int> concurrency = std::nullopt);
    // The probes of such a scan; a new scan of a subnet cancels the old one.
    std::shared_ptr<ProbePool> scanSubnetHosts(const QSet<QString>& excluded,
                                               const QString& localIp, int port,
                                               std::optional<int> concurrency = std::nullopt);

  private:
    // Reads the pool and registers every device, until the stream ends or
    // the device stops being discoverable.
    QCoro::Task<> registerFound(std::shared_ptr<ProbePool> pool);

    DiscoveryContext context_;
    MulticastDiscovery& multicast_;
    QHash<QString, std::shared_ptr<ProbePool>> subnetScans_;
};

}  // namespace vf
