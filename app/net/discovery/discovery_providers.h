#pragma once

#include "app/base/app_container.h"
#include "app/base/late.h"
#include "app/net/discovery/discovery_seams.h"
#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_scans.h"
#include "app/net/discovery/scan_controller.h"

namespace vf {

class MdnsDiscovery;
class ServerNotifier;

// What discovery reads and calls outside itself: the settings, this
// device's fingerprint, the legacy-scan addresses, the system clock with
// the default timings and this platform's limits, the network log, and the
// nearby-devices registry with its probes, the running server, the paired
// devices and DNS-SD (no show sessions exist yet: none is exempt).
extern const Provider<DiscoveryContext> discoveryContextProvider;

// Sets the server's hooks: after a start (with DNS-SD discovery on)
// advertise on its port, then browse; before a stop end both.
void connectServerToDiscovery(ServerNotifier& server, Late<MdnsDiscovery> mdns);

// The application's multicast discovery (system UDP sockets and interface listing).
extern const Provider<MulticastDiscovery> multicastProvider;
// The heartbeat, its timer started on creation.
extern const Provider<Heartbeat> heartbeatProvider;
extern const Provider<NearbyScans> nearbyScansProvider;
extern const Provider<ScanController> scanControllerProvider;

}  // namespace vf
