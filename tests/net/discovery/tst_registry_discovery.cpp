// The real nearby-devices registry as discovery sees it (NearbyRegistry): one
// presence store, the heartbeat's writes land in it, and the queue-emptied
// hook fires.
#include <QTest>

#include "app/identity/security_identity.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/session/gallery_session_notifier.h"
#include "tests/support/instance_harness.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;

namespace {

constexpr qint64 kSecondUs = 1000 * 1000;

Device device(const QString& ip, const QString& fingerprint) {
    Device d;
    d.ip = ip;
    d.port = 41287;
    d.fingerprint = fingerprint;
    d.alias = QStringLiteral("Peer ") + fingerprint;
    return d;
}

struct Rig {
    qint64 nowUs = 1'700'000'000LL * kSecondUs;
    QStringList log;
    std::shared_ptr<NearbyDevicesNotifier> registry = std::make_shared<NearbyDevicesNotifier>(
        nullptr, [this](const QString& text) { log << text; }, [this] { return nowUs; });
    NearbyRegistry& view = *registry;
    DateTime at(qint64 us) const { return DateTime::fromMicros(us, false); }
};

}  // namespace

class TestRegistryDiscovery : public QObject {
    Q_OBJECT
  private slots:
    void heartbeatWritesLandInTheRegistrysPresence();
    void lastSeenAndPassiveSightingsAreTheRegistrys();
    void emptiedRecheckQueueCallsTheHook();
    void runningIpsAndScanningPublish();
    void showPeersAreThePeersOfTheRunningShow_data();
    void showPeersAreThePeersOfTheRunningShow();
};

void TestRegistryDiscovery::heartbeatWritesLandInTheRegistrysPresence() {
    Rig rig;
    const Device d = device(QStringLiteral("10.0.0.5"), QStringLiteral("aa"));
    QVERIFY(!rig.view.presence(d.fingerprint));
    rig.view.upsertDevice(d);
    QCOMPARE(rig.view.devices(), QList<Device>{d});
    QCOMPARE(rig.log, QStringList{QStringLiteral("[TCP] Discovered Peer aa, 10.0.0.5")});
    const auto first = rig.view.presence(d.fingerprint);
    QVERIFY(first);
    QCOMPARE(first->lastTcpSeen, std::optional<DateTime>(rig.at(rig.nowUs)));
    QCOMPARE(first->failedChecks, 0);

    const qint64 checkAt = rig.nowUs + 7 * kSecondUs;
    rig.view.markChecked(d.fingerprint, rig.at(checkAt));
    QCOMPARE(rig.view.addFailedCheck(d.fingerprint), 1);
    QCOMPARE(rig.view.addFailedCheck(d.fingerprint), 2);
    const DevicePresence stored = rig.registry->presenceByFingerprint().value(d.fingerprint);
    QCOMPARE(stored.lastCheck, std::optional<DateTime>(rig.at(checkAt)));
    QCOMPARE(stored.failedChecks, 2);
    QCOMPARE(rig.view.presence(d.fingerprint)->failedChecks, 2);

    // A later contact resets the count in the same store.
    rig.view.upsertDevice(d);
    QCOMPARE(rig.view.presence(d.fingerprint)->failedChecks, 0);
    QVERIFY(rig.view.removeDevice(d.ip, std::nullopt));
    QVERIFY(!rig.view.presence(d.fingerprint));
}

void TestRegistryDiscovery::lastSeenAndPassiveSightingsAreTheRegistrys() {
    Rig rig;
    const Device d = device(QStringLiteral("10.0.0.6"), QStringLiteral("bb"));
    rig.view.upsertDevice(d);
    const qint64 tcpAt = rig.nowUs;
    rig.nowUs += 100 * kSecondUs;
    rig.view.recordUdpSighting(d.fingerprint);
    QCOMPARE(rig.view.presence(d.fingerprint)->lastUdpSeen,
             std::optional<DateTime>(rig.at(rig.nowUs)));
    QCOMPARE(rig.view.lastSeenOf(d, rig.at(rig.nowUs)), std::optional<DateTime>(rig.at(rig.nowUs)));
    // Past the passive window only the TCP contact counts.
    const qint64 later = rig.nowUs + NearbyDevicesNotifier::kPassiveWindowUs + 1;
    QCOMPARE(rig.view.lastSeenOf(d, rig.at(later)), std::optional<DateTime>(rig.at(tcpAt)));
}

