#include <QSignalSpy>
#include <QTest>

#include "app/net/discovery/nearby_devices.h"

using namespace vf;

namespace {

constexpr qint64 kSecond = 1000 * 1000;

Device device(const QString& ip, const QString& fingerprint,
              const QString& alias = QStringLiteral("Den"), int port = 41287) {
    Device d;
    d.ip = ip;
    d.port = port;
    d.fingerprint = fingerprint;
    d.alias = alias;
    d.deviceType = DeviceType::Linux;
    return d;
}

// A registry with a clock the test moves and a captured network log.
struct Registry {
    qint64 now = 1000 * kSecond;
    QStringList log;
    NearbyDevicesNotifier registry{nullptr, [this](const QString& t) { log << t; },
                                   [this] { return now; }};
};

QStringList ipsOf(const NearbyDevicesState& s) {
    QStringList ips;
    for (const Device& d : s.devices.values()) {
        ips << d.ip + QLatin1Char('=') + d.fingerprint;
    }
    return ips;
}

}  // namespace

class TestNearbyDevices : public QObject {
    Q_OBJECT
  private slots:
    void upsert_data();
    void upsert();
    void identicalUpsertRefreshesEvidenceOnly();
    void removeDevice_data();
    void removeDevice();
    void sightingsAndPresencePrune();
    void staleDevices();
};

void TestNearbyDevices::upsert_data() {
    QTest::addColumn<QList<Device>>("before");
    QTest::addColumn<Device>("next");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("logLine");  // empty: nothing published, nothing logged
    const QList<Device> one{device(QStringLiteral("10.0.0.1"), QStringLiteral("aa"))};
    const QList<Device> two{
        device(QStringLiteral("10.0.0.1"), QStringLiteral("aa")),
        device(QStringLiteral("10.0.0.2"), QStringLiteral("bb"), QStringLiteral("Attic"))};
    QTest::newRow("new device") << QList<Device>{} << one[0]
                                << QStringList{QStringLiteral("10.0.0.1=aa")}
                                << "[TCP] Discovered Den, 10.0.0.1";
    QTest::newRow("identical device")
        << one << one[0] << QStringList{QStringLiteral("10.0.0.1=aa")} << "";
    QTest::newRow("moved address")
        << two << device(QStringLiteral("10.0.0.9"), QStringLiteral("aa"))
        << QStringList{QStringLiteral("10.0.0.2=bb"), QStringLiteral("10.0.0.9=aa")}
        << "[TCP] Updated Den, 10.0.0.1 => 10.0.0.9";
    QTest::newRow("moved onto another device's address")
        << two << device(QStringLiteral("10.0.0.2"), QStringLiteral("aa"))
        << QStringList{QStringLiteral("10.0.0.2=aa")} << "[TCP] Updated Den, 10.0.0.1 => 10.0.0.2";
    QTest::newRow("same address, new fingerprint")
        << two << device(QStringLiteral("10.0.0.1"), QStringLiteral("cc"), QStringLiteral("Shed"))
        << QStringList{QStringLiteral("10.0.0.1=cc"), QStringLiteral("10.0.0.2=bb")}
        << "[TCP] Discovered Shed, 10.0.0.1";
    QTest::newRow("new alias in place")
        << two << device(QStringLiteral("10.0.0.1"), QStringLiteral("aa"), QStringLiteral("Hall"))
        << QStringList{QStringLiteral("10.0.0.1=aa"), QStringLiteral("10.0.0.2=bb")}
        << "[TCP] Updated Hall, 10.0.0.1";
}

void TestNearbyDevices::upsert() {
    QFETCH(QList<Device>, before);
    QFETCH(Device, next);
    QFETCH(QStringList, devices);
    QFETCH(QString, logLine);
    Registry r;
    for (const Device& d : before) {
        r.registry.upsertDevice(d);
    }
    r.log.clear();
    QSignalSpy changed(&r.registry, &NearbyDevicesNotifier::changed);
    r.registry.upsertDevice(next);
    QCOMPARE(ipsOf(r.registry.state()), devices);
    QCOMPARE(r.log, logLine.isEmpty() ? QStringList() : QStringList{logLine});
    QCOMPARE(changed.count(), logLine.isEmpty() ? 0 : 1);
    // The key of every entry is its device's address, and only it has a TCP time.
    for (const Device& d : r.registry.state().devices.values()) {
        QVERIFY(r.registry.lastSeenByIp().contains(d.ip));
    }
    QCOMPARE(r.registry.lastSeenByIp().size(), r.registry.state().devices.size());
}

