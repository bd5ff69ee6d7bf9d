/*
 * Picks the later of a fingerprint's two passive sightings and tests its age against the limit in
 * the timings.
 */
#include "app/net/discovery/nearby_registry.h"

#include "app/base/clock.h"

namespace vf {

QString sightingSourceName(SightingSource source) {
    return source == SightingSource::mdns ? QStringLiteral("mDNS") : QStringLiteral("UDP");
}

std::optional<DateTime> latestPassiveSighting(const DevicePresence& presence) {
    const auto& mdns = presence.lastMdnsSeen;
    const auto& udp = presence.lastUdpSeen;
    // Equal times go to the mDNS sighting; when neither exists, the final return hands on the
    // empty UDP value, so the result is none.
    if (mdns && udp) {
        return mdns->microsSinceEpoch >= udp->microsSinceEpoch ? mdns : udp;
    }
    return mdns ? mdns : udp;
}

bool recentlySeenPassively(const DevicePresence& presence, const DateTime& now,
                           const DiscoveryTimings& timings) {
    const std::optional<DateTime> latest = latestPassiveSighting(presence);
    return latest && !olderThan(*latest, now, timings.recentPassiveSightingMs);
}

}  // namespace vf
