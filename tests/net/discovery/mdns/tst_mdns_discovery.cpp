// DNS-SD discovery on a fake component: advertising and renaming, the
// browse chain with its generations and epochs, the greetings of a resolved
// service's endpoints, losses, and the browse recovery on a fake clock.
#include <QTest>
#include <map>

#include "app/base/network_log.h"
#include "app/net/discovery/mdns/mdns_discovery.h"
#include "tests/support/fake_mdns.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// The letters at the end matter: they give this fingerprint a different spelling in capitals,
// which the "own fingerprint in capitals" row needs.
const QString kOwnFp = QStringLiteral("00000000000000000000000000000000000000aa");
const QString kPeerFp = QStringLiteral("1111111111111111111111111111111111111111");

// Lets queued resumptions of waiting coroutines run.
void settle() {
    // One resumed coroutine may queue another, so a single pass is not enough. The fixed count
    // also lets the function return when a coroutine stays suspended.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// The arguments of one greeting. The fingerprint is empty when the service did not advertise one.
struct Hello {
    QString ip;
    int port = 0;
    std::optional<QString> fingerprint;
};

// Builds a service as a browser would report it. The ip4 text is a comma-separated address list;
// an empty one leaves the attribute out, so that with no host addresses either, the service looks
// found but not yet resolved.
MdnsService peerService(const QString& name, const QString& ip4,
                        const QStringList& hostAddresses = {}, int port = 41287,
                        const QString& fp = kPeerFp) {
    MdnsService service;
    service.name = name;
    service.type = kMdnsServiceType;
    service.domain = QStringLiteral("local");
    service.hostAddresses = hostAddresses;
    service.port = port;
    // The order counts: twoResolvedEventsGreetOnce() reaches the fingerprint as attributes[1].
    service.attributes = {{QStringLiteral("v"), QStringLiteral("K10")}, {QStringLiteral("fp"), fp}};
    if (!ip4.isEmpty()) {
        service.attributes.append({QStringLiteral("ip4"), ip4});
    }
    return service;
}

// The discovery with a fake component, a fake clock and a registry that
// records what it is asked.
class Harness {
  public:
    // The hooks capture this and read the members at each call. Tests can therefore change the
    // name, addresses, devices and answers after construction, but a Harness must not be copied or
    // moved.
    Harness() {
        MdnsLocalHooks local{[this] { return deviceName; },
                             [this] {
                                 // Counts the failures still to come: with 1, the next read of the
                                 // fingerprint throws and the one after it succeeds.
                                 if (failFingerprint > 0) {
                                     --failFingerprint;
                                     throw std::runtime_error("identity unavailable");
                                 }
                                 return fingerprint;
                             },
                             [this] { return localIps; }};
        MdnsRegistryHooks registry{
            [this](QString ip, int port, std::optional<QString> fp) { return hello(ip, port, fp); },
            [this](const QString& fp) -> std::optional<MdnsPeer> {
                // The map is keyed by address, so a lookup by fingerprint walks all devices; it
                // ignores letter case.
                for (const auto& [key, device] : devices) {
                    if (device.fingerprint.compare(fp, Qt::CaseInsensitive) == 0) {
                        return device;
                    }
                }
                return std::nullopt;
            },
            [this](const QString& ip, int port) -> std::optional<MdnsPeer> {
                for (const auto& [key, device] : devices) {
                    if (device.ip == ip && device.port == port) {
                        return device;
                    }
                }
                return std::nullopt;
            },
            [this](const QString& fp) { sightings << fp; },
            [this](const QString& fp) { cleared << fp; },
            [this](const QString& fp) { rechecks << fp; }};
        // Built in the constructor body, when the backend, the log and the clock already exist
        // through their member initializers.
        discovery = std::make_unique<MdnsDiscovery>(backend, log, local, registry, clock);
    }

    // Stands in for the greeting of a peer. The parameters are taken by value because the
    // coroutine may be suspended at the gate, by which time a reference to the caller's string
    // could dangle.
    QCoro::Task<std::optional<MdnsPeer>> hello(QString ip, int port, std::optional<QString> fp) {
        // Recorded before the gate, so a test can see which address is being tried while the
        // greeting is still held back.
        hellos.append({ip, port, fp});
        // The local copy keeps the gate alive while the coroutine waits on it, even if the test
        // resets or replaces helloGate meanwhile.
        if (const std::shared_ptr<test::FakeGate> gate = helloGate) {
            co_await gate->wait();
        }
        // Looked up only after the gate opens, so the answer is the one set at that moment. An
        // address without an entry counts as a peer that does not reply.
        const auto answer = answers.find(ip);
        if (answer == answers.end()) {
            co_return std::nullopt;
        }
        // A copy: QCoro moves from an lvalue co_returned as another type.
        co_return std::optional<MdnsPeer>(answer->second);
    }

    // The peer answers its greeting at this address.
    void answerAt(const QString& ip, int port = 41287, const QString& fp = kPeerFp) {
        // Replaces any earlier answer for the address. The port may differ from the advertised
        // one, which is how a peer reports another port.
        answers[ip] = MdnsPeer{ip, port, fp};
    }

    // The bare texts of the network log in the order of its entries; the tests take last() as the
    // newest line.
    QStringList netLog() const {
        QStringList lines;
        for (const LogEntry& entry : log.state()) {
            lines << entry.log;
        }
        return lines;
    }
    bool logged(const QString& line) const { return netLog().contains(line); }
    QStringList helloAddresses() const {
        QStringList list;
        for (const Hello& h : hellos) {
            list << h.ip;
        }
        return list;
    }

    // Returns once the start has finished, so it cannot be used while a gate holds the browser
    // back; such a test keeps the task itself.
    void startBrowse() { test::runTask(discovery->startMdnsBrowse()); }
    // Always the newest browser. After a restart this is a different object, so a test that needs
    // the earlier one must take a reference first.
    test::FakeMdnsBrowser& browser() { return backend->lastBrowser(); }

    std::shared_ptr<test::FakeMdnsBackend> backend = std::make_shared<test::FakeMdnsBackend>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // A constant time keeps the log entries independent of when the test runs.
    NetworkLogNotifier log{[] { return DateTime::fromMicros(0, false); }};
    QString deviceName = QStringLiteral("My Device");
    QString fingerprint = kOwnFp;
    QStringList localIps{QStringLiteral("192.168.1.20"), QStringLiteral("10.1.9.9")};
    int failFingerprint = 0;

    std::map<QString, MdnsPeer> devices;  // the registry, by address
    std::map<QString, MdnsPeer> answers;  // greeting answers, by address
    // While this is null, greetings complete without suspending, and tests can check results right
    // after emitting an event.
    std::shared_ptr<test::FakeGate> helloGate;
    QList<Hello> hellos;
    QStringList sightings, cleared, rechecks;
    // Declared last so that it is destroyed first, while the members its hooks refer to still
    // exist.
    std::unique_ptr<MdnsDiscovery> discovery;
};

}  // namespace

