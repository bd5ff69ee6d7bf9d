// Two instances of the real program, each in a network namespace of the
// test's own (10.231.x.y, a veth pair between them, nothing else), find and
// lose each other: by multicast alone, by the smart scan of a configured
// range, by an exit announcement and by the heartbeat after a SIGKILL.
// Needs root. A first instance whose server does not answer on its port
// fails the case, with that instance's output.
#include <QTest>
#include <cstdio>

#include "app/identity/security_identity.h"
#include "tests/support/app_instance.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kPort = 41287;

QString discovered(const QString& alias, const QString& ip) {
    return QStringLiteral("[TCP] Discovered ") + alias + QStringLiteral(", ") + ip;
}

void report(const char* what, qint64 ms) {
    std::printf("MEASURED %s: %lld ms\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
}

}  // namespace

class TestNetnsDiscovery : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void twoInstancesFindEachOtherByMulticast();
    void laterInstanceFindsTheEarlierBySmartScan();
    void exitAnnouncementRemovesTheSender();
    void sigkilledPeerIsRemovedByTheHeartbeat();

  private:
    // Starts `first`; false when it did not start or nothing serves its port.
    bool startServing(AppInstance& first, const NetNamespace& from, const QString& ip);
    StoredSecurityContext identityA_, identityB_;
};

void TestNetnsDiscovery::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
    if (!QFile::exists(AppInstance::programPath())) {
        VF_SKIP_MISSING("lumenhost is not built");
    }
    identityA_ = createSecurityIdentity();
    identityB_ = createSecurityIdentity();
}

bool TestNetnsDiscovery::startServing(AppInstance& first, const NetNamespace& from,
                                      const QString& ip) {
    if (!first.start()) {
        return false;
    }
    first.waitFor(QStringLiteral("Network state: "), 15000);
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (tcpReachableFrom(from, ip, kPort, 2000)) {
            return true;
        }
        QTest::qWait(500);
    }
    return false;
}

void TestNetnsDiscovery::twoInstancesFindEachOtherByMulticast() {
    NetNamespace a(QStringLiteral("dma"));
    NetNamespace b(QStringLiteral("dmb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.2.1/24"), b, QStringLiteral("10.231.2.2/24")));
    // Multicast alone: no range, no subnet walk.
    AppInstance first(a, {QStringLiteral("Host A"), true, false, std::nullopt}, identityA_);
    AppInstance second(b, {QStringLiteral("Host B"), true, false, std::nullopt}, identityB_);
    QVERIFY2(startServing(first, b, QStringLiteral("10.231.2.1")), qPrintable(first.output()));
    QVERIFY(second.start());
    const qint64 bFoundA =
        second.waitFor(discovered(first.alias(), QStringLiteral("10.231.2.1")), 15000);
    const qint64 aFoundB =
        first.waitFor(discovered(second.alias(), QStringLiteral("10.231.2.2")), 15000);
    QVERIFY2(bFoundA >= 0, qPrintable(second.output()));
    QVERIFY2(aFoundB >= 0, qPrintable(first.output()));
    report("second instance's start to it discovering the first", bFoundA);
}

void TestNetnsDiscovery::laterInstanceFindsTheEarlierBySmartScan() {
    NetNamespace a(QStringLiteral("dsa"));
    NetNamespace b(QStringLiteral("dsb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.3.1/24"), b, QStringLiteral("10.231.3.2/24")));
    AppInstance first(a, {QStringLiteral("Host A"), false, true, std::nullopt}, identityA_);
    AppInstance second(b, {QStringLiteral("Host B"), false, true, QStringLiteral("10.231.3.1-2")},
                       identityB_);
    QVERIFY2(startServing(first, b, QStringLiteral("10.231.3.1")), qPrintable(first.output()));
    QVERIFY(second.start());
    const qint64 found =
        second.waitFor(discovered(first.alias(), QStringLiteral("10.231.3.1")), 20000);
    QVERIFY2(found >= 0, qPrintable(second.output()));
    QVERIFY(!second.output().contains(QStringLiteral("[UDP] Announcement to")));
    report("smart scan of the range: second instance's start to discovery", found);
}

void TestNetnsDiscovery::exitAnnouncementRemovesTheSender() {
    NetNamespace a(QStringLiteral("dxa"));
    NetNamespace b(QStringLiteral("dxb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.4.1/24"), b, QStringLiteral("10.231.4.2/24")));
    AppInstance first(a, {QStringLiteral("Host A"), true, false, std::nullopt}, identityA_);
    InstanceSettings secondSettings{QStringLiteral("Host B"), true, false, std::nullopt};
    secondSettings.arguments = {QStringLiteral("-v")};
    AppInstance second(b, secondSettings, identityB_);
    QVERIFY2(startServing(first, b, QStringLiteral("10.231.4.1")), qPrintable(first.output()));
    QVERIFY(second.start());
    QVERIFY2(first.waitFor(discovered(second.alias(), QStringLiteral("10.231.4.2")), 15000) >= 0,
             qPrintable(first.output()));
    // SIGTERM once its services run: the program announces its exit, then
    // ends with 0.
    QVERIFY2(second.waitFor(QStringLiteral("Application services started"), 15000) >= 0,
             qPrintable(second.output()));
    second.terminate();
    QCOMPARE(second.waitForExit(1000), 0);
    QVERIFY2(second.output().contains(QStringLiteral("[UDP] Exit announcement to")),
             qPrintable(second.output()));
    QVERIFY2(first.waitFor(QStringLiteral("[UDP] Exit announcement from 10.231.4.2"), 5000) >= 0,
             qPrintable(first.output()));
}

void TestNetnsDiscovery::sigkilledPeerIsRemovedByTheHeartbeat() {
    NetNamespace a(QStringLiteral("dka"));
    NetNamespace b(QStringLiteral("dkb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.5.1/24"), b, QStringLiteral("10.231.5.2/24")));
    // Found by the scan alone, so no passive sighting extends its life: the
    // heartbeat's bound is 30 to 45 s after the last successful probe.
    AppInstance first(a, {QStringLiteral("Host A"), false, true, std::nullopt}, identityA_);
    AppInstance second(b, {QStringLiteral("Host B"), false, true, QStringLiteral("10.231.5.1-2")},
                       identityB_);
    QVERIFY2(startServing(first, b, QStringLiteral("10.231.5.1")), qPrintable(first.output()));
    QVERIFY(second.start());
    QVERIFY2(second.waitFor(discovered(first.alias(), QStringLiteral("10.231.5.1")), 20000) >= 0,
             qPrintable(second.output()));
    first.kill();
    const qint64 killedAt = second.elapsedMs();
    const QString removed = QStringLiteral("[TCP] Removed ") + first.alias() +
                            QStringLiteral(", 10.231.5.1 after 1 failed heartbeat checks");
    const qint64 removedAt = second.waitFor(removed, 60000);
    QVERIFY2(removedAt >= 0, qPrintable(second.output()));
    report("SIGKILL to heartbeat removal (TCP-only peer)", removedAt - killedAt);
}

int main(int argc, char** argv) {
    if (isTcpProbeInvocation(argc, argv)) {
        return runTcpProbe(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_discovery.moc"
