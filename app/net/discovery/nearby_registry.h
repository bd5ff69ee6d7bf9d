#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "app/base/date_time.h"
#include "app/net/discovery/discovery_timings.h"
#include "app/net/peers/wire_records.h"

namespace vf {

// The kind of a passive sighting.
enum class SightingSource { mdns, udp };
// "mDNS" or "UDP", as the network log tags the two.
QString sightingSourceName(SightingSource source);

// What is known of one fingerprint's presence on the network; times of the
// registry's clock (µs).
struct DevicePresence {
    std::optional<DateTime> lastTcpSeen;   // a probe, hello or scan reached it over HTTPS
    std::optional<DateTime> lastMdnsSeen;  // a verified DNS-SD endpoint
    std::optional<DateTime> lastUdpSeen;   // a multicast announcement
    std::optional<DateTime> lastCheck;     // start of the heartbeat pass that last probed it
    int failedChecks = 0;

    friend bool operator==(const DevicePresence&, const DevicePresence&) = default;
};

// The later of the DNS-SD and the multicast sighting (the one that exists
// when only one does).
std::optional<DateTime> latestPassiveSighting(const DevicePresence& presence);

// The latest passive sighting exists and is at most
// `recentPassiveSightingMs` old at `now`.
bool recentlySeenPassively(const DevicePresence& presence, const DateTime& now,
                           const DiscoveryTimings& timings);

// What discovery needs of the nearby-devices registry: the state it reads,
// the operations it calls and the presence bookkeeping the heartbeat reads
// and writes. The registry changes only on the event loop; callers read it
// again after every wait.
class NearbyRegistry {
  public:
    virtual ~NearbyRegistry() = default;

    // NearbyDevicesState.
    virtual bool discoverable() const = 0;
    virtual bool scanningNow() const = 0;
    virtual void setScanningNow(bool scanning) = 0;
    // The devices in the registry's order.
    virtual QList<Device> devices() const = 0;
    virtual bool containsAddress(const QString& ip) const = 0;
    // `runningIps`: local addresses whose /24 scan runs. Each change publishes.
    virtual bool isRunningIp(const QString& localIp) const = 0;
    virtual void addRunningIp(const QString& localIp) = 0;
    virtual void removeRunningIp(const QString& localIp) = 0;

    // A successful TCP contact: sets lastTcpSeen and lastCheck, resets
    // failedChecks, dequeues the fingerprint, adds or updates the device.
    virtual void upsertDevice(const Device& device) = 0;
    // Drops the device at the address (with its presence and queued
    // fingerprint); with a fingerprint, only when it matches ignoring case.
    virtual bool removeDevice(const QString& ip,
                              const std::optional<QString>& fingerprint = std::nullopt) = 0;
    virtual void recordUdpSighting(const QString& fingerprint) = 0;
    // Drops devices without evidence for longer than the silence limit,
    // except those of a running show.
    virtual void pruneStaleDevices() = 0;

    // Presence bookkeeping. `presence` is none for an unknown fingerprint.
    virtual std::optional<DevicePresence> presence(const QString& fingerprint) const = 0;
    // Sets lastCheck, creating the presence when there is none.
    virtual void markChecked(const QString& fingerprint, const DateTime& at) = 0;
    // Counts one more failed check; the new failedChecks.
    virtual int addFailedCheck(const QString& fingerprint) = 0;
    // The latest of the last TCP contact at the device's address (else of its
    // fingerprint) and a recent passive sighting.
    virtual std::optional<DateTime> lastSeenOf(const Device& device, const DateTime& now) const = 0;
    // Fingerprints that want a heartbeat probe before any other device.
    virtual QSet<QString> recheckQueue() const = 0;
};

}  // namespace vf