class TestMdnsDiscovery : public QObject {
    Q_OBJECT
  private slots:
    void advertisesOnceAndStops();
    void advertiseFailureLeavesAdvertisingOff();
    void stopWaitsForStartInProgress();
    void advertiseStreamErrorStopsAdvertising();
    void nameCollisionRenamesAndAdvertisesAgain();

    void browsesResolvesAndGreetsInRankOrder();
    // Qt Test calls the slot ending in _data first and then runs the test of the same name once
    // for each row.
    void notGreeted_data();
    void notGreeted();
    void knownEndpointNeedsNoGreeting();
    void twoResolvedEventsGreetOnce();
    void reportedPortWins();
    void staleEpochResultsAreDropped();
    void lostServiceClearsSightingAndQueuesRecheck();
    void lossHandling_data();
    void lossHandling();
    void resolveFailures();

    void queuedStartOfAnEndedGenerationIsDropped();
    void failingStartRetriesAfter1_2_4Seconds();
    void streamErrorRecovery_data();
    void streamErrorRecovery();
    void failingOperationDoesNotBreakTheChain();
};

// --- Advertising ------------------------------------------------------------

void TestMdnsDiscovery::advertisesOnceAndStops() {
    Harness h;
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    QCOMPARE(h.backend->advertisements.size(), 1u);
    // The reference is used again after the stop, which works because the fake backend keeps its
    // advertisements in its list.
    const test::FakeMdnsAdvertisement& ad = h.backend->lastAdvertisement();
    // The text attributes are built from the fingerprint and the local addresses that the hooks
    // return at the start.
    QCOMPARE(ad.spec(), (MdnsServiceSpec{QStringLiteral("My Device"), kMdnsServiceType, 41287,
                                         mdnsTextAttributes(kOwnFp, h.localIps)}));
    QVERIFY(ad.started);
    QVERIFY(h.logged(
        QStringLiteral("[mDNS] Advertising \"My Device\" on _tarnwell-lumenhost._tcp port 41287")));

    // A start while one runs changes nothing, even with another port.
    test::runTask(h.discovery->startMdnsAdvertising(5000));
    QCOMPARE(h.backend->advertisements.size(), 1u);

    // The stop below has to name the first registration, since the start on port 5000 had no
    // effect.
    test::runTask(h.discovery->stopMdnsAdvertising());
    QVERIFY(ad.stopped);
    QVERIFY(!h.discovery->isAdvertising());
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Stopped advertising \"My Device\""));
    // A stop without an advertisement logs nothing.
    const qsizetype lines = h.netLog().size();
    test::runTask(h.discovery->stopMdnsAdvertising());
    // Compares the number of lines, because the last line would read the same if the message were
    // logged twice.
    QCOMPARE(h.netLog().size(), lines);

    // Name and addresses are read at each start.
    h.deviceName = QStringLiteral("   ");
    h.localIps.clear();
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    // A name made only of spaces counts as no name, and the fixed default is advertised instead.
    QCOMPARE(h.backend->lastAdvertisement().spec().name, QStringLiteral("Vistafold"));
    QVERIFY(
        !mdnsAttribute(h.backend->lastAdvertisement().spec().attributes, QStringLiteral("ip4")));
}

