#pragma once

#include <memory>

#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_scans.h"
#include "app/net/discovery/scan_controller.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

// The scan controller with multicast, heartbeat and scans on the discovery
// fakes: one interface (veth0, 10.231.0.1) and the registry's emptied
// recheck queue cancelling the heartbeat's recheck timer. No probe of it
// leaves the process.
struct ScanControllerFixture {
    DiscoveryFixture fx;
    FakeMulticastNet net;
    std::shared_ptr<FakeInterfaceLister> lister = std::make_shared<FakeInterfaceLister>();
    std::unique_ptr<MulticastDiscovery> multicast;
    std::unique_ptr<Heartbeat> heartbeat;
    std::unique_ptr<NearbyScans> scans;
    std::unique_ptr<ScanController> controller;
    LogCapture quiet{LogLevel::warning};

    explicit ScanControllerFixture(DiscoveryLimits limits = discoveryLimitsFor(true));
    // Lets the timers still pending run out on the fake clock.
    ~ScanControllerFixture();
    ScanControllerFixture(const ScanControllerFixture&) = delete;
    ScanControllerFixture& operator=(const ScanControllerFixture&) = delete;

    // Runs the task until it ends on the fake clock (at most `limitMs`).
    std::shared_ptr<Watched> run(QCoro::Task<> task, qint64 limitMs = 60'000);
};

}  // namespace vf::test
