#include <QTest>

#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_scans.h"
#include "app/net/discovery/scan_controller.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/scan_controller_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;

namespace {

// The scan controller on the fakes, scanning the legacy address of its
// interface.
struct ScanRig : ScanControllerFixture {
    explicit ScanRig(DiscoveryLimits limits = discoveryLimitsFor(true))
        : ScanControllerFixture(limits) {
        fx.legacyScan = {QStringLiteral("10.231.0.1")};
    }
    QStringList probedIps(const QString& kind = QStringLiteral("probe")) const {
        return fx.prober->calledIps(kind);
    }
};

QStringList subnetHosts(const QString& prefix, int from, int to) {
    QStringList hosts;
    for (int i = from; i <= to; ++i) {
        hosts << prefix + QString::number(i);
    }
    return hosts;
}

}  // namespace

class TestDiscoveryScans : public QObject {
    Q_OBJECT
  private slots:
    void smartScanRunsItsStepsInOrder();
    void quickSmartScanSkipsRecheckAndSubnets();
    void smartScanDoesNothingWithoutServerOrWhileOneRuns();
    void smartScanFailureIsLoggedAndResetsScanning();
    void quickScan();
    void rangeScanSkipsUnusableExcludedAndRegisteredAddresses();
    void rangeScanRefusesInvalidAndOversizedRanges();
    void rangeWithNothingToProbeFallsBackToTheSubnets();
    void subnetConcurrencyOnDesktop_data();
    void subnetConcurrencyOnDesktop();
    void subnetsOneAfterAnotherOnMobile();
    void subnetScanSkipsKnownHostsAndKeepsOneScanPerAddress();
    void fullySkippedSubnetProbesOnlyTheLocalAddress();
    void newScanOfASubnetCancelsTheOld();
    void pairedDevicesProbedOncePerAddress();
    void nothingIsProbedWhileNotDiscoverable();
};

void TestDiscoveryScans::smartScanRunsItsStepsInOrder() {
    ScanRig rig;
    const Device known = fakeDevice(50);
    rig.fx.registry->addDevice(known);
    rig.fx.prober->answerAt(known);
    const Device found = fakeDevice(77);
    rig.fx.prober->answerAt(found);
    rig.fx.paired->devices = {
        PairedEndpoint{fakeFingerprint(9), QStringLiteral("10.231.0.9"), 41287}};

    auto scan = rig.run(rig.controller->smartScan());
    QVERIFY(scan->done);
    QCOMPARE(rig.fx.registry->scanningChanges, (QList<bool>{true, false}));
    // 1. the forced recheck of the known device, at once
    const auto& calls = rig.fx.prober->calls;
    QCOMPARE(calls.at(0).kind, QStringLiteral("info"));
    QCOMPARE(calls.at(0).ip, known.ip);
    QCOMPARE(calls.at(0).atMs, 0);
    // 2. the DNS-SD browse restarted after it
    QCOMPARE(rig.fx.mdnsJournal, QStringList{QStringLiteral("startMdnsBrowse")});
    // 3. a forced burst announcement: 3 passes 120 ms apart
    QCOMPARE(rig.net.sent.size(), 3);
    const qint64 announcedAt = rig.net.sent.at(0).atMs;
    QCOMPARE(announcedAt, 100);  // after the recheck's probe
    // 4. 750 ms later the paired device, with its fingerprint expected
    QCOMPARE(calls.at(1).ip, QStringLiteral("10.231.0.9"));
    QCOMPARE(calls.at(1).expected, std::optional<QString>(fakeFingerprint(9)));
    QCOMPARE(calls.at(1).atMs, announcedAt + 750);
    // 5. then the local /24, without this device, the paired and the registered address
    QStringList expected = subnetHosts(QStringLiteral("10.231.0."), 2, 254);
    expected.removeAll(QStringLiteral("10.231.0.9"));
    expected.removeAll(known.ip);
    QCOMPARE(rig.probedIps().mid(1), expected);
    QVERIFY(rig.fx.registry->containsAddress(found.ip));
    QCOMPARE(rig.fx.registry->runningIpsChanges,
             (QStringList{QStringLiteral("+10.231.0.1"), QStringLiteral("-10.231.0.1")}));
}

