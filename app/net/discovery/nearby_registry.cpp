#include "app/net/discovery/nearby_registry.h"

#include "app/core/base/clock.h"

namespace vf {

std::optional<DateTime> latestPassiveSighting(const HeartbeatPresence& presence) {
    const auto& mdns = presence.lastMdnsSeen;
    const auto& udp = presence.lastUdpSeen;
    if (mdns && udp) {
        return mdns->microsSinceEpoch >= udp->microsSinceEpoch ? mdns : udp;
    }
    return mdns ? mdns : udp;
}

bool recentlySeenPassively(const HeartbeatPresence& presence, const DateTime& now,
                           const DiscoveryTimings& timings) {
    const std::optional<DateTime> latest = latestPassiveSighting(presence);
    return latest && !olderThan(*latest, now, timings.recentPassiveSightingMs);
}

}  // namespace vf
