#pragma once

#include "app/core/app_container.h"
#include "app/net/discovery_seams.h"
#include "app/net/heartbeat.h"
#include "app/net/multicast_discovery.h"
#include "app/net/scan_controller.h"
#include "app/net/scans.h"

namespace vf {

// What discovery reads and calls outside itself: the settings, this
// device's fingerprint, the legacy-scan addresses, the system clock with
// the default timings and this platform's limits, the network log, and the
// server, registry, prober, show, paired-devices and DNS-SD seams (the
// stand-ins of discovery_stand_ins.h until those parts are in the build).
extern const Provider<DiscoveryContext> discoveryContextProvider;

// The application's multicast discovery (system UDP sockets and interface listing).
extern const Provider<MulticastDiscovery> multicastProvider;
// The heartbeat, its timer started on creation.
extern const Provider<Heartbeat> heartbeatProvider;
extern const Provider<NearbyScans> nearbyScansProvider;
extern const Provider<ScanController> scanControllerProvider;

}  // namespace vf