void TestDiscoveryScans::quickSmartScanSkipsRecheckAndSubnets() {
    ScanRig rig;
    rig.fx.registry->addDevice(fakeDevice(50));
    rig.fx.settings.scanIpRange = QStringLiteral("10.231.0.20-22");
    rig.fx.settings.mdnsScan = false;
    rig.multicast->sendMulticastAnnouncement({});  // an announcement just went out
    rig.fx.clock->advance(1000);
    rig.net.sent.clear();

    auto scan = rig.run(rig.controller->smartScan(true));
    QVERIFY(scan->done);
    QVERIFY(rig.fx.prober->calledIps(QStringLiteral("info")).isEmpty());  // no recheck
    QVERIFY(rig.fx.mdnsJournal.isEmpty());
    QCOMPARE(rig.net.sent.size(), 3);  // forced past the throttle
    // The range is probed even in the quick variant; the subnet is not.
    QCOMPARE(rig.probedIps(),
             (QStringList{QStringLiteral("10.231.0.20"), QStringLiteral("10.231.0.21"),
                          QStringLiteral("10.231.0.22")}));

    // Without a range, nothing beyond the paired devices.
    rig.fx.prober->calls.clear();
    rig.fx.settings.scanIpRange.reset();
    QVERIFY(rig.run(rig.controller->smartScan(true))->done);
    QVERIFY(rig.probedIps().isEmpty());
}

void TestDiscoveryScans::smartScanDoesNothingWithoutServerOrWhileOneRuns() {
    ScanRig rig;
    rig.fx.server->port.reset();
    QVERIFY(rig.run(rig.controller->smartScan())->done);
    QVERIFY(rig.fx.registry->scanningChanges.isEmpty());

    rig.fx.server->port = 41287;
    rig.fx.registry->setScanningNow(true);  // one runs
    rig.fx.registry->scanningChanges.clear();
    QVERIFY(rig.run(rig.controller->smartScan(false, true))->done);
    QVERIFY(rig.run(rig.controller->quickScan(true))->done);
    QVERIFY(rig.fx.registry->scanningChanges.isEmpty());
    QVERIFY(rig.fx.registry->scanningNow());
    QVERIFY(rig.fx.prober->calls.isEmpty());
    QVERIFY(rig.net.sent.isEmpty());
}

