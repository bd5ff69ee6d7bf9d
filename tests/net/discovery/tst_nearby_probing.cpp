#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "app/base/network_log.h"
#include "app/base/signal_wait.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/startup/provider_parts.h"
#include "tests/support/dripping_https_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gate.h"
#include "tests/support/instance_harness.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/streaming_https_server.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace std::chrono_literals;
using test::Gate;
using test::Instance;

namespace {

constexpr qint64 kSecond = 1000 * 1000;
const QString kLocal = QStringLiteral("127.0.0.1");
// A fingerprint no peer here has.
const QString kStranger = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// A peer on 127.0.0.1 that answers the info and hello routes with its own
// description and counts what reached it. It can hold its hello replies
// until `release` opens, and fail every request with 500.
class FakePeer {
  public:
    FakePeer(const StoredSecurityContext& identity, const QString& alias)
        : fingerprint(identity.certificateHash), alias_(alias) {
        Router router;
        router.get(apiRoutePath(ApiRoute::info),
                   [this](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                       ++infos;
                       co_return reply();
                   });
        router.post(apiRoutePath(ApiRoute::hello),
                    [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
                        ++hellos;
                        co_await readRequestBody(r);
                        if (holdHellos) {
                            co_await waitForSignal(&release, &Gate::opened, 5000ms);
                        }
                        co_return reply();
                    });
        server_ = std::make_unique<test::LoopbackHttpsServer>(std::move(router), identity);
    }

    int port() const { return server_->port(); }

    const QString fingerprint;
    int infos = 0;
    int hellos = 0;
    bool failing = false;
    bool holdHellos = false;
    Gate release;

  private:
    HttpResponse reply() const {
        if (failing) {
            return jsonResponse(500, QStringLiteral("Internal Server Error"));
        }
        RegisterDto d;
        d.alias = alias_;
        d.deviceType = DeviceType::Linux;
        d.fingerprint = fingerprint;
        d.port = port();
        d.version = kProtocolVersion;
        return jsonResponse(200, d.toJson());
    }

    QString alias_;
    std::unique_ptr<test::LoopbackHttpsServer> server_;
};

// A host on 127.0.0.1 with a certificate of its own that answers any request
// with the head of a reply at once and, a second later, a body describing
// the device of `claimed`.
std::unique_ptr<test::StreamingHttpsServer> forgingPeer(const StoredSecurityContext& identity,
                                                        const QString& claimed) {
    RegisterDto d;
    d.alias = u"Honest peer \u2013 poisoned"_qs;
    d.deviceType = DeviceType::Linux;
    d.fingerprint = claimed;
    d.port = 41287;
    d.version = kProtocolVersion;
    test::StreamingHttpsServer::Reply reply;
    reply.piece = jsonBytes(d.toJson());
    reply.bodyBytes = reply.piece.size();
    reply.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(reply.piece.size()) + "\r\n";
    reply.intervalMs = 1000;
    return std::make_unique<test::StreamingHttpsServer>(identity, reply);
}

// A registry probing through a real instance's peer client, with a clock
// the test moves; its network-log lines go to that instance's log. With a
// probe clock, the probes' deadlines run on it.
struct Rig {
    explicit Rig(const StoredSecurityContext& identity, std::shared_ptr<Clock> probeClock = {})
        : self(identity), probeClock_(std::move(probeClock)) {}

    Instance self;
    qint64 now = 1000 * kSecond;

  private:
    std::shared_ptr<Clock> probeClock_;
    std::shared_ptr<PeerProbeClient> probeClient() {
        if (!probeClock_) {
            return self.container.readShared(peerProbeClientProvider);
        }
        return std::make_shared<PeerProbeClient>(
            peerProbeClientParts(self.container),
            self.container.read(peerHttpClientsProvider).discovery(),
            self.container.read(deviceInfoProvider), self.identity().certificateHash, probeClock_);
    }

  public:
    NearbyDevicesNotifier registry{
        probeClient(),
        [this](const QString& t) { self.container.read(networkLogProvider).appendNetworkLog(t); },
        [this] { return now; }};

