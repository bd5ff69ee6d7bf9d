#include <QCoroSignal>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "app/net/netstate/network_info_notifier.h"
#include "app/net/netstate/network_state.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

InterfaceAddress record(const char* address, std::optional<qint64> prefix = 24, bool up = true,
                        bool preferred = true) {
    return {QString::fromLatin1(address), QStringLiteral("eth0"), 2, prefix, up, preferred};
}

QStringList ips(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list << QString::fromLatin1(item);
    }
    return list;
}

// Holds one pending interface listing until the test opens it.
class Gate : public QObject {
    Q_OBJECT
  public:
    QList<InterfaceAddress> records;
    void open(QList<InterfaceAddress> r) {
        records = std::move(r);
        emit opened();
    }
  signals:
    void opened();
};

class FakePlatform : public NetworkStatePlatform {
  public:
    std::optional<QString> wifi;
    QList<InterfaceAddress> records;
    bool failWifi = false;
    bool failInterfaces = false;
    bool gated = false;
    int interfaceCalls = 0;
    std::vector<std::unique_ptr<Gate>> gates;
    std::function<void()> notify;
    int subscriptions = 0;

    QCoro::Task<std::optional<QString>> wifiIpv4Address() override {
        if (failWifi) {
            throw std::runtime_error("no wifi service");
        }
        co_return wifi;
    }
    QCoro::Task<QList<InterfaceAddress>> interfaceAddresses() override {
        ++interfaceCalls;
        if (failInterfaces) {
            throw std::runtime_error("listing failed");
        }
        if (!gated) {
            co_return records;
        }
        Gate* gate = gates.emplace_back(std::make_unique<Gate>()).get();
        co_await qCoro(gate, &Gate::opened);
        co_return gate->records;
    }
    void watchConnectivity(std::function<void()> onChange) override {
        ++subscriptions;
        notify = std::move(onChange);
    }
};

}  // namespace

class TestNetworkState : public QObject {
    Q_OBJECT
  private slots:
    void privateRanges_data();
    void privateRanges();
    void selection_data();
    void selection();
    void ordering_data();
    void ordering();
    void textForms();
    void ignoredAddressesAreLogged();
    void refreshPublishesOnlyChanges();
    void failuresAreLoggedAndSkipped();
    void connectivityBurstGivesOneRefresh();
    void olderRefreshNeverOverwritesNewer_data();
    void olderRefreshNeverOverwritesNewer();
};

void TestNetworkState::privateRanges_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isPrivate");
    QTest::newRow("10/8 start") << "10.0.0.0" << true;
    QTest::newRow("10/8 end") << "10.255.255.255" << true;
    QTest::newRow("below 10/8") << "9.255.255.255" << false;
    QTest::newRow("above 10/8") << "11.0.0.0" << false;
    QTest::newRow("172.15 is public") << "172.15.0.1" << false;
    QTest::newRow("172.16 is private") << "172.16.0.1" << true;
    QTest::newRow("172.31 is private") << "172.31.255.254" << true;
    QTest::newRow("172.32 is public") << "172.32.0.1" << false;
    QTest::newRow("192.168 start") << "192.168.0.0" << true;
    QTest::newRow("192.167 is public") << "192.167.255.255" << false;
    QTest::newRow("192.169 is public") << "192.169.0.0" << false;
    QTest::newRow("loop-back") << "127.0.0.1" << false;
    QTest::newRow("link-local") << "169.254.1.1" << false;
    QTest::newRow("short form") << "10.1" << false;
    QTest::newRow("IPv6") << "fd00::1" << false;
    QTest::newRow("IPv4-mapped IPv6") << "::ffff:10.0.0.1" << false;
    QTest::newRow("text") << "router" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNetworkState::privateRanges() {
    QFETCH(QString, address);
    QFETCH(bool, isPrivate);
    QCOMPARE(isPrivateIpv4(address), isPrivate);
}

