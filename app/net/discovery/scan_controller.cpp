/*
 * Runs the user's scans and passes restart and reachability requests on to the discovery services.
 * A smart scan goes from cheap to costly: known devices, DNS-SD and multicast, paired devices,
 * then address ranges and subnets. The registry's scanning flag, set for the whole smart scan,
 * turns away further scans meanwhile.
 */
#include "app/net/discovery/scan_controller.h"

#include <QPointer>
#include <algorithm>
#include <vector>

#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/ip_range.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_scans.h"

namespace vf {

// The multicast, heartbeat and scan objects are held by reference and must outlive the controller.
ScanController::ScanController(DiscoveryContext context, MulticastDiscovery& multicast,
                               Heartbeat& heartbeat, NearbyScans& scans, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      multicast_(multicast),
      heartbeat_(heartbeat),
      scans_(scans),
      restarts_([this] { return restartNetworkServices(); }) {}

ScanController::~ScanController() = default;

// The flag is set before the first await, so a second call finds it and returns at once.
// Exceptions are logged here so that the flag is cleared after a failed scan too; left set, it
// would block every later one.
QCoro::Task<> ScanController::smartScan(bool quick, bool force) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    if (!context_.serverRunning() || registry->scanningNow()) {
        co_return;
    }
    registry->setScanningNow(true);
    try {
        co_await runSmartScanSteps(quick, force);
    } catch (const std::exception& e) {
        context_.appendNetworkLog(QStringLiteral("[Scan] Smart scan failed: ") +
                                  QString::fromUtf8(e.what()));
    }
    registry->setScanningNow(false);
}

QCoro::Task<> ScanController::runSmartScanSteps(bool quick, bool force) {
    // One snapshot of the settings serves all steps; a change made during the scan counts from the
    // next one.
    const DiscoveryContext ctx = context_;
    const SettingsState settings = ctx.settings();
    if (!quick) {
        co_await heartbeat_.recheckKnownDevices(true);
    }
    if (settings.mdnsScan) {
        co_await ctx.mdns->startMdnsBrowse();
    }
    if (settings.multicastScan) {
        scans_.announce(force || quick, true);
    }
    // Gives answers to the browse and the announcement time to arrive before devices are probed
    // directly.
    if (settings.multicastScan || settings.mdnsScan) {
        co_await delayMilliseconds(*ctx.clock, ctx.timings.smartScanSettleMs);
    }
    const QList<PairedEndpoint> paired = ctx.pairedDevices->pairedDevices();
    co_await scans_.probeFavoriteDevices(paired);
    if (!settings.fullNetScan) {
        co_return;
    }
    const int port = settings.port;
    // Paired addresses were probed just above, so the wider scans get them as excluded.
    QSet<QString> excluded;
    for (const PairedEndpoint& device : paired) {
        excluded.insert(device.ip);
    }
    bool ranged = false;
    if (settings.scanIpRange) {
        ranged = co_await scans_.scanAddressRange(excluded, port, *settings.scanIpRange);
    }
    const QStringList subnets = firstAddressPerSubnet(ctx.legacyScanAddresses());
    // A range scan that reports true replaces the subnet scan; a quick scan stops here either way.
    if (ranged || quick || subnets.isEmpty()) {
        co_return;
    }
    if (!ctx.limits.desktop) {
        for (const QString& subnet : subnets) {
            co_await scans_.scanSubnet(excluded, subnet, port);
        }
        co_return;
    }
    const int count = static_cast<int>(subnets.size());
    // The subnets share 256 probes, each capped by the configured limit: 4 subnets get up to 64
    // each, while 300 would get 0 and are raised to 1. The count is not zero, as an empty list
    // returned above.
    const int concurrency = std::min(ctx.limits.probeConcurrency, std::max(1, 256 / count));
    std::vector<QCoro::Task<>> running;
    // A QCoro task starts when called, so all subnets are scanned at once and the second loop only
    // waits for them to end.
    for (const QString& subnet : subnets) {
        running.push_back(scans_.scanSubnet(excluded, subnet, port, concurrency));
    }
    for (const QCoro::Task<>& scan : running) {
        co_await scan;
    }
}

// Checks the scanning flag but does not set it, so a smart scan may start while this runs. Paired
// devices are probed only when forced.
QCoro::Task<> ScanController::quickScan(bool force) {
    const DiscoveryContext ctx = context_;
    if (!ctx.serverRunning() || ctx.registry->scanningNow()) {
        co_return;
    }
    try {
        co_await heartbeat_.recheckKnownDevices(force);
        if (force) {
            co_await scans_.probeFavoriteDevices(ctx.pairedDevices->pairedDevices());
        }
        if (ctx.settings().multicastScan) {
            scans_.announce(force, false);
        }
    } catch (const std::exception& e) {
        ctx.appendNetworkLog(QStringLiteral("[Scan] Quick scan failed: ") +
                             QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ScanController::refreshNearbyDevices() {
    co_await smartScan(false, true);
}

QCoro::Task<> ScanController::requestNetworkRestart() {
    co_await restarts_.request();
}

// The vf:: prefix picks the free function; without it the name would find this member.
QCoro::Task<> ScanController::restartNetworkServices() {
    co_await vf::restartNetworkServices(context_, multicast_, heartbeat_);
}

QCoro::Task<bool> ScanController::restartMulticastDiscovery() {
    co_return co_await vf::restartMulticastDiscovery(context_, multicast_, heartbeat_);
}

QCoro::Task<> ScanController::restartMulticastListener() {
    co_await multicast_.startMulticastListener();
}

QCoro::Task<> ScanController::awaitMulticastIdle() {
    co_await multicast_.awaitMulticastIdle();
}

QCoro::Task<bool> ScanController::isOwnServerReachable(int port) {
    co_return co_await vf::isOwnServerReachable(context_.prober, port);
}

}  // namespace vf
