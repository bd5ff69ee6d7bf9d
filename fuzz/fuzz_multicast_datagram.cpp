// One received multicast datagram through the listener's handler, with the
// discovery's test stand-ins around it: a registered peer at the sender's
// address, a prober that answers, a running server. The input is the
// datagram.

#include <QHostAddress>

#include "app/net/discovery/multicast_discovery.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/fake_discovery.h"

using namespace vf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::DiscoveryFixture fx;
    test::FakeMulticastNet net;
    net.clock = fx.clock.get();
    auto lister = std::make_shared<test::FakeInterfaceLister>();
    lister->clock = fx.clock.get();
    MulticastDiscovery multicast(fx.context(),
                                 std::make_shared<test::FakeMulticastSocketFactory>(net), lister);
    Device peer;
    peer.ip = QStringLiteral("10.231.0.7");
    peer.port = 41288;
    peer.fingerprint = QStringLiteral("ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12");
    peer.alias = QStringLiteral("Peer");
    fx.registry->addDevice(peer);
    fx.prober->answerAt(peer);

    multicast.handleAnnouncement(fuzz::bytesOf(data, size), QHostAddress(peer.ip));
    // Long enough for an exit's check (its delay, then the probe) to end, so
    // no coroutine of this input outlives the fixture.
    fx.clock->advance(fx.timings.exitCheckDelayMs + 1000);
    (void)fx.logLines();
    return 0;
}