void TestMdnsDiscovery::advertiseFailureLeavesAdvertisingOff() {
    test::LogCapture capture;
    Harness h;
    // The backend runs this on each advertisement it creates, in time to make ready() fail.
    h.backend->onAdvertisement = [](test::FakeMdnsAdvertisement& ad) {
        ad.failReady = QStringLiteral("Daemon not running");
    };
    // The task ends normally although the component failed: the error reaches the two logs and is
    // not thrown at the caller.
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    QVERIFY(!h.discovery->isAdvertising());
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] Failed to advertise mDNS service")));
    QVERIFY(capture.contains(QStringLiteral("Daemon not running")));
    QCOMPARE(h.netLog(),
             QStringList{QStringLiteral("[mDNS] Advertise failed: Daemon not running")});

    // The next start tries again.
    h.backend->onAdvertisement = {};
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    QVERIFY(h.discovery->isAdvertising());
    // The failed advertisement is counted too: the second start creates a new one and does not
    // reuse it.
    QCOMPARE(h.backend->advertisements.size(), 2u);
}

// Issues a start, a second start and a stop while the first is held at the gate. The result must
// be the same as running them one after another: one advertisement, started and then stopped.
void TestMdnsDiscovery::stopWaitsForStartInProgress() {
    Harness h;
    auto gate = std::make_shared<test::FakeGate>();
    h.backend->onAdvertisement = [gate](test::FakeMdnsAdvertisement& ad) { ad.readyGate = gate; };
    // A QCoro task runs as soon as it is called, up to its first suspension, so all three calls
    // are under way before the gate opens.
    QCoro::Task<> start = h.discovery->startMdnsAdvertising(41287);
    QCoro::Task<> second = h.discovery->startMdnsAdvertising(41287);
    QCoro::Task<> stop = h.discovery->stopMdnsAdvertising();
    // Neither message may appear yet: the start has not succeeded, and the stop must not overtake
    // it.
    QVERIFY(h.netLog().isEmpty());
    gate->open();
    // All three tasks are run to their end, so none is still suspended when the harness goes away.
    test::runTask(std::move(start));
    test::runTask(std::move(second));
    test::runTask(std::move(stop));
    QCOMPARE(h.backend->advertisements.size(), 1u);
    QVERIFY(h.backend->lastAdvertisement().started);
    QVERIFY(h.backend->lastAdvertisement().stopped);
    QCOMPARE(
        h.netLog(),
        (QStringList{QStringLiteral(
                         "[mDNS] Advertising \"My Device\" on _tarnwell-lumenhost._tcp port 41287"),
                     QStringLiteral("[mDNS] Stopped advertising \"My Device\"")}));
}

void TestMdnsDiscovery::advertiseStreamErrorStopsAdvertising() {
    test::LogCapture capture;
    Harness h;
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    // An error after a successful start. The checks follow without running the event loop, so the
    // advertisement must be torn down within this call.
    h.backend->lastAdvertisement().emitError(
        QStringLiteral("Service registration failed: Timeout"));
    QVERIFY(!h.discovery->isAdvertising());
    QVERIFY(h.backend->lastAdvertisement().stopped);
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] mDNS advertise stream failed")));
    QVERIFY(
        h.logged(QStringLiteral("[mDNS] Advertise failed: Service registration failed: Timeout")));
    // The stop is logged after the failure, so the reason comes before its consequence.
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Stopped advertising \"My Device\""));
}

void TestMdnsDiscovery::nameCollisionRenamesAndAdvertisesAgain() {
    Harness h;
    test::runTask(h.discovery->startMdnsAdvertising(41287));
    // The whole rename happens inside this call: the old registration is stopped and a second one
    // started under the new name.
    h.backend->lastAdvertisement().emitEvent(MdnsAdvertiseEventKind::NameAlreadyExists);
    QCOMPARE(h.backend->advertisements.size(), 2u);
    QVERIFY(h.backend->advertisements[0]->stopped);
    const MdnsServiceSpec renamed = h.backend->lastAdvertisement().spec();
    QCOMPARE(renamed.name, QStringLiteral("My Device #2"));
    QCOMPARE(renamed.port, 41287);
    // Only the name changes; port and text attributes are carried over from the first
    // registration.
    QCOMPARE(renamed.attributes, h.backend->advertisements[0]->spec().attributes);
    QVERIFY(h.backend->lastAdvertisement().started);
    QCOMPARE(h.discovery->advertisedName(), QStringLiteral("My Device #2"));
    // Skips the line of the first start. The exact comparison also shows that replacing a
    // registration logs no "Stopped advertising" line.
    QCOMPARE(h.netLog().mid(1),
             (QStringList{QStringLiteral("[mDNS] Advertise name already exists: My Device"),
                          QStringLiteral("[mDNS] Advertising \"My Device #2\" on "
                                         "_tarnwell-lumenhost._tcp port 41287")}));

    // The old registration's late events change nothing; the new one's do.
    h.backend->advertisements[0]->emitEvent(MdnsAdvertiseEventKind::NameAlreadyExists);
    QCOMPARE(h.backend->advertisements.size(), 2u);
    h.backend->lastAdvertisement().emitEvent(MdnsAdvertiseEventKind::Started);
    // The suffix is counted up, not added again: "My Device #2" becomes "My Device #3", not "My
    // Device #2 #2".
    h.backend->lastAdvertisement().emitEvent(MdnsAdvertiseEventKind::NameAlreadyExists);
    QCOMPARE(h.discovery->advertisedName(), QStringLiteral("My Device #3"));

    test::runTask(h.discovery->stopMdnsAdvertising());
    // The message carries the name in use at the end, not the configured device name.
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Stopped advertising \"My Device #3\""));
    QVERIFY(!h.discovery->isAdvertising());
}