void TestRegistryDiscovery::emptiedRecheckQueueCallsTheHook() {
    Rig rig;
    int emptied = 0;
    rig.registry->setRecheckQueueEmptied([&emptied] { ++emptied; });
    const Device a = device(QStringLiteral("10.0.0.7"), QStringLiteral("cc"));
    const Device b = device(QStringLiteral("10.0.0.8"), QStringLiteral("dd"));
    rig.view.upsertDevice(a);
    rig.view.upsertDevice(b);
    emptied = 0;
    rig.registry->queueRecheck(a.fingerprint);
    rig.registry->queueRecheck(b.fingerprint);
    QCOMPARE(rig.view.recheckQueue(), (QSet<QString>{a.fingerprint, b.fingerprint}));
    rig.view.upsertDevice(a);
    QCOMPARE(emptied, 0);
    QVERIFY(rig.view.removeDevice(b.ip, std::nullopt));
    QCOMPARE(emptied, 1);
    QVERIFY(rig.view.recheckQueue().isEmpty());
}

void TestRegistryDiscovery::runningIpsAndScanningPublish() {
    Rig rig;
    int changes = 0;
    QObject::connect(rig.registry.get(), &NearbyDevicesNotifier::changed,
                     [&changes] { ++changes; });
    rig.view.addRunningIp(QStringLiteral("10.0.0.1"));
    QVERIFY(rig.view.isRunningIp(QStringLiteral("10.0.0.1")));
    rig.view.setScanningNow(true);
    QVERIFY(rig.view.scanningNow());
    rig.view.removeRunningIp(QStringLiteral("10.0.0.1"));
    QVERIFY(!rig.view.isRunningIp(QStringLiteral("10.0.0.1")));
    QCOMPARE(changes, 3);
    QVERIFY(rig.view.discoverable());
}

void TestRegistryDiscovery::showPeersAreThePeersOfTheRunningShow_data() {
    QTest::addColumn<QString>("show");  // none, outgoing, incoming, local
    QTest::addColumn<QStringList>("exempt");
    QTest::newRow("no show") << "none" << QStringList();
    QTest::newRow("outgoing: its display") << "outgoing" << QStringList{QStringLiteral("display")};
    QTest::newRow("incoming: its source")
        << "incoming" << QStringList{test::incomingShow(1, 1).source.fingerprint};
    QTest::newRow("local: no peer") << "local" << QStringList();
}

// The registry's prune and the heartbeat both leave the peers of the
// application's own running show alone, and follow the show as it changes.
void TestRegistryDiscovery::showPeersAreThePeersOfTheRunningShow() {
    QFETCH(QString, show);
    QFETCH(QStringList, exempt);
    test::Instance app(createSecurityIdentity());
    GallerySessionState state;
    if (show == QLatin1String("outgoing")) {
        state.outgoing.emplace();
        state.outgoing->target = device(QStringLiteral("10.0.0.7"), QStringLiteral("display"));
    } else if (show == QLatin1String("incoming")) {
        state.incoming = test::incomingShow(1, 1);
    } else if (show == QLatin1String("local")) {
        state.local = test::localShow(1);
    }
    NearbyDevicesNotifier& registry = app.container.read(nearbyDevicesProvider);
    const DiscoveryContext& discovery = app.container.read(discoveryContextProvider);
    QVERIFY(registry.sessionPeerFingerprints().isEmpty());
    test::publishSessions(app.container.read(gallerySessionProvider), state);
    const QSet<QString> expected(exempt.cbegin(), exempt.cend());
    QCOMPARE(registry.sessionPeerFingerprints(), expected);
    QCOMPARE(discovery.showPeers->sessionPeerFingerprints(), expected);
    test::publishSessions(app.container.read(gallerySessionProvider), GallerySessionState{});
    QVERIFY(discovery.showPeers->sessionPeerFingerprints().isEmpty());
}

QTEST_GUILESS_MAIN(TestRegistryDiscovery)
#include "tst_registry_discovery.moc"
