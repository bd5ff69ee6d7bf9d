/*
 * Turns lists of candidate addresses into bounded pools of probes and feeds the devices they find
 * to the registry. Each scan first drops addresses the registry already holds, builds one task per
 * remaining address and starts a pool; registerFound then reads that pool result by result and
 * upserts the devices. The registry is shared state that can change during any wait, so
 * discoverability is tested again after each result. Subnet pools are also kept per local address,
 * so that a newer scan or the destructor can cancel them.
 */
#include "app/net/discovery/nearby_scans.h"

#include <QPointer>
#include <vector>

#include "app/net/discovery/ip_range.h"
#include "app/net/discovery/multicast_discovery.h"

namespace vf {

NearbyScans::NearbyScans(DiscoveryContext context, MulticastDiscovery& multicast, QObject* parent)
    : QObject(parent), context_(std::move(context)), multicast_(multicast) {}

// A reader suspended in registerFound shares ownership of its pool, so dropping the map entries
// alone would not end the probes; each pool is cancelled first.
NearbyScans::~NearbyScans() {
    for (const std::shared_ptr<ProbePool>& pool : std::as_const(subnetScans_)) {
        pool->cancelPool();
    }
    subnetScans_.clear();
}

void NearbyScans::announce(bool force, bool burst) {
    if (!context_.registry->discoverable()) {
        return;
    }
    AnnouncementFlags flags;
    flags.force = force;
    flags.burst = burst;
    multicast_.sendMulticastAnnouncement(flags);  // runs on by itself
}

QCoro::Task<> NearbyScans::registerFound(std::shared_ptr<ProbePool> pool) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    // The outer optional is empty when the stream has ended, the inner one when a host gave no
    // device; only the first ends the loop.
    while (std::optional<std::optional<Device>> result = co_await pool->next()) {
        // Discoverability may have been switched off while waiting, in which case even a device
        // just found is dropped unregistered.
        if (!registry->discoverable()) {
            pool->stopListening();
            break;
        }
        if (*result) {
            registry->upsertDevice(**result);
        }
    }
}

QCoro::Task<> NearbyScans::probeFavoriteDevices(QList<PairedEndpoint> paired) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    const std::shared_ptr<PeerProber> prober = context_.prober;
    if (!registry->discoverable()) {
        co_return;
    }
    std::vector<ProbePool::TaskFactory> tasks;
    for (const PairedEndpoint& device : paired) {
        // Finds the first entry with this address. If A and B both list one address, B's lookup
        // returns A, the fingerprints differ and only A is probed.
        const auto first = std::find_if(paired.cbegin(), paired.cend(),
                                        [&](const PairedEndpoint& p) { return p.ip == device.ip; });
        if (first->fingerprint != device.fingerprint || registry->containsAddress(device.ip)) {
            continue;
        }
        tasks.push_back([prober, device] {
            return prober->probeDevice(device.ip, device.port, device.fingerprint);
        });
    }
    if (tasks.empty()) {
        co_return;
    }
    co_await registerFound(ProbePool::start(context_.limits.probeConcurrency, std::move(tasks)));
}

QCoro::Task<bool> NearbyScans::scanAddressRange(QSet<QString> excluded, int port, QString range) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    const std::shared_ptr<PeerProber> prober = context_.prober;
    if (!registry->discoverable()) {
        co_return false;
    }
    const std::optional<IpRange> parsed = parseIpRange(range, context_.limits.maxRangeAddresses);
    if (!parsed) {
        co_return false;
    }
    std::vector<ProbePool::TaskFactory> tasks;
    // The counter is 64 bits wide so that a range ending at 4294967295 (the last IPv4 address)
    // ends the loop; a 32-bit counter would wrap to 0 and never pass the end.
    for (quint64 value = parsed->start; value <= parsed->end; ++value) {
        const QString address = intToIpv4(static_cast<quint32>(value));
        if (!isUsableHostAddress(address) || excluded.contains(address) ||
            registry->containsAddress(address)) {
            continue;
        }
        tasks.push_back(
            [prober, address, port] { return prober->probeDevice(address, port, std::nullopt); });
    }
    // A valid range whose addresses are all unusable, excluded or registered also answers false,
    // since nothing was probed.
    if (tasks.empty()) {
        co_return false;
    }
    co_await registerFound(ProbePool::start(context_.limits.probeConcurrency, std::move(tasks)));
    co_return true;
}

// Leaves the tests for discoverability and for a scan already running to scanSubnet; here a second
// call for the same local address replaces the first.
std::shared_ptr<ProbePool> NearbyScans::scanSubnetHosts(const QSet<QString>& excluded,
                                                        const QString& localIp, int port,
                                                        std::optional<int> concurrency) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    const std::shared_ptr<PeerProber> prober = context_.prober;
    QStringList hosts;
    if (const std::optional<quint32> local = ipv4ToInt(localIp)) {
        const quint32 base = subnetOf(*local);
        // Runs over host numbers 1 to 254, leaving out the network and broadcast addresses. For a
        // local address ending in .20 that is .1 to .254 without .20, so at most 253 probes.
        for (quint32 host = base + 1; host <= base + 254; ++host) {
            const QString address = intToIpv4(host);
            if (host == *local || excluded.contains(address) ||
                registry->containsAddress(address)) {
                continue;
            }
            hosts.append(address);
        }
    }
    // Also reached when the local address does not parse as IPv4, because the list then stays
    // empty.
    if (hosts.isEmpty()) {
        hosts.append(localIp);  // a probe of this device, which yields none
    }
    if (const std::shared_ptr<ProbePool> previous = subnetScans_.value(localIp)) {
        previous->cancelPool();
    }
    std::vector<ProbePool::TaskFactory> tasks;
    for (const QString& host : std::as_const(hosts)) {
        tasks.push_back([registry, prober, host, port]() -> QCoro::Task<std::optional<Device>> {
            // Tested again when the task starts: with limited concurrency it may have waited long
            // enough for another path to register the host.
            if (registry->containsAddress(host)) {
                co_return std::nullopt;
            }
            co_return co_await prober->probeDevice(host, port, std::nullopt);
        });
    }
    auto pool =
        ProbePool::start(concurrency.value_or(context_.limits.probeConcurrency), std::move(tasks));
    subnetScans_.insert(localIp, pool);
    return pool;
}

QCoro::Task<> NearbyScans::scanSubnet(QSet<QString> excluded, QString localIp, int port,
                                      std::optional<int> concurrency) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    // No wait lies between this test and addRunningIp, so two calls on the event loop cannot both
    // start a scan of the same address.
    if (!registry->discoverable() || registry->isRunningIp(localIp)) {
        co_return;
    }
    registry->addRunningIp(localIp);
    // The mark has to go on failure as well as on success; left behind, it would make isRunningIp
    // turn away later scans of this address.
    try {
        co_await registerFound(scanSubnetHosts(excluded, localIp, port, concurrency));
    } catch (...) {
        registry->removeRunningIp(localIp);
        throw;
    }
    registry->removeRunningIp(localIp);
}

}  // namespace vf