// --- Browsing and verifying ---------------------------------------------------

void TestMdnsDiscovery::browsesResolvesAndGreetsInRankOrder() {
    Harness h;
    h.startBrowse();
    QVERIFY(h.discovery->isBrowsing());
    QCOMPARE(h.browser().type(), kMdnsServiceType);
    QCOMPARE(h.netLog(), QStringList{QStringLiteral("[mDNS] Browsing _tarnwell-lumenhost._tcp")});

    // A found service without addresses is resolved; one with addresses is not.
    const MdnsService found = peerService(QStringLiteral("Den"), {});
    h.browser().emitEvent(MdnsBrowseEventKind::Found, found);
    h.browser().emitEvent(MdnsBrowseEventKind::Found,
                          peerService(QStringLiteral("Attic"), {}, {QStringLiteral("10.0.0.9")}));
    // Only Den was passed on for resolving. The greeting list checked further down also shows that
    // Attic, found with an address, was not greeted by its found event.
    QCOMPARE(h.browser().resolveRequests, QList<MdnsService>{found});

    // Resolved: greeted best first until one answers.
    h.answerAt(QStringLiteral("10.1.2.3"));
    h.browser().emitEvent(
        MdnsBrowseEventKind::Resolved,
        peerService(QStringLiteral("Den"), QStringLiteral("172.20.0.5,10.1.2.3,192.168.1.7"),
                    {QStringLiteral("192.168.1.7"), QStringLiteral("169.254.3.4")}));
    QCOMPARE(h.helloAddresses(),
             (QStringList{QStringLiteral("192.168.1.7"), QStringLiteral("10.1.2.3")}));
    QCOMPARE(h.hellos[0].port, 41287);
    QCOMPARE(h.hellos[0].fingerprint, std::optional<QString>(kPeerFp));
    QCOMPARE(h.discovery->resolvedEndpoints().at(QStringLiteral("Den")),
             (MdnsEndpoint{QStringLiteral("10.1.2.3"), 41287, kPeerFp}));
    // One sighting for the verified service, not one for each address tried.
    QCOMPARE(h.sightings, QStringList{kPeerFp});
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Verified Den at 10.1.2.3:41287"));

    // Nobody answers: every address is tried and the list logged.
    h.hellos.clear();
    // A fingerprint of its own keeps Attic from being taken for the peer that was just verified.
    const QString otherFp = QStringLiteral("2222222222222222222222222222222222222222");
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved,
                          peerService(QStringLiteral("Attic"), QStringLiteral("10.9.9.9"),
                                      {QStringLiteral("192.168.1.8")}, 41287, otherFp));
    QCOMPARE(h.helloAddresses(),
             (QStringList{QStringLiteral("192.168.1.8"), QStringLiteral("10.9.9.9")}));
    QCOMPARE(
        h.netLog().last(),
        QStringLiteral("[mDNS] Could not verify any endpoint for Attic in 192.168.1.8,10.9.9.9"));
    // Without an answer no endpoint is stored, so a later loss of Attic would find nothing to
    // clear.
    QCOMPARE(h.discovery->resolvedEndpoints().count(QStringLiteral("Attic")), 0u);

    test::runTask(h.discovery->stopMdnsBrowse());
    QVERIFY(h.browser().stopped);
    // Endpoints belong to the browse that found them and are dropped when it stops.
    QVERIFY(h.discovery->resolvedEndpoints().empty());
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Stopped browsing _tarnwell-lumenhost._tcp"));
}

// The rows fix two filters that run before any greeting: the service must not carry the own
// fingerprint, and a version, if there is one, must begin with a capital K. What follows the K is
// not compared, so K11 passes.
void TestMdnsDiscovery::notGreeted_data() {
    QTest::addColumn<QString>("fp");
    QTest::addColumn<QString>("version");  // "-" leaves the attribute out
    QTest::addColumn<bool>("greeted");
    QTest::newRow("own fingerprint") << kOwnFp << QStringLiteral("K10") << false;
    // The comparison with the own fingerprint is by exact letters, unlike the registry lookups, so
    // this spelling is treated as another device.
    QTest::newRow("own fingerprint in capitals")
        << kOwnFp.toUpper() << QStringLiteral("K10") << true;
    QTest::newRow("other letter") << kPeerFp << QStringLiteral("J10") << false;
    QTest::newRow("lower-case k") << kPeerFp << QStringLiteral("k10") << false;
    QTest::newRow("later K version") << kPeerFp << QStringLiteral("K11") << true;
    // An empty version is accepted just like a missing one; only a version that is present and
    // begins otherwise is refused.
    QTest::newRow("empty version") << kPeerFp << QString() << true;
    QTest::newRow("no version") << kPeerFp << QStringLiteral("-") << true;
}

void TestMdnsDiscovery::notGreeted() {
    QFETCH(QString, fp);
    QFETCH(QString, version);
    QFETCH(bool, greeted);
    Harness h;
    h.startBrowse();
    MdnsService service =
        peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7"), {}, 41287, fp);
    // peerService() has already put in a version, so it is removed first; otherwise the service
    // would carry the attribute twice.
    service.attributes.removeIf([](const auto& a) { return a.first == QStringLiteral("v"); });
    if (version != QStringLiteral("-")) {
        service.attributes.append({QStringLiteral("v"), version});
    }
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, service);
    // No gate is set, so a greeting would already have been recorded when emitEvent() returns.
    QCOMPARE(!h.hellos.isEmpty(), greeted);
}

