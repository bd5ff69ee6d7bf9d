#pragma once

#include <QtGlobal>

namespace vf {

// Every delay, period and age limit of discovery (heartbeat, recheck,
// multicast announcements, scans), in milliseconds. The defaults are the
// running application's values; tests hand in their own together with a
// fake clock.
struct DiscoveryTimings {
    // Heartbeat and recheck.
    qint64 heartbeatPeriodMs = 15'000;
    qint64 recheckDelayMs = 2'000;
    qint64 minRecheckSpacingMs = 20'000;      // between two unforced rechecks
    qint64 passiveProbeIntervalMs = 180'000;  // a device with a recent passive sighting
    qint64 probeIntervalMs = 30'000;          // every other device
    qint64 recentPassiveSightingMs = 300'000;
    qint64 silenceBeforeRemovalMs = 600'000;  // removed when silent for longer than this
    // Nearby-devices bookkeeping.
    qint64 presencePruneSpacingMs = 30'000;
    qint64 helloReuseMs = 5'000;
    // Multicast announcements.
    qint64 announcementThrottleMs = 10'000;
    qint64 burstSpacingMs = 120;
    qint64 interfaceCacheMs = 5'000;
    qint64 exitAnnouncementBoundMs = 400;  // what quitting allows the exit announcement
    // From a received exit announcement to the probe that checks it: the
    // leaving device announces before its server stops.
    qint64 exitCheckDelayMs = 2'000;
    // Scans.
    qint64 smartScanSettleMs = 750;  // after the DNS-SD restart and the announcement

    friend bool operator==(const DiscoveryTimings&, const DiscoveryTimings&) = default;
};

// How many devices and probes discovery handles at once.
struct DiscoveryLimits {
    bool desktop = true;         // desktop: subnets scanned together; mobile: one after another
    int heartbeatBatchSize = 8;  // devices probed per heartbeat pass
    int heartbeatConcurrency = 8;
    int probeConcurrency = 85;  // rechecks, address scans, range scans, paired devices
    // A range text over more addresses than this is refused.
    qint64 maxRangeAddresses = 65'536;

    friend bool operator==(const DiscoveryLimits&, const DiscoveryLimits&) = default;
};

// 8, 8 and 85 on a desktop; 4, 4 and 64 on a phone.
inline DiscoveryLimits discoveryLimitsFor(bool desktop) {
    DiscoveryLimits limits;
    limits.desktop = desktop;
    limits.heartbeatBatchSize = desktop ? 8 : 4;
    limits.heartbeatConcurrency = desktop ? 8 : 4;
    limits.probeConcurrency = desktop ? 85 : 64;
    return limits;
}

}  // namespace vf
