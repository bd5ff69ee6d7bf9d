/*
 * Builds the discovery objects on one shared context and drives them by moving the fake clock.
 */
#include "tests/support/scan_controller_fixture.h"

namespace vf::test {

ScanControllerFixture::ScanControllerFixture(DiscoveryLimits limits) {
    fx.limits = limits;
    net.clock = fx.clock.get();
    lister->interfaces = {
        NetworkInterface{QStringLiteral("veth0"), 2, {QStringLiteral("10.231.0.1")}}};
    const DiscoveryContext context = fx.context();
    multicast = std::make_unique<MulticastDiscovery>(
        context, std::make_shared<FakeMulticastSocketFactory>(net), lister);
    heartbeat = std::make_unique<Heartbeat>(context);
    scans = std::make_unique<NearbyScans>(context, *multicast);
    controller = std::make_unique<ScanController>(context, *multicast, *heartbeat, *scans);
    // Set last, since the callback uses the heartbeat made above.
    fx.registry->onRecheckQueueEmptied = [this] { heartbeat->cancelRecheckTimer(); };
}

ScanControllerFixture::~ScanControllerFixture() {
    fx.clock->advance(60'000);
}

std::shared_ptr<Watched> ScanControllerFixture::run(QCoro::Task<> task, qint64 limitMs) {
    auto watched = watch(std::move(task));
    // A finished task moves no time. The limit is met in whole steps of 10 ms: a limit of 25
    // allows three steps, 30 ms.
    for (qint64 spent = 0; !watched->done && spent < limitMs; spent += 10) {
        fx.clock->advance(10);
    }
    return watched;
}

}  // namespace vf::test