void TestMdnsDiscovery::knownEndpointNeedsNoGreeting() {
    Harness h;
    h.startBrowse();
    // Registered under the fingerprint in other letter case, at one of the
    // advertised addresses and the advertised port.
    h.devices[QStringLiteral("10.1.2.3")] =
        MdnsPeer{QStringLiteral("10.1.2.3"), 41287, kPeerFp.toUpper()};
    h.browser().emitEvent(
        MdnsBrowseEventKind::Resolved,
        peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7,10.1.2.3")));
    QVERIFY(h.hellos.isEmpty());
    QCOMPARE(h.netLog().last(),
             QStringLiteral("[mDNS] Using known endpoint Den at 10.1.2.3:41287"));
    QCOMPARE(h.discovery->resolvedEndpoints().at(QStringLiteral("Den")).fingerprint, kPeerFp);

    // Registered at another port: greeted; when the greeting fails but the
    // device has meanwhile been registered right, that one is used.
    Harness g;
    g.startBrowse();
    g.devices[QStringLiteral("10.1.2.3")] = MdnsPeer{QStringLiteral("10.1.2.3"), 5000, kPeerFp};
    // Holds the greeting open so that the registry can change while it runs.
    g.helloGate = std::make_shared<test::FakeGate>();
    g.browser().emitEvent(
        MdnsBrowseEventKind::Resolved,
        peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7,10.1.2.3")));
    QCOMPARE(g.helloAddresses(), QStringList{QStringLiteral("10.1.2.3")});  // known address first
    // Now the entry matches the advertised port. No answer is set for any address, so the greeting
    // still fails once the gate opens.
    g.devices[QStringLiteral("10.1.2.3")].port = 41287;
    g.helloGate->open();
    settle();
    QCOMPARE(g.hellos.size(), 1);
    QCOMPARE(g.netLog().last(),
             QStringLiteral("[mDNS] Using known endpoint Den at 10.1.2.3:41287"));
}

void TestMdnsDiscovery::twoResolvedEventsGreetOnce() {
    Harness h;
    h.startBrowse();
    // Keeps the first verification running while the further events arrive.
    h.helloGate = std::make_shared<test::FakeGate>();
    h.answerAt(QStringLiteral("10.1.2.3"));
    const MdnsService service =
        peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7,10.1.2.3"));
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, service);
    // The same fingerprint again, in capitals and under another name.
    MdnsService again = service;
    again.name = QStringLiteral("Den (2)");
    again.attributes[1].second = kPeerFp.toUpper();
    // First the identical event, then the one under another name. Neither may start a second
    // verification, so one under way is recognised by fingerprint and not by service name.
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, service);
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, again);
    QCOMPARE(h.helloAddresses(), QStringList{QStringLiteral("192.168.1.7")});
    h.helloGate->open();
    settle();
    QCOMPARE(h.helloAddresses(),
             (QStringList{QStringLiteral("192.168.1.7"), QStringLiteral("10.1.2.3")}));
    QCOMPARE(h.sightings, QStringList{kPeerFp});

    // Once the first has ended, a new resolved event verifies again.
    h.helloGate.reset();
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, service);
    // The two greetings from before plus two new ones. The end of a verification has to release
    // its fingerprint, or this event would be ignored.
    QCOMPARE(h.hellos.size(), 4);
}

void TestMdnsDiscovery::reportedPortWins() {
    Harness h;
    h.startBrowse();
    // The peer answers with port 41288 while peerService() advertises 41287.
    h.answerAt(QStringLiteral("192.168.1.7"), 41288);
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved,
                          peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7")));
    QVERIFY(h.logged(QStringLiteral("[mDNS] Den advertised port 41287, but reported 41288")));
    // The stored endpoint takes the port from the answer, because later connections would
    // otherwise go to the advertised one.
    QCOMPARE(h.discovery->resolvedEndpoints().at(QStringLiteral("Den")).port, 41288);
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Verified Den at 192.168.1.7:41288"));

    // Without `fp` the endpoint takes the fingerprint the peer answered with.
    MdnsService bare = peerService(QStringLiteral("Bare"), QStringLiteral("192.168.1.7"));
    bare.attributes.removeIf([](const auto& a) { return a.first == QStringLiteral("fp"); });
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved, bare);
    // The greeting is told that no fingerprint is expected, which is not the same as an empty one.
    QCOMPARE(h.hellos.last().fingerprint, std::nullopt);
    QCOMPARE(h.discovery->resolvedEndpoints().at(QStringLiteral("Bare")).fingerprint, kPeerFp);
}