void TestDiscoveryScans::smartScanFailureIsLoggedAndResetsScanning() {
    ScanRig rig;
    rig.fx.registry->addDevice(fakeDevice(50));
    rig.fx.registry->failPrune = true;  // the recheck fails
    QVERIFY(rig.run(rig.controller->smartScan())->done);
    QVERIFY(rig.fx.logHas(QStringLiteral("[Scan] Smart scan failed: prune failed")));
    QCOMPARE(rig.fx.registry->scanningChanges, (QList<bool>{true, false}));

    rig.fx.clock->advance(30'000);
    QVERIFY(rig.run(rig.controller->quickScan(true))->done);
    QVERIFY(rig.fx.logHas(QStringLiteral("[Scan] Quick scan failed: prune failed")));
    rig.fx.registry->failPrune = false;
}

void TestDiscoveryScans::quickScan() {
    ScanRig rig;
    const Device known = fakeDevice(50);
    rig.fx.registry->addDevice(known);
    rig.fx.prober->answerAt(known);
    rig.fx.paired->devices = {
        PairedEndpoint{fakeFingerprint(9), QStringLiteral("10.231.0.9"), 41287}};

    QVERIFY(rig.run(rig.controller->quickScan(true))->done);
    QCOMPARE(rig.fx.prober->calledIps(), (QStringList{known.ip, QStringLiteral("10.231.0.9")}));
    QCOMPARE(rig.net.sent.size(), 1);  // one pass, no burst
    QVERIFY(rig.fx.registry->scanningChanges.isEmpty());

    // Unforced: the recheck is within its 20 s spacing, no paired probe,
    // and the announcement is throttled.
    rig.fx.prober->calls.clear();
    QVERIFY(rig.run(rig.controller->quickScan())->done);
    QVERIFY(rig.fx.prober->calls.isEmpty());
    QCOMPARE(rig.net.sent.size(), 1);

    rig.fx.settings.multicastScan = false;
    rig.fx.clock->advance(30'000);
    QVERIFY(rig.run(rig.controller->quickScan(true))->done);
    QCOMPARE(rig.net.sent.size(), 1);
}

void TestDiscoveryScans::rangeScanSkipsUnusableExcludedAndRegisteredAddresses() {
    ScanRig rig;
    rig.fx.registry->addDevice(fakeDevice(5));
    bool ranged = false;
    // (Braced lists inside a co_await expression trip GCC 12: build them first.)
    const QSet<QString> excluded{QStringLiteral("10.231.1.7")};
    const QString range = QStringLiteral("10.231.0.0-10.231.1.255");
    auto scanning = [&]() -> QCoro::Task<> {
        ranged = co_await rig.scans->scanAddressRange(excluded, 41300, range);
    };
    QVERIFY(rig.run(scanning())->done);
    QVERIFY(ranged);
    const QStringList probed = rig.probedIps();
    QCOMPARE(probed.size(), 508 - 2);  // .0 and .255 of both subnets, minus the two known
    QVERIFY(!probed.contains(QStringLiteral("10.231.0.0")));
    QVERIFY(!probed.contains(QStringLiteral("10.231.0.255")));
    QVERIFY(!probed.contains(QStringLiteral("10.231.1.0")));
    QVERIFY(!probed.contains(QStringLiteral("10.231.0.5")));
    QVERIFY(!probed.contains(QStringLiteral("10.231.1.7")));
    QCOMPARE(probed.first(), QStringLiteral("10.231.0.1"));
    QCOMPARE(probed.last(), QStringLiteral("10.231.1.254"));
    QCOMPARE(rig.fx.prober->calls.first().port, 41300);
    QCOMPARE(rig.fx.prober->calls.first().expected, std::optional<QString>());
    QCOMPARE(rig.fx.prober->maxInFlight, 85);
}

void TestDiscoveryScans::rangeScanRefusesInvalidAndOversizedRanges() {
    ScanRig rig;
    const QStringList ranges{QStringLiteral("10.231.0.10-5"), QStringLiteral("10.231.0-5"),
                             QStringLiteral("10.231.0.300-10.231.1.5"),
                             QStringLiteral("10.0.0.0-10.1.0.0")};
    bool ranged = true;
    QString range;
    auto scanning = [&]() -> QCoro::Task<> {
        const QSet<QString> none;
        ranged = co_await rig.scans->scanAddressRange(none, 41287, range);
    };
    for (const QString& text : ranges) {
        range = text;
        ranged = true;
        QVERIFY(rig.run(scanning())->done);
        QVERIFY2(!ranged, qPrintable(range));
    }
    QVERIFY(rig.fx.prober->calls.isEmpty());
}

void TestDiscoveryScans::rangeWithNothingToProbeFallsBackToTheSubnets() {
    ScanRig rig;
    rig.fx.settings.multicastScan = false;
    rig.fx.settings.mdnsScan = false;
    const Device registered = fakeDevice(1, QStringLiteral("10.231.5."));
    rig.fx.registry->addDevice(registered);
    rig.fx.prober->answerAt(registered);  // still there when the recheck asks
    rig.fx.paired->devices = {
        PairedEndpoint{fakeFingerprint(2), QStringLiteral("10.231.5.2"), 41287}};
    rig.fx.settings.scanIpRange = QStringLiteral("10.231.5.1-2");
    QVERIFY(rig.run(rig.controller->smartScan())->done);
    QStringList probed = rig.probedIps();
    QCOMPARE(probed.takeFirst(), QStringLiteral("10.231.5.2"));  // the paired device itself
    QCOMPARE(probed.size(), 253);  // the local /24 without this device
    QCOMPARE(probed.first(), QStringLiteral("10.231.0.2"));

    // An invalid range falls back the same way.
    rig.fx.prober->calls.clear();
    rig.fx.settings.scanIpRange = QStringLiteral("not a range");
    QVERIFY(rig.run(rig.controller->smartScan())->done);
    QCOMPARE(rig.probedIps().size(), 1 + 253);
}

void TestDiscoveryScans::subnetConcurrencyOnDesktop_data() {
    QTest::addColumn<int>("subnets");
    QTest::addColumn<int>("perSubnet");
    QTest::newRow("1") << 1 << 85;
    QTest::newRow("2") << 2 << 85;
    QTest::newRow("3") << 3 << 85;
    QTest::newRow("4") << 4 << 64;
    QTest::newRow("6") << 6 << 42;
    QTest::newRow("300") << 300 << 1;
}

void TestDiscoveryScans::subnetConcurrencyOnDesktop() {
    QFETCH(int, subnets);
    QFETCH(int, perSubnet);
    ScanRig rig;
    rig.fx.settings.multicastScan = false;
    rig.fx.settings.mdnsScan = false;
    rig.fx.legacyScan.clear();
    for (int i = 0; i < subnets; ++i) {
        rig.fx.legacyScan << QStringLiteral("10.%1.%2.1").arg(231 + i / 256).arg(i % 256);
    }
    rig.fx.legacyScan << QStringLiteral("10.231.0.99");  // same /24 as the first: one scan
    rig.fx.prober->defaultLatencyMs = 2000;
    QVERIFY(rig.run(rig.controller->smartScan(), 3'600'000)->done);
    QCOMPARE(rig.fx.prober->maxInFlightBySubnet.size(), subnets);
    for (auto it = rig.fx.prober->maxInFlightBySubnet.cbegin();
         it != rig.fx.prober->maxInFlightBySubnet.cend(); ++it) {
        QCOMPARE(it.value(), perSubnet);
    }
    QCOMPARE(rig.fx.prober->maxInFlight, subnets * perSubnet);  // all subnets at once
    QCOMPARE(rig.probedIps().size(), subnets * 253);
}

void TestDiscoveryScans::subnetsOneAfterAnotherOnMobile() {
    ScanRig rig(discoveryLimitsFor(false));
    rig.fx.settings.multicastScan = false;
    rig.fx.settings.mdnsScan = false;
    rig.fx.legacyScan = {QStringLiteral("10.231.0.1"), QStringLiteral("10.231.1.1")};
    QVERIFY(rig.run(rig.controller->smartScan())->done);
    QCOMPARE(rig.fx.prober->maxInFlight, 64);
    const QStringList probed = rig.probedIps();
    QCOMPARE(probed.size(), 2 * 253);
    // Every probe of the first subnet before any of the second.
    QCOMPARE(probed.mid(0, 253), subnetHosts(QStringLiteral("10.231.0."), 2, 254));
}

void TestDiscoveryScans::subnetScanSkipsKnownHostsAndKeepsOneScanPerAddress() {
    ScanRig rig;
    rig.fx.registry->addDevice(fakeDevice(3));
    const Device found = fakeDevice(200);
    rig.fx.prober->answerAt(found);
    auto first = watch(
        rig.scans->scanSubnet({QStringLiteral("10.231.0.4")}, QStringLiteral("10.231.0.1"), 41287));
    auto second = watch(rig.scans->scanSubnet({}, QStringLiteral("10.231.0.1"), 41287));
    QVERIFY(second->done);  // the address is already being scanned
    QVERIFY(rig.fx.registry->isRunningIp(QStringLiteral("10.231.0.1")));
    rig.fx.clock->advance(10'000);
    QVERIFY(first->done);
    QStringList expected = subnetHosts(QStringLiteral("10.231.0."), 2, 254);
    expected.removeAll(QStringLiteral("10.231.0.3"));
    expected.removeAll(QStringLiteral("10.231.0.4"));
    QCOMPARE(rig.probedIps(), expected);
    QVERIFY(rig.fx.registry->containsAddress(found.ip));
    QVERIFY(!rig.fx.registry->isRunningIp(QStringLiteral("10.231.0.1")));
    QCOMPARE(rig.fx.registry->runningIpsChanges.size(), 2);
}

void TestDiscoveryScans::fullySkippedSubnetProbesOnlyTheLocalAddress() {
    ScanRig rig;
    QSet<QString> excluded;
    for (const QString& host : subnetHosts(QStringLiteral("10.231.0."), 2, 254)) {
        excluded.insert(host);
    }
    QVERIFY(rig.run(rig.scans->scanSubnet(excluded, QStringLiteral("10.231.0.1"), 41287))->done);
    QCOMPARE(rig.probedIps(), QStringList{QStringLiteral("10.231.0.1")});
}

void TestDiscoveryScans::newScanOfASubnetCancelsTheOld() {
    ScanRig rig;
    auto first = rig.scans->scanSubnetHosts({}, QStringLiteral("10.231.0.1"), 41287, 4);
    QCOMPARE(rig.fx.prober->calls.size(), 4);
    auto second = rig.scans->scanSubnetHosts({}, QStringLiteral("10.231.0.1"), 41287, 4);
    QVERIFY(first->isCancelled());
    QVERIFY(!second->isCancelled());
    rig.fx.clock->advance(60'000);
    QCOMPARE(rig.fx.prober->calls.size(), 4 + 253);
}

void TestDiscoveryScans::pairedDevicesProbedOncePerAddress() {
    ScanRig rig;
    const Device registered = fakeDevice(3);
    rig.fx.registry->addDevice(registered);
    const Device a = fakeDevice(1);
    rig.fx.prober->answerAt(a);
    rig.fx.paired->devices = {
        PairedEndpoint{a.fingerprint, a.ip, 41287},
        PairedEndpoint{fakeFingerprint(2), a.ip, 41288},  // same address, another device
        PairedEndpoint{registered.fingerprint, registered.ip, 41287},
        PairedEndpoint{fakeFingerprint(4), QStringLiteral("10.231.0.4"), 41290},
    };
    QVERIFY(rig.run(rig.scans->probeFavoriteDevices(rig.fx.paired->devices))->done);
    QCOMPARE(rig.probedIps(), (QStringList{a.ip, QStringLiteral("10.231.0.4")}));
    QCOMPARE(rig.fx.prober->calls.at(1).port, 41290);
    QCOMPARE(rig.fx.prober->calls.at(1).expected, std::optional<QString>(fakeFingerprint(4)));
    QVERIFY(rig.fx.registry->containsAddress(a.ip));
}

void TestDiscoveryScans::nothingIsProbedWhileNotDiscoverable() {
    ScanRig rig;
    rig.fx.registry->discoverableFlag = false;
    rig.fx.settings.scanIpRange = QStringLiteral("10.231.0.1-9");
    rig.fx.paired->devices = {
        PairedEndpoint{fakeFingerprint(4), QStringLiteral("10.231.0.4"), 41290}};
    QVERIFY(rig.run(rig.controller->smartScan(false, true))->done);
    QVERIFY(rig.fx.prober->calls.isEmpty());
    QVERIFY(rig.net.sent.isEmpty());
}

QTEST_GUILESS_MAIN(TestDiscoveryScans)
#include "tst_discovery_scans.moc"