void TestNetworkState::selection_data() {
    QTest::addColumn<QString>("wifi");  // empty: none
    QTest::addColumn<QList<InterfaceAddress>>("records");
    QTest::addColumn<QStringList>("localIps");
    QTest::addColumn<QStringList>("legacyScan");
    QTest::newRow("Wi-Fi first") << "192.168.1.20"
                                 << QList{record("10.0.0.5"), record("192.168.1.20")}
                                 << ips({"192.168.1.20", "10.0.0.5"})
                                 << ips({"192.168.1.20", "10.0.0.5"});
    QTest::newRow("Wi-Fi ending in .1 sorts with the .1 addresses")
        << "192.168.1.1"
        << QList{record("192.168.1.1"), record("192.168.56.1"), record("10.0.0.7", 8)}
        << ips({"10.0.0.7", "192.168.1.1", "192.168.56.1"})
        << ips({"10.0.0.7", "192.168.1.1", "192.168.56.1"});
    QTest::newRow("public Wi-Fi is ignored")
        << "203.0.113.5" << QList{record("203.0.113.5"), record("192.168.1.20")}
        << ips({"192.168.1.20"}) << ips({"192.168.1.20"});
    QTest::newRow("Wi-Fi alone") << "192.168.1.20" << QList<InterfaceAddress>{}
                                 << ips({"192.168.1.20"}) << ips({"192.168.1.20"});
    QTest::newRow("a /32 stays out of the legacy scan")
        << "" << QList{record("10.8.0.2", 32), record("192.168.1.20")}
        << ips({"10.8.0.2", "192.168.1.20"}) << ips({"192.168.1.20"});
    QTest::newRow("a /32 Wi-Fi address is not added to the legacy scan")
        << "10.8.0.2" << QList{record("10.8.0.2", 32), record("192.168.1.20")}
        << ips({"10.8.0.2", "192.168.1.20"}) << ips({"192.168.1.20"});
    QTest::newRow("fallback records (no prefix) are usable")
        << "" << QList{record("10.0.0.5", std::nullopt)} << ips({"10.0.0.5"}) << ips({"10.0.0.5"});
    QTest::newRow("down, not preferred and public records")
        << ""
        << QList{record("10.0.0.5", 24, false), record("10.0.0.6", 24, true, false),
                 record("8.8.4.4"), record("192.168.3.4")}
        << ips({"192.168.3.4"}) << ips({"192.168.3.4"});
    QTest::newRow("an address on two interfaces is listed once")
        << "" << QList{record("192.168.1.20"), record("192.168.1.20")} << ips({"192.168.1.20"})
        << ips({"192.168.1.20"});
    QTest::newRow("nothing") << "" << QList<InterfaceAddress>{} << QStringList() << QStringList();
}

void TestNetworkState::selection() {
    QFETCH(QString, wifi);
    QFETCH(QList<InterfaceAddress>, records);
    QFETCH(QStringList, localIps);
    QFETCH(QStringList, legacyScan);
    const LocalAddressSelection s =
        selectAddresses(wifi.isEmpty() ? std::nullopt : std::optional<QString>(wifi), records);
    QCOMPARE(s.localIps, localIps);
    QCOMPARE(s.legacyScan, legacyScan);
}

void TestNetworkState::ordering_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("preferred");  // empty: none
    QTest::addColumn<QStringList>("expected");
    QTest::newRow(".1 addresses last, order kept")
        << ips({"192.168.1.1", "10.0.0.5", "10.0.0.1", "172.16.0.9"}) << ""
        << ips({"10.0.0.5", "172.16.0.9", "192.168.1.1", "10.0.0.1"});
    QTest::newRow("preferred first")
        << ips({"10.0.0.5", "10.0.0.1", "192.168.1.20"}) << "192.168.1.20"
        << ips({"192.168.1.20", "10.0.0.5", "10.0.0.1"});
    QTest::newRow("preferred not in the list is added first")
        << ips({"10.0.0.5"}) << "192.168.1.20" << ips({"192.168.1.20", "10.0.0.5"});
    QTest::newRow("preferred .1 is the first .1") << ips({"10.0.0.1", "10.0.0.5"}) << "192.168.1.1"
                                                  << ips({"10.0.0.5", "192.168.1.1", "10.0.0.1"});
    QTest::newRow(".11 is no .1 address")
        << ips({"10.0.0.1", "10.0.0.11"}) << "" << ips({"10.0.0.11", "10.0.0.1"});
    QTest::newRow("empty with preferred") << QStringList() << "10.0.0.5" << ips({"10.0.0.5"});
    QTest::newRow("empty") << QStringList() << "" << QStringList();
}