void TestNearbyDevices::identicalUpsertRefreshesEvidenceOnly() {
    Registry r;
    const Device d = device(QStringLiteral("10.0.0.1"), QStringLiteral("aa"));
    r.registry.upsertDevice(d);
    r.registry.addFailedCheck(QStringLiteral("aa"));
    QCOMPARE(r.registry.addFailedCheck(QStringLiteral("aa")), 2);
    r.registry.queueRecheck(QStringLiteral("aa"));
    r.registry.setRecheckTimer(std::make_unique<QTimer>());
    r.now += 50 * kSecond;
    QSignalSpy changed(&r.registry, &NearbyDevicesNotifier::changed);
    r.registry.upsertDevice(d);
    QCOMPARE(changed.count(), 0);
    const DevicePresence p = r.registry.presenceByFingerprint().value(QStringLiteral("aa"));
    QCOMPARE(p.failedChecks, 0);
    QCOMPARE(p.lastTcpSeen, std::optional<DateTime>(DateTime::fromMicros(r.now, false)));
    QCOMPARE(p.lastCheck, std::optional<DateTime>(DateTime::fromMicros(r.now, false)));
    QCOMPARE(r.registry.lastSeenByIp().value(d.ip), r.now);
    QVERIFY(r.registry.recheckQueue().isEmpty());
    QVERIFY(!r.registry.hasRecheckTimer());
}

void TestNearbyDevices::removeDevice_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<std::optional<QString>>("fingerprint");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("by address") << "10.0.0.1" << std::optional<QString>() << true << QStringList();
    QTest::newRow("fingerprint in other case")
        << "10.0.0.1" << std::optional<QString>(QStringLiteral("AB")) << true << QStringList();
    QTest::newRow("other fingerprint")
        << "10.0.0.1" << std::optional<QString>(QStringLiteral("cd")) << false
        << QStringList{QStringLiteral(
               "[UDP] Ignored exit announcement from 10.0.0.1 with mismatched fingerprint")};
    QTest::newRow("unknown address")
        << "10.0.0.7" << std::optional<QString>() << false << QStringList();
}

void TestNearbyDevices::removeDevice() {
    QFETCH(QString, ip);
    QFETCH(std::optional<QString>, fingerprint);
    QFETCH(bool, removed);
    QFETCH(QStringList, log);
    Registry r;
    r.registry.upsertDevice(device(QStringLiteral("10.0.0.1"), QStringLiteral("ab")));
    r.log.clear();
    QCOMPARE(r.registry.removeDevice(ip, fingerprint), removed);
    QCOMPARE(r.registry.containsAddress(QStringLiteral("10.0.0.1")), !removed);
    QCOMPARE(r.registry.presenceByFingerprint().contains(QStringLiteral("ab")), !removed);
    QCOMPARE(r.log, log);
}

void TestNearbyDevices::sightingsAndPresencePrune() {
    Registry r;
    r.registry.recordUdpSighting(QString());
    QVERIFY(r.registry.presenceByFingerprint().isEmpty());
    r.registry.recordMdnsSighting(QStringLiteral("ff"));
    QVERIFY(r.registry.state().devices.isEmpty());  // a sighting never adds a device
    QVERIFY(r.registry.presenceByFingerprint().contains(QStringLiteral("ff")));
    r.now += 300 * kSecond;  // exactly 300 s: still recent
    r.registry.recordUdpSighting(QStringLiteral("ee"));
    QVERIFY(r.registry.presenceByFingerprint().contains(QStringLiteral("ff")));
    r.now += 301 * kSecond;
    r.registry.recordUdpSighting(QStringLiteral("dd"));
    QVERIFY(!r.registry.presenceByFingerprint().contains(QStringLiteral("ff")));
    QVERIFY(!r.registry.presenceByFingerprint().contains(QStringLiteral("ee")));
    QVERIFY(r.registry.presenceByFingerprint().contains(QStringLiteral("dd")));
}

void TestNearbyDevices::staleDevices() {
    Registry r;
    r.registry.upsertDevice(device(QStringLiteral("10.0.0.1"), QStringLiteral("aa")));
    r.registry.upsertDevice(device(QStringLiteral("10.0.0.2"), QStringLiteral("bb")));
    r.registry.upsertDevice(device(QStringLiteral("10.0.0.3"), QStringLiteral("cc")));
    r.registry.setSessionPeerSource([] { return QSet<QString>{QStringLiteral("cc")}; });
    r.now += 601 * kSecond;
    r.registry.recordMdnsSighting(QStringLiteral("bb"));  // passive evidence keeps it
    r.registry.pruneStaleDevices();
    QCOMPARE(ipsOf(r.registry.state()),
             (QStringList{QStringLiteral("10.0.0.2=bb"), QStringLiteral("10.0.0.3=cc")}));
    QVERIFY(!r.registry.presenceByFingerprint().contains(QStringLiteral("aa")));
    QVERIFY(r.log.filter(QStringLiteral("10.0.0.1")).size() == 1);  // only its discovery
}

QTEST_GUILESS_MAIN(TestNearbyDevices)
#include "tst_nearby_devices.moc"