    QStringList networkLog() {
        QStringList lines;
        for (const LogEntry& e : self.container.read(networkLogProvider).state()) {
            lines << e.log;
        }
        return lines;
    }
    std::optional<Device> at(const QString& ip) const { return registry.state().devices.value(ip); }
};

// A probe started and left to run; its outcome once it has ended.
struct Running {
    bool done = false;
    std::optional<Device> device;
};
QCoro::Task<> runInto(QCoro::Task<std::optional<Device>> probe, std::shared_ptr<Running> into) {
    into->device = co_await probe;
    into->done = true;
}
QCoro::Task<> runInto(QCoro::Task<> probe, std::shared_ptr<Running> into) {
    co_await probe;
    into->done = true;
}

// Moves the clock on until every probe has ended.
bool endAll(test::FakeClock& clock, const QList<std::shared_ptr<Running>>& probes) {
    const auto allDone = [&] {
        return std::all_of(probes.begin(), probes.end(), [](const auto& p) { return p->done; });
    };
    for (int i = 0; i < 20; ++i) {
        clock.advance(PeerProbeClient::kExchangeDeadlineMs);
        if (QTest::qWaitFor(allDone, 1000)) {
            return true;
        }
    }
    return false;
}

Device knownDevice(const QString& fingerprint, int port) {
    Device d;
    d.ip = kLocal;
    d.port = port;
    d.fingerprint = fingerprint;
    d.alias = QStringLiteral("Stale");
    d.deviceType = DeviceType::Linux;
    return d;
}

}  // namespace

class TestNearbyProbing : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void concurrentHellosShareOneRequest_data();
    void concurrentHellosShareOneRequest();
    void helloReuse_data();
    void helloReuse();
    void announcedPeer_data();
    void announcedPeer();
    void probeBackSharesTheHelloWindow();
    void sightingsOfStrangersAreCapped();
    void slowReplyEndsAtTheExchangeDeadline_data();
    void slowReplyEndsAtTheExchangeDeadline();
    void slowHostDoesNotHoldBackAnother();
    void forgedDescriptionIsRefused_data();
    void forgedDescriptionIsRefused();

  private:
    StoredSecurityContext self_, peer_, other_;
};

void TestNearbyProbing::initTestCase() {
    self_ = createSecurityIdentity();
    peer_ = createSecurityIdentity();
    other_ = createSecurityIdentity();
}

void TestNearbyProbing::concurrentHellosShareOneRequest_data() {
    QTest::addColumn<bool>("failing");
    QTest::newRow("answered") << false;
    QTest::newRow("failing") << true;
}

