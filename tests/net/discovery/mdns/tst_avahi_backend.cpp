// The Avahi component on a machine without a daemon: the system bus is
// pointed at a socket path that does not exist (in a folder of the test's
// own), so nothing can reach a real daemon. Advertising and browsing fail
// with a warning and the discovery carries on.
#include <QTemporaryDir>
#include <QTest>

#include "app/base/network_log.h"
#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_discovery.h"
#include "tests/support/fake_mdns.h"
#include "tests/support/test_helpers.h"

using namespace vf;

class TestAvahiBackend : public QObject {
    Q_OBJECT
  private slots:
    void readyFailsWithoutADaemon();
    void discoveryCarriesOnWithoutADaemon();
};

void TestAvahiBackend::readyFailsWithoutADaemon() {
    AvahiMdnsBackend backend;
    const std::shared_ptr<MdnsAdvertisement> ad =
        backend.createAdvertisement({QStringLiteral("Den"), kMdnsServiceType, 41287, {}});
    try {
        test::runTask(ad->ready());
        QFAIL("ready() succeeded without a daemon");
    } catch (const MdnsPlatformError& e) {
        QCOMPARE(e.code(), kMdnsAdvertiseErrorCode);
        QVERIFY(!e.message().isEmpty());
        qInfo("advertisement: %s", qPrintable(e.message()));
    }
    const std::shared_ptr<MdnsBrowser> browser = backend.createBrowser(kMdnsServiceType);
    try {
        test::runTask(browser->ready());
        QFAIL("ready() succeeded without a daemon");
    } catch (const MdnsPlatformError& e) {
        QCOMPARE(e.code(), kMdnsDiscoveryErrorCode);
    }
    QVERIFY_THROWS_EXCEPTION(MdnsPlatformError, test::runTask(browser->start()));
}

void TestAvahiBackend::discoveryCarriesOnWithoutADaemon() {
    test::LogCapture capture;
    NetworkLogNotifier log;
    auto clock = std::make_shared<test::FakeClock>();
    MdnsDiscovery discovery(
        std::make_shared<AvahiMdnsBackend>(), log,
        MdnsLocalHooks{[] { return QStringLiteral("Den"); }, [] { return QStringLiteral("ab"); },
                       [] { return QStringList{}; }},
        MdnsRegistryHooks{}, clock);
    test::runTask(discovery.startMdnsAdvertising(41287));
    test::runTask(discovery.startMdnsBrowse());
    QVERIFY(!discovery.isAdvertising());
    QVERIFY(!discovery.isBrowsing());
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] Failed to advertise mDNS service")));
    QVERIFY(capture.contains(QStringLiteral("[WARNING] [Mdns] Failed to start mDNS browse")));
    QCOMPARE(clock->pendingDelays(), QList<int>{1000});
    test::runTask(discovery.stopMdnsBrowse());
    QVERIFY(!discovery.recoveryPending());
}

int main(int argc, char** argv) {
    // Before the first D-Bus connection of the process, which reads it once.
    QTemporaryDir busDir;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            "unix:path=" + busDir.filePath(QStringLiteral("no-bus")).toUtf8());
    QCoreApplication app(argc, argv);
    TestAvahiBackend test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avahi_backend.moc"