// A greeting can outlast the browse that caused it. Its result, and any event of the old browser,
// must then have no effect on the new browse.
void TestMdnsDiscovery::staleEpochResultsAreDropped() {
    Harness h;
    h.startBrowse();
    h.helloGate = std::make_shared<test::FakeGate>();
    h.answerAt(QStringLiteral("192.168.1.7"));
    h.browser().emitEvent(
        MdnsBrowseEventKind::Resolved,
        peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7,10.1.2.3")));
    QCOMPARE(h.hellos.size(), 1);

    // Stopped and started again while the greeting runs.
    test::FakeMdnsBrowser& old = h.browser();
    // The stop completes although the greeting is still waiting at the gate, so it does not wait
    // for verifications.
    test::runTask(h.discovery->stopMdnsBrowse());
    h.startBrowse();
    QCOMPARE(h.backend->browsers.size(), 2u);
    h.helloGate->open();
    settle();
    QVERIFY(h.discovery->resolvedEndpoints().empty());
    QVERIFY(h.sightings.isEmpty());
    QCOMPARE(h.hellos.size(), 1);  // the next address is not tried either
    QVERIFY(!h.netLog().last().startsWith(QStringLiteral("[mDNS] Verified")));

    // Late events of the old browser are dropped.
    old.emitEvent(MdnsBrowseEventKind::Found, peerService(QStringLiteral("Den"), {}));
    old.emitEvent(MdnsBrowseEventKind::Resolved,
                  peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7")));
    // A stream error normally stops the browse and plans a retry; from the old browser it must do
    // neither, or it would disturb the running one.
    old.emitError(kMdnsDiscoveryErrorCode, QStringLiteral("Service browser failed"));
    QVERIFY(old.resolveRequests.isEmpty());
    QCOMPARE(h.hellos.size(), 1);
    QVERIFY(!h.discovery->recoveryPending());

    // The new browser's events go through.
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved,
                          peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7")));
    // The same service and address are accepted from the new browser. The gate is open by now, so
    // the result is there at once.
    QCOMPARE(h.discovery->resolvedEndpoints().size(), 1u);
}

void TestMdnsDiscovery::lostServiceClearsSightingAndQueuesRecheck() {
    Harness h;
    h.startBrowse();
    h.answerAt(QStringLiteral("192.168.1.7"));
    // With the device registered, its loss leads to a recheck as well as to the clearing of its
    // sighting.
    h.devices[QStringLiteral("192.168.1.7")] =
        MdnsPeer{QStringLiteral("192.168.1.7"), 41287, kPeerFp};
    h.browser().emitEvent(MdnsBrowseEventKind::Resolved,
                          peerService(QStringLiteral("Den"), QStringLiteral("192.168.1.7")));
    QCOMPARE(h.discovery->resolvedEndpoints().size(), 1u);

    // The lost event carries no address: the service name finds the stored endpoint, and the
    // address in the log comes from there.
    h.browser().emitEvent(MdnsBrowseEventKind::Lost, peerService(QStringLiteral("Den"), {}));
    QVERIFY(h.discovery->resolvedEndpoints().empty());
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Lost Den at 192.168.1.7"));
    QCOMPARE(h.cleared, QStringList{kPeerFp});
    QCOMPARE(h.rechecks, QStringList{kPeerFp});

    // A service without a verified endpoint: nothing happens.
    const qsizetype lines = h.netLog().size();
    // The first loss removed the endpoint, so a repeated one for Den is treated like that of
    // Attic, which never had one.
    h.browser().emitEvent(MdnsBrowseEventKind::Lost, peerService(QStringLiteral("Den"), {}));
    h.browser().emitEvent(MdnsBrowseEventKind::Lost, peerService(QStringLiteral("Attic"), {}));
    QCOMPARE(h.netLog().size(), lines);
    QCOMPARE(h.cleared.size(), 1);
}

void TestMdnsDiscovery::lossHandling_data() {
    QTest::addColumn<QString>("fingerprint");
    QTest::addColumn<QString>("registeredFp");  // empty: no device registered
    QTest::addColumn<QString>("registeredIp");
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QStringList>("rechecks");
    const QString ip = QStringLiteral("192.168.1.7");
    const QString fpB = QStringLiteral("bbbb");
    QTest::newRow("by fingerprint") << kPeerFp.toUpper() << kPeerFp << QStringLiteral("10.0.0.1")
                                    << QStringList{kPeerFp} << QStringList{kPeerFp};
    // No device has the fingerprint aaaa, but one is registered at the lost address. Its own
    // fingerprint, bbbb, is the one to clear and recheck.
    QTest::newRow("by address and port")
        << QStringLiteral("aaaa") << fpB << ip << QStringList{fpB} << QStringList{fpB};
    // The sighting is cleared even for an unregistered peer, but without a device there is nothing
    // to recheck.
    QTest::newRow("no device") << kPeerFp << QString() << QString() << QStringList{kPeerFp}
                               << QStringList{};
    // No fingerprint and no device at the address: neither hook may be called, in particular not
    // with an empty fingerprint.
    QTest::newRow("nothing to key on")
        << QString() << QString() << QString() << QStringList{} << QStringList{};
}

void TestMdnsDiscovery::lossHandling() {
    QFETCH(QString, fingerprint);
    QFETCH(QString, registeredFp);
    QFETCH(QString, registeredIp);
    QFETCH(QStringList, cleared);
    QFETCH(QStringList, rechecks);
    Harness h;
    if (!registeredFp.isEmpty()) {
        h.devices[registeredIp] = MdnsPeer{registeredIp, 41287, registeredFp};
    }
    // Calls the loss handling directly with hooks of its own, without a browse. Only the four
    // hooks that a loss needs are set.
    MdnsRegistryHooks registry;
    registry.findDeviceByFingerprint = [&](const QString& fp) -> std::optional<MdnsPeer> {
        for (const auto& [key, device] : h.devices) {
            if (device.fingerprint.compare(fp, Qt::CaseInsensitive) == 0) {
                return device;
            }
        }
        return std::nullopt;
    };
    registry.findDeviceAt = [&](const QString& ip, int port) -> std::optional<MdnsPeer> {
        const auto found = h.devices.find(ip);
        // An address that is registered under another port must not match, just as in the harness.
        if (found != h.devices.end() && found->second.port == port) {
            return found->second;
        }
        return std::nullopt;
    };
    registry.clearMdnsSighting = [&](const QString& fp) { h.cleared << fp; };
    registry.queueRecheck = [&](const QString& fp) { h.rechecks << fp; };
    handleMdnsLost(registry, fingerprint, QStringLiteral("192.168.1.7"), 41287);
    QCOMPARE(h.cleared, cleared);
    QCOMPARE(h.rechecks, rechecks);
}

void TestMdnsDiscovery::resolveFailures() {
    test::LogCapture capture;
    Harness h;
    h.startBrowse();
    // Makes the resolve request itself fail, the first of the three ways in which a resolve
    // failure can arrive.
    h.browser().failResolve =
        QStringLiteral("Cannot resolve a service that was not discovered: \"Den\"");
    h.browser().emitEvent(MdnsBrowseEventKind::Found, peerService(QStringLiteral("Den"), {}));
    QVERIFY(
        capture.contains(QStringLiteral("[WARNING] [Mdns] Failed to resolve mDNS service Den")));
    QCOMPARE(h.netLog().last(),
             QStringLiteral("[mDNS] Resolve failed for Den: Cannot resolve a service that was not "
                            "discovered: \"Den\""));

    // The second way is an event of the browser. It brings no reason, so the log line ends after
    // the service name.
    h.browser().emitEvent(MdnsBrowseEventKind::ResolveFailed,
                          peerService(QStringLiteral("Den"), {}));
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Resolve failed for Den"));

    // A resolve failure reported on the stream leaves the browse running.
    const QString message = kMdnsServiceResolveFailedMessage.arg(QStringLiteral("Den"),
                                                                 QStringLiteral("Timeout reached"));
    // The third way uses the same error code that a failed browse uses, so only the message tells
    // the two apart. Its wording has to keep to the shared pattern, or the browse would be
    // stopped.
    h.browser().emitError(kMdnsDiscoveryErrorCode, message);
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] mDNS service resolution failed")));
    QCOMPARE(h.netLog().last(), QStringLiteral("[mDNS] Resolve failed: ") + message);
    // Waits for queued browse operations; otherwise the checks below could pass before a wrongly
    // queued stop had run.
    test::runTask(h.discovery->browseOperationsDone());
    QVERIFY(h.discovery->isBrowsing());
    QVERIFY(!h.browser().stopped);
    QVERIFY(!h.discovery->recoveryPending());
    QCOMPARE(h.backend->browsers.size(), 1u);
}

// --- The chain and its recovery ------------------------------------------------

void TestMdnsDiscovery::queuedStartOfAnEndedGenerationIsDropped() {
    Harness h;
    auto gate = std::make_shared<test::FakeGate>();
    // Holds each new browser in ready(), so that the later calls have to queue behind the first
    // start.
    h.backend->onBrowser = [gate](test::FakeMdnsBrowser& b) { b.readyGate = gate; };
    QCoro::Task<> first = h.discovery->startMdnsBrowse();
    QCoro::Task<> second = h.discovery->startMdnsBrowse();  // a browser will run: nothing to do
    // Ends the generation of the first two starts. The stop still has to wait for the first start
    // before it can stop its browser.
    QCoro::Task<> stop = h.discovery->stopMdnsBrowse();
    QCoro::Task<> third = h.discovery->startMdnsBrowse();  // a new generation
    // The third start is only queued, because operations run one at a time.
    QCOMPARE(h.backend->browsers.size(), 1u);
    gate->open();
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(std::move(stop));
    test::runTask(std::move(third));
    // One browser for the first start and one for the third. The second start created none,
    // neither at its call nor when its turn came.
    QCOMPARE(h.backend->browsers.size(), 2u);
    QVERIFY(h.backend->browsers[0]->stopped);
    QVERIFY(h.discovery->isBrowsing());
    QCOMPARE(h.netLog(),
             (QStringList{QStringLiteral("[mDNS] Browsing _tarnwell-lumenhost._tcp"),
                          QStringLiteral("[mDNS] Stopped browsing _tarnwell-lumenhost._tcp"),
                          QStringLiteral("[mDNS] Browsing _tarnwell-lumenhost._tcp")}));
}

void TestMdnsDiscovery::failingStartRetriesAfter1_2_4Seconds() {
    test::LogCapture capture;
    Harness h;
    // Applies to every browser, so each retry fails as well and leads on to the next delay.
    h.backend->onBrowser = [](test::FakeMdnsBrowser& b) {
        b.failStart = QStringLiteral("Daemon not running");
    };
    h.startBrowse();
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] Failed to start mDNS browse")));
    QCOMPARE(h.netLog().first(), QStringLiteral("[mDNS] Browse failed: Daemon not running"));
    QVERIFY(!h.discovery->isBrowsing());

    // Each pass checks both sides of the delay. For 1000, nothing starts after 999 ms and one
    // browser starts at the next millisecond; its failure then plans the 2000 of the next pass.
    for (const int delay : {1000, 2000, 4000}) {
        QCOMPARE(h.clock->pendingDelays(), QList<int>{delay});
        const size_t before = h.backend->browsers.size();
        h.clock->advance(delay - 1);
        QCOMPARE(h.backend->browsers.size(), before);
        h.clock->advance(1);
        QCOMPARE(h.backend->browsers.size(), before + 1);
    }
    QVERIFY(h.clock->pendingDelays().isEmpty());
    QCOMPARE(h.netLog().last(),
             QStringLiteral("[mDNS] Browse recovery stopped after 3 retries; refresh to retry"));
    // The first start and three retries.
    QCOMPARE(h.backend->browsers.size(), 4u);

    // A refresh (a scan's start) retries afresh, with the whole sequence.
    h.startBrowse();
    QCOMPARE(h.backend->browsers.size(), 5u);
    // The refresh fails as well, but it began the count anew, so the first delay is 1000 again and
    // not the end of the retries.
    QCOMPARE(h.clock->pendingDelays(), QList<int>{1000});

    // A stop cancels the pending recovery.
    test::runTask(h.discovery->stopMdnsBrowse());
    QVERIFY(h.clock->pendingDelays().isEmpty());
    // Far beyond the cancelled delay, so a timer that was still alive would have created a sixth
    // browser.
    h.clock->advance(10000);
    QCOMPARE(h.backend->browsers.size(), 5u);
}