// Hellos to an endpoint that has one running wait for it instead of sending
// their own; each answer is checked against its caller's fingerprint.
void TestNearbyProbing::concurrentHellosShareOneRequest() {
    QFETCH(bool, failing);
    Rig rig(self_);
    FakePeer peer(peer_, QStringLiteral("Attic"));
    peer.holdHellos = true;
    peer.failing = failing;
    const int port = peer.port();

    auto first = rig.registry.helloCandidate(kLocal, port, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(peer.hellos, 1, 5000);
    auto second = rig.registry.helloCandidate(kLocal, port, peer.fingerprint.toUpper());
    auto third = rig.registry.helloCandidate(kLocal, port, kStranger);
    peer.release.open();
    const auto a = test::runTask(std::move(first));
    const auto b = test::runTask(std::move(second));
    const auto c = test::runTask(std::move(third));
    QCOMPARE(peer.hellos, 1);
    QVERIFY(!c);
    const QStringList log = rig.networkLog();
    QCOMPARE(log.filter(QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1:")).size(), 1);
    if (failing) {
        QVERIFY(!a && !b);
        QVERIFY(rig.registry.state().devices.isEmpty());
        QCOMPARE(log.filter(QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1:") +
                            QString::number(port) + QStringLiteral(": "))
                     .size(),
                 1);
    } else {
        QVERIFY(a && b);
        QCOMPARE(a->fingerprint, peer.fingerprint);
        QCOMPARE(*b, *a);
        QCOMPARE(rig.at(kLocal), a);
        QVERIFY(log.contains(QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from "
                                            "127.0.0.1: expected ") +
                             kStranger + QStringLiteral(", got ") + peer.fingerprint));
    }

    // Ended, the hello still counts for the endpoint's 5 s: at the same
    // moment an answered one is reused and a failed one gives none; only
    // then is it tried again.
    peer.holdHellos = false;
    peer.failing = false;
    const auto next = test::runTask(rig.registry.helloCandidate(kLocal, port, std::nullopt));
    QCOMPARE(peer.hellos, 1);
    if (failing) {
        QVERIFY(!next);
        rig.now += 5 * kSecond;
        const auto retried = test::runTask(rig.registry.helloCandidate(kLocal, port, std::nullopt));
        QVERIFY(retried);
        QCOMPARE(retried->fingerprint, peer.fingerprint);
        QCOMPARE(peer.hellos, 2);
    } else {
        QVERIFY(next);
        QCOMPARE(next->fingerprint, peer.fingerprint);
    }
}

void TestNearbyProbing::helloReuse_data() {
    QTest::addColumn<qint64>("laterUs");
    QTest::addColumn<QString>("target");    // "first", or "second": another port
    QTest::addColumn<QString>("expected");  // "", "upper": the first's in upper case, "stranger"
    QTest::addColumn<bool>("removedMeanwhile");
    QTest::addColumn<int>("firstHellos");
    QTest::addColumn<int>("secondHellos");
    QTest::addColumn<QString>("answer");  // whose device answers; "" none
    QTest::newRow("4.9 s later") << 4900 * 1000LL << "first"
                                 << "" << false << 1 << 0 << "first";
    QTest::newRow("4.9 s later, fingerprint in upper case")
        << 4900 * 1000LL << "first"
        << "upper" << false << 1 << 0 << "first";
    QTest::newRow("4.9 s later, another fingerprint") << 4900 * 1000LL << "first"
                                                      << "stranger" << false << 1 << 0 << "";
    QTest::newRow("5 s later") << 5 * kSecond << "first"
                               << "" << false << 2 << 0 << "first";
    QTest::newRow("at once, device removed meanwhile") << 0LL << "first"
                                                       << "" << true << 1 << 0 << "";
    QTest::newRow("5 s later, device removed meanwhile") << 5 * kSecond << "first"
                                                         << "" << true << 2 << 0 << "first";
    QTest::newRow("at once, another port") << 0LL << "second"
                                           << "" << false << 1 << 1 << "second";
}

// Within 5 s of the last hello to an endpoint no other is sent there: the
// device registered at that address and port answers, if any.
void TestNearbyProbing::helloReuse() {
    QFETCH(qint64, laterUs);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QFETCH(bool, removedMeanwhile);
    QFETCH(int, firstHellos);
    QFETCH(int, secondHellos);
    QFETCH(QString, answer);
    Rig rig(self_);
    FakePeer first(peer_, QStringLiteral("Attic"));
    FakePeer second(other_, QStringLiteral("Shed"));
    const auto registered =
        test::runTask(rig.registry.helloCandidate(kLocal, first.port(), std::nullopt));
    QVERIFY(registered);
    QCOMPARE(rig.at(kLocal), registered);

    rig.now += laterUs;
    if (removedMeanwhile) {
        QVERIFY(rig.registry.removeDevice(kLocal));
    }
    FakePeer& to = target == QLatin1String("first") ? first : second;
    std::optional<QString> expect;
    if (expected == QLatin1String("upper")) {
        expect = first.fingerprint.toUpper();
    } else if (expected == QLatin1String("stranger")) {
        expect = kStranger;
    }
    QSignalSpy changed(&rig.registry, &NearbyDevicesNotifier::changed);
    const auto found = test::runTask(rig.registry.helloCandidate(kLocal, to.port(), expect));

    QCOMPARE(first.hellos, firstHellos);
    QCOMPARE(second.hellos, secondHellos);
    if (answer.isEmpty() && removedMeanwhile) {
        QVERIFY(!found);
        QVERIFY(!rig.at(kLocal));
    } else if (answer.isEmpty()) {
        QVERIFY(!found);
        QCOMPARE(rig.networkLog().last(),
                 QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from 127.0.0.1: "
                                "expected ") +
                     kStranger + QStringLiteral(", got ") + first.fingerprint);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.at(kLocal), registered);
    } else {
        const FakePeer& whose = answer == QLatin1String("first") ? first : second;
        QVERIFY(found);
        QCOMPARE(found->fingerprint, whose.fingerprint);
        QCOMPARE(found->port, whose.port());
        QCOMPARE(rig.at(kLocal), found);
    }
}