void TestNetworkState::ordering() {
    QFETCH(QStringList, addresses);
    QFETCH(QString, preferred);
    QFETCH(QStringList, expected);
    QCOMPARE(orderAddresses(addresses,
                            preferred.isEmpty() ? std::nullopt : std::optional<QString>(preferred)),
             expected);
}

void TestNetworkState::textForms() {
    const InterfaceAddress ethernet{
        QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet"), 4, 24, true, true};
    QCOMPARE(ethernet.toString(),
             QStringLiteral("192.168.1.20/24 (Ethernet #4, up: true, preferred: true)"));
    const InterfaceAddress listed{
        QStringLiteral("10.0.0.5"), QStringLiteral("wlp2s0"), 3, std::nullopt, true, false};
    QCOMPARE(listed.toString(),
             QStringLiteral("10.0.0.5/null (wlp2s0 #3, up: true, preferred: false)"));
    QCOMPARE(addressListText(ips({"192.168.1.20", "10.0.0.5"})),
             QStringLiteral("[192.168.1.20, 10.0.0.5]"));
    QCOMPARE(addressListText({}), QStringLiteral("[]"));
    QCOMPARE((NetworkState{ips({"10.0.0.5"}), true}).toString(),
             QStringLiteral("NetworkState(localIps: [10.0.0.5], initialized: true)"));
}

void TestNetworkState::ignoredAddressesAreLogged() {
    test::LogCapture capture(LogLevel::info);
    auto platform = std::make_shared<FakePlatform>();
    platform->records = {record("10.8.0.2", 32), record("192.168.1.20", 24, false),
                         record("192.168.1.30")};
    const LocalAddressSelection s = test::runTask(selectLocalAddresses(platform));
    QCOMPARE(s.legacyScan, ips({"192.168.1.30"}));
    QVERIFY(capture.lines().last().endsWith(
        QStringLiteral("[INFO] [NetworkInfo] Ignoring automatic legacy scan addresses: "
                       "[10.8.0.2/32 (eth0 #2, up: true, preferred: true), "
                       "192.168.1.20/24 (eth0 #2, up: false, preferred: true)]")));
}

void TestNetworkState::refreshPublishesOnlyChanges() {
    test::LogCapture capture(LogLevel::info);
    auto platform = std::make_shared<FakePlatform>();
    NetworkInfoNotifier notifier(platform);
    QSignalSpy changed(&notifier, &NetworkInfoNotifier::changed);
    QCOMPARE(notifier.state(), NetworkState{});

    // The first refresh always publishes, even an empty list.
    test::runTask(notifier.initNetworkState());
    QCOMPARE(notifier.state(), (NetworkState{{}, true}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(platform->subscriptions, 1);

    platform->records = {record("192.168.1.20"), record("10.0.0.5", 32)};
    test::runTask(notifier.refreshNetworkState());
    QCOMPARE(notifier.state().localIps, ips({"192.168.1.20", "10.0.0.5"}));
    QCOMPARE(notifier.legacyScanAddresses(), ips({"192.168.1.20"}));
    QCOMPARE(changed.count(), 2);
    QVERIFY(capture.contains(QStringLiteral(
        "[NetworkInfo] Network state: [192.168.1.20, 10.0.0.5], legacy scan: [192.168.1.20]")));

    // Same list: no change, but the legacy-scan list is still replaced.
    platform->records = {record("192.168.1.20"), record("10.0.0.5")};
    const NetworkState* before = &notifier.state();
    test::runTask(notifier.refreshNetworkState());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(&notifier.state(), before);
    QCOMPARE(notifier.legacyScanAddresses(), ips({"192.168.1.20", "10.0.0.5"}));

    // A new order alone is a change.
    platform->records = {record("10.0.0.5"), record("192.168.1.20")};
    platform->wifi = QStringLiteral("10.0.0.5");
    test::runTask(notifier.refreshNetworkState());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(notifier.state().localIps, ips({"10.0.0.5", "192.168.1.20"}));

    // A later init does not subscribe again.
    test::runTask(notifier.initNetworkState());
    QCOMPARE(platform->subscriptions, 1);
}

void TestNetworkState::failuresAreLoggedAndSkipped() {
    test::LogCapture capture(LogLevel::info);
    auto platform = std::make_shared<FakePlatform>();
    platform->failWifi = true;
    platform->failInterfaces = true;
    NetworkInfoNotifier notifier(platform);
    test::runTask(notifier.refreshNetworkState());
    QCOMPARE(notifier.state(), (NetworkState{{}, true}));
    const QStringList& lines = capture.lines();
    const qsizetype wifi = lines.indexOf(QRegularExpression(
        QStringLiteral(".*\\[WARNING\\] \\[NetworkInfo\\] Failed to get wifi IP$")));
    QVERIFY(wifi >= 0);
    QCOMPARE(lines.value(wifi + 1), QStringLiteral("no wifi service"));
    const qsizetype listing = lines.indexOf(QRegularExpression(
        QStringLiteral(".*   \\[INFO\\] \\[NetworkInfo\\] Failed to get network interfaces$")));
    QVERIFY(listing >= 0);
    QCOMPARE(lines.value(listing + 1), QStringLiteral("listing failed"));
}

void TestNetworkState::connectivityBurstGivesOneRefresh() {
    auto platform = std::make_shared<FakePlatform>();
    NetworkInfoNotifier notifier(platform);
    test::runTask(notifier.initNetworkState());
    QCOMPARE(platform->interfaceCalls, 1);
    QVERIFY(platform->notify);

    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            QTest::qWait(100);
        }
        platform->notify();
        sinceLast.start();
    }
    QTRY_COMPARE_WITH_TIMEOUT(platform->interfaceCalls, 2, 3000);
    QVERIFY2(sinceLast.elapsed() >= NetworkInfoNotifier::kConnectivityDebounceMs - 5,
             qPrintable(QString::number(sinceLast.elapsed())));
    QTest::qWait(600);
    QCOMPARE(platform->interfaceCalls, 2);
}

void TestNetworkState::olderRefreshNeverOverwritesNewer_data() {
    QTest::addColumn<bool>("newerEndsFirst");
    QTest::newRow("newer ends first") << true;
    QTest::newRow("older ends first") << false;
}

void TestNetworkState::olderRefreshNeverOverwritesNewer() {
    QFETCH(bool, newerEndsFirst);
    auto platform = std::make_shared<FakePlatform>();
    platform->gated = true;
    NetworkInfoNotifier notifier(platform);
    QCoro::Task<> older = notifier.refreshNetworkState();
    QCoro::Task<> newer = notifier.refreshNetworkState();
    QCOMPARE(platform->gates.size(), size_t(2));
    const QList<InterfaceAddress> oldRecords = {record("10.0.0.5", 32)};
    const QList<InterfaceAddress> newRecords = {record("192.168.1.20")};
    if (newerEndsFirst) {
        platform->gates[1]->open(newRecords);
        QTRY_COMPARE(notifier.state().localIps, ips({"192.168.1.20"}));
        platform->gates[0]->open(oldRecords);
    } else {
        platform->gates[0]->open(oldRecords);
        QTRY_COMPARE(notifier.state().localIps, ips({"10.0.0.5"}));
        platform->gates[1]->open(newRecords);
    }
    test::runTask(std::move(older));
    test::runTask(std::move(newer));
    QCOMPARE(notifier.state(), (NetworkState{ips({"192.168.1.20"}), true}));
    QCOMPARE(notifier.legacyScanAddresses(), ips({"192.168.1.20"}));
}

QTEST_GUILESS_MAIN(TestNetworkState)
#include "tst_network_state.moc"