// Whether a broken browse starts the delays afresh depends on how long it had been running.
void TestMdnsDiscovery::streamErrorRecovery_data() {
    QTest::addColumn<int>("browsedMs");
    QTest::addColumn<int>("delay");
    // Two recoveries were used before the browse came up.
    QTest::newRow("after 90 s: afresh") << 90000 << 1000;
    // Exactly 60 s is already long enough, so the limit itself counts as a stable browse.
    QTest::newRow("after 60 s: afresh") << 60000 << 1000;
    // Too short to count as stable: the two used retries still stand, and the third delay, 4000,
    // comes next.
    QTest::newRow("after 30 s: next delay") << 30000 << 4000;
}

void TestMdnsDiscovery::streamErrorRecovery() {
    QFETCH(int, browsedMs);
    QFETCH(int, delay);
    test::LogCapture capture;
    Harness h;
    // The first start and the retry after 1000 ms fail; the retry after 2000 ms gets the third
    // browser, which comes up.
    int failures = 2;
    h.backend->onBrowser = [&failures](test::FakeMdnsBrowser& b) {
        if (failures > 0) {
            --failures;
            b.failStart = QStringLiteral("Daemon not running");
        }
    };
    h.startBrowse();
    h.clock->advance(1000);
    h.clock->advance(2000);
    QVERIFY(h.discovery->isBrowsing());
    // Coming up does not reset the count by itself, or a browse that breaks again and again would
    // be retried every second without end.
    QCOMPARE(h.discovery->recoveryAttempts(), 2);

    // Moves the fake clock on, which is where the length of the browse is taken from.
    h.clock->advance(browsedMs);
    h.browser().emitError(kMdnsDiscoveryErrorCode,
                          QStringLiteral("Service browser failed: Timeout"));
    // The error is handled by an operation on the chain, so the stop and the new delay are certain
    // only once the chain is idle.
    test::runTask(h.discovery->browseOperationsDone());
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] mDNS browse stream failed")));
    QVERIFY(h.logged(QStringLiteral("[mDNS] Browse failed: Service browser failed: Timeout")));
    // Still the third browser, since the next one is created only when the delay has passed.
    QVERIFY(h.browser().stopped);
    QVERIFY(!h.discovery->isBrowsing());
    QCOMPARE(h.clock->pendingDelays(), QList<int>{delay});
    h.clock->advance(delay);
    QVERIFY(h.discovery->isBrowsing());
    // Two failed browsers, the one whose stream broke, and the one started by this recovery.
    QCOMPARE(h.backend->browsers.size(), 4u);
}

void TestMdnsDiscovery::failingOperationDoesNotBreakTheChain() {
    test::LogCapture capture;
    Harness h;
    // The fingerprint hook throws a plain runtime_error inside the browse operation, which is not
    // one of the component's own errors.
    h.failFingerprint = 1;
    // The exception must not come out of the start: it is caught on the chain and logged as a
    // warning.
    h.startBrowse();
    QVERIFY(capture.contains(
        QStringLiteral("[WARNING] [Mdns] Unexpected mDNS browse operation failure")));
    QVERIFY(capture.contains(QStringLiteral("identity unavailable")));
    QVERIFY(!h.discovery->isBrowsing());
    // The hook works again, so this start succeeds only if the failed operation left the chain
    // able to run the next one.
    h.startBrowse();
    QVERIFY(h.discovery->isBrowsing());
}

// Provides a QCoreApplication without a GUI, which is enough for the event loop that settle() and
// the tasks use.
QTEST_GUILESS_MAIN(TestMdnsDiscovery)
#include "tst_mdns_discovery.moc"