void TestNearbyProbing::announcedPeer_data() {
    QTest::addColumn<QString>("registered");  // "", "stranger", "peer": what sits at the address
    QTest::addColumn<bool>("samePort");       // the registered device has the announced port
    QTest::addColumn<QString>("announced");   // "", "peer", "upper", "stranger"
    QTest::addColumn<bool>("failing");
    QTest::addColumn<int>("infos");
    QTest::addColumn<QString>("result");  // at the address after: "", "registered", "peer"
    QTest::newRow("unknown address") << "" << false << "" << false << 1 << "peer";
    QTest::newRow("unknown address, with fingerprint")
        << "" << false << "peer" << false << 1 << "peer";
    QTest::newRow("same port, no fingerprint")
        << "stranger" << true << "" << false << 0 << "registered";
    QTest::newRow("same port, fingerprint in upper case")
        << "peer" << true << "upper" << false << 0 << "registered";
    QTest::newRow("same port, another fingerprint")
        << "stranger" << true << "peer" << false << 1 << "peer";
    QTest::newRow("another port") << "peer" << false << "peer" << false << 1 << "peer";
    QTest::newRow("another port, no fingerprint")
        << "stranger" << false << "" << false << 1 << "peer";
    QTest::newRow("failing probe") << "" << false << "" << true << 1 << "";
    // The pinned expectation refuses the peer's certificate before any request.
    QTest::newRow("announced fingerprint is not the peer's")
        << "" << false << "stranger" << false << 0 << "";
}

// A peer that announced itself is probed unless it is registered at that
// address and port under the announced fingerprint.
void TestNearbyProbing::announcedPeer() {
    QFETCH(QString, registered);
    QFETCH(bool, samePort);
    QFETCH(QString, announced);
    QFETCH(bool, failing);
    QFETCH(int, infos);
    QFETCH(QString, result);
    Rig rig(self_);
    FakePeer peer(peer_, QStringLiteral("Attic"));
    peer.failing = failing;
    std::optional<Device> before;
    if (!registered.isEmpty()) {
        const QString fp = registered == QLatin1String("peer") ? peer.fingerprint : kStranger;
        before = knownDevice(fp, samePort ? peer.port() : peer.port() + 1);
        rig.registry.upsertDevice(*before);
    }
    std::optional<QString> announcedFingerprint;
    if (announced == QLatin1String("peer")) {
        announcedFingerprint = peer.fingerprint;
    } else if (announced == QLatin1String("upper")) {
        announcedFingerprint = peer.fingerprint.toUpper();
    } else if (announced == QLatin1String("stranger")) {
        announcedFingerprint = kStranger;
    }

    test::runTask(rig.registry.registerAnnouncedPeer(kLocal, peer.port(), announcedFingerprint));

    QCOMPARE(peer.infos, infos);
    QCOMPARE(peer.hellos, 0);
    const std::optional<Device> after = rig.at(kLocal);
    if (result == QLatin1String("peer")) {
        QVERIFY(after);
        QCOMPARE(after->fingerprint, peer.fingerprint);
        QCOMPARE(after->port, peer.port());
        QCOMPARE(after->alias, QStringLiteral("Attic"));
    } else if (result == QLatin1String("registered")) {
        QCOMPARE(after, before);
    } else {
        QVERIFY(!after);
    }
}

// The probe-back of an announcing peer and a greeting are probes of the
// same queue: one per endpoint in 5 s, whichever comes first.
void TestNearbyProbing::probeBackSharesTheHelloWindow() {
    Rig rig(self_);
    FakePeer peer(peer_, QStringLiteral("Attic"));
    peer.failing = true;
    QVERIFY(!test::runTask(rig.registry.helloCandidate(kLocal, peer.port(), std::nullopt)));
    QCOMPARE(peer.hellos, 1);

    peer.failing = false;
    test::runTask(rig.registry.registerAnnouncedPeer(kLocal, peer.port(), peer.fingerprint));
    QCOMPARE(peer.infos, 0);
    QVERIFY(!rig.at(kLocal));

    rig.now += 5 * kSecond;
    test::runTask(rig.registry.registerAnnouncedPeer(kLocal, peer.port(), peer.fingerprint));
    QCOMPARE(peer.infos, 1);
    QVERIFY(rig.at(kLocal));
    QCOMPARE(rig.registry.probeQueue().inFlight(), 0);
    QCOMPARE(rig.registry.probeQueue().rememberedEndpoints(), 1);
}

// Announcements under ever new fingerprints leave a bounded presence store;
// the registered devices' presence stays.
void TestNearbyProbing::sightingsOfStrangersAreCapped() {
    Rig rig(self_);
    const Device known = knownDevice(kStranger, 53317);
    rig.registry.upsertDevice(known);
    const int cap = NearbyDevicesNotifier::kMaxUnregisteredPresence;
    for (int i = 0; i < cap + 500; ++i) {
        rig.registry.recordUdpSighting(QStringLiteral("fp-%1").arg(i));
        rig.now += 1000;
    }
    const auto& presence = rig.registry.presenceByFingerprint();
    QCOMPARE(presence.size(), cap + 1);
    QVERIFY(presence.contains(kStranger));
    QVERIFY(presence.contains(QStringLiteral("fp-%1").arg(cap + 499)));
    QVERIFY(!presence.contains(QStringLiteral("fp-0")));  // the oldest went first
}

void TestNearbyProbing::slowReplyEndsAtTheExchangeDeadline_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("hello of a greeting") << QStringLiteral("hello");
    QTest::newRow("info of a probe-back") << QStringLiteral("info");
}

// A peer that keeps its reply going a byte at a time, never pausing long
// enough for the client's time-outs, is cut off at the exchange's deadline:
// the connection is aborted and the probe's slot freed.
void TestNearbyProbing::slowReplyEndsAtTheExchangeDeadline() {
    QFETCH(QString, route);
    auto clock = std::make_shared<test::FakeClock>();
    Rig rig(self_, clock);
    test::DrippingHttpsServer slow(peer_);
    auto probe = std::make_shared<Running>();
    auto running =
        route == QLatin1String("hello")
            ? runInto(rig.registry.helloCandidate(kLocal, slow.port(), std::nullopt), probe)
            : runInto(rig.registry.registerAnnouncedPeer(kLocal, slow.port(), std::nullopt), probe);
    QTRY_COMPARE_WITH_TIMEOUT(slow.requests(), 1, 5000);
    QCOMPARE(rig.registry.probeQueue().inFlight(), 1);

    clock->advance(PeerProbeClient::kExchangeDeadlineMs - 1);
    QVERIFY(!probe->done);
    QCOMPARE(slow.openConnections(), 1);
    clock->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(probe->done, 5000);
    QVERIFY(!probe->device);
    QCOMPARE(rig.registry.probeQueue().inFlight(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(slow.openConnections(), 0, 5000);
    QVERIFY(rig.registry.state().devices.isEmpty());
    if (route == QLatin1String("hello")) {
        QVERIFY2(rig.networkLog().contains(QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1:") +
                                           QString::number(slow.port()) +
                                           QStringLiteral(": No whole reply within 5000 ms")),
                 qPrintable(rig.networkLog().join(QLatin1Char('\n'))));
    }
}

// A host whose probes all answer slowly holds its share of the slots only:
// while it does, an honest peer's greeting goes through at once, and the
// slow host's other probes follow as its own ones end at their deadline.
void TestNearbyProbing::slowHostDoesNotHoldBackAnother() {
    auto clock = std::make_shared<test::FakeClock>();
    Rig rig(self_, clock);
    const QString slowHost = QStringLiteral("127.0.0.2");
    std::vector<std::unique_ptr<test::DrippingHttpsServer>> slow;
    QList<std::shared_ptr<Running>> probes;
    std::vector<QCoro::Task<>> running;
    const auto requests = [&] {
        int n = 0;
        for (const auto& s : slow) {
            n += s->requests();
        }
        return n;
    };
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<test::DrippingHttpsServer>(other_, QHostAddress(slowHost)));
        QVERIFY(slow.back()->isListening());
        probes << std::make_shared<Running>();
        running.push_back(
            runInto(rig.registry.helloCandidate(slowHost, slow.back()->port(), std::nullopt),
                    probes.last()));
    }
    const int share = rig.registry.probeQueue().limits().maxInFlightPerHost;
    QTRY_COMPARE_WITH_TIMEOUT(requests(), share, 5000);
    QCOMPARE(rig.registry.probeQueue().inFlightTo(slowHost), share);
    QCOMPARE(rig.registry.probeQueue().queued(), 6 - share);

    FakePeer honest(peer_, QStringLiteral("Attic"));
    const std::optional<Device> found =
        test::runTask(rig.registry.helloCandidate(kLocal, honest.port(), honest.fingerprint), 5000);
    QVERIFY(found);
    QCOMPARE(rig.at(kLocal), found);
    // The slow host still held its slots meanwhile: nothing of it had ended.
    QCOMPARE(rig.registry.probeQueue().inFlightTo(slowHost), share);
    QVERIFY(std::none_of(probes.begin(), probes.end(), [](const auto& p) { return p->done; }));

    clock->advance(PeerProbeClient::kExchangeDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(requests(), 2 * share, 5000);
    QCOMPARE(rig.registry.probeQueue().inFlightTo(slowHost), share);
    QVERIFY(endAll(*clock, probes));
    QCOMPARE(rig.registry.probeQueue().inFlight(), 0);
    QCOMPARE(rig.registry.probeQueue().peakInFlight(), share + 1);
}

void TestNearbyProbing::forgedDescriptionIsRefused_data() {
    QTest::addColumn<bool>("claimsPaired");  // else the host describes itself
    QTest::addColumn<bool>("flooded");       // 300 other handshakes before the reply
    QTest::newRow("claims the paired device") << true << false;
    QTest::newRow("claims the paired device after a flood") << true << true;
    QTest::newRow("describes itself after a flood") << false << true;
}

// A host that asked to be probed and then describes a paired device is not
// taken for it: the reply's own connection showed another certificate,
// whatever the handshakes recorded meanwhile (a flood of them while the
// body is held back). The paired record keeps its
// address and name.
void TestNearbyProbing::forgedDescriptionIsRefused() {
    QFETCH(bool, claimsPaired);
    QFETCH(bool, flooded);
    Rig rig(self_);
    FavoriteDevice honest;
    honest.id = QStringLiteral("00000000000000000000000000000001");
    honest.fingerprint = other_.certificateHash;
    honest.ip = QStringLiteral("10.9.9.9");
    honest.port = 4000;
    honest.alias = QStringLiteral("Honest peer");
    honest.deviceType = DeviceType::Linux;
    honest.pairId = QStringLiteral("p");
    FavoriteDevicesNotifier& paired = rig.self.container.read(favoriteDevicesProvider);
    test::runTask(paired.addFavoriteDevice(honest));
    const auto forger =
        forgingPeer(peer_, claimsPaired ? other_.certificateHash : peer_.certificateHash);

    auto probe = std::make_shared<Running>();
    auto running =
        runInto(rig.registry.registerAnnouncedPeer(kLocal, forger->port(), std::nullopt), probe);
    QTRY_COMPARE_WITH_TIMEOUT(forger->accepted(), 1, 5000);
    // While the body is held back, a crowd of other handshakes is checked:
    // nothing any of them showed may stand in for the reply's own
    // certificate.
    PeerCertificatePins& pins = rig.self.container.read(peerCertificatePinsProvider);
    QElapsedTimer waited;
    waited.start();
    while (!probe->done && waited.elapsed() < 10000) {
        for (int i = 0; flooded && i < 300; ++i) {
            pins.verifyObservedFingerprint(
                kStranger, QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250), 41287);
        }
        QTest::qWait(20);
    }
    QVERIFY(probe->done);

    QCOMPARE(paired.findByFingerprint(other_.certificateHash), std::optional(honest));
    const std::optional<Device> registered = rig.at(kLocal);
    if (claimsPaired) {
        QVERIFY(!registered);
        QVERIFY2(
            rig.networkLog().contains(
                QStringLiteral("[TCP] Certificate fingerprint mismatch from 127.0.0.1: "
                               "expected DTO ") +
                other_.certificateHash + QStringLiteral(", observed TLS ") + peer_.certificateHash),
            qPrintable(rig.networkLog().join(QLatin1Char('\n'))));
    } else {
        QVERIFY(registered);
        QCOMPARE(registered->fingerprint, peer_.certificateHash);
    }
}

QTEST_GUILESS_MAIN(TestNearbyProbing)
#include "tst_nearby_probing.moc"
