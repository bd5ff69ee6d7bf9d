#include <QTest>

#include "app/net/discovery/multicast_discovery.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;

namespace {

const QString kGroup = QStringLiteral("224.0.0.192");

NetworkInterface iface(const char* name, int index, QStringList addresses) {
    return NetworkInterface{QString::fromLatin1(name), index, std::move(addresses)};
}

// Multicast discovery on fake sockets, two eligible interfaces and four
// that must never be used.
struct MulticastRig {
    DiscoveryFixture fx;
    FakeMulticastNet net;
    std::shared_ptr<FakeInterfaceLister> lister = std::make_shared<FakeInterfaceLister>();
    std::unique_ptr<MulticastDiscovery> multicast;
    LogCapture warnings{LogLevel::warning};

    MulticastRig() {
        net.clock = fx.clock.get();
        lister->clock = fx.clock.get();
        lister->interfaces = {
            iface("eth0", 2, {QStringLiteral("10.231.0.1")}),
            iface("awdl0", 4, {QStringLiteral("10.231.2.1")}),
            iface("wlan0", 3, {QStringLiteral("2001:db8::5"), QStringLiteral("10.231.1.1")}),
            iface("LLW0", 5, {QStringLiteral("10.231.3.1")}),
            iface("v6only", 6, {QStringLiteral("2001:db8::7")}),
            iface("lo", 1, {QStringLiteral("127.0.0.1")}),
        };
        multicast = std::make_unique<MulticastDiscovery>(
            fx.context(), std::make_shared<FakeMulticastSocketFactory>(net), lister);
    }
    void announce(bool force = false, bool burst = false, bool exit = false) {
        AnnouncementFlags flags;
        flags.force = force;
        flags.burst = burst;
        flags.exit = exit;
        multicast->sendMulticastAnnouncement(flags);
        fx.clock->advance(1000);
    }
    QStringList viaOfSent() const {
        QStringList via;
        for (const auto& sent : net.sent) {
            via.append(sent.via.isEmpty() ? QStringLiteral("default") : sent.via);
        }
        return via;
    }
    QByteArray own(const char* tail) const {
        return (QStringLiteral("K10|") + fx.fingerprint + QLatin1Char('|') +
                QString::fromLatin1(tail))
            .toUtf8();
    }
};

const QString kPeerFp = QStringLiteral("ab12ab12ab12ab12ab12ab12ab12ab12ab12ab12");

}  // namespace

class TestMulticastAnnouncements : public QObject {
    Q_OBJECT
  private slots:
    void datagramTable_data();
    void datagramTable();
    void buildsTheDatagram();
    void burstSendsThreePassesOnEveryEligibleInterface();
    void throttleAndItsExceptions();
    void exitWithinItsBound();
    void failedSendDoesNotCountForTheThrottle();
    void noEligibleInterfaceUsesTheDefaultRoute();
    void oneInterfaceFailingLeavesTheOthers();
    void invalidGroup();
    void interfaceListingIsKeptFiveSeconds();
    void listenerStartRestartStop();
    void listenerStartWhileNotDiscoverableLeavesItAlone();
    void listenerBindAndJoinFailures();
    void listenerHandsDatagramsOn();
    void spoofedExitsCheckTheDeviceOnceAtATime();
    void listenerOperationsRunOneAtATimeInOrder();
};

void TestMulticastAnnouncements::datagramTable_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("registered");  // the sender's address holds a device of kPeerFp
    QTest::addColumn<bool>("discoverable");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("logLine");  // the one network-log line, or empty for none
    QTest::addColumn<QString>("hello");    // "ip:port" greeted, or empty
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("answers");  // the device at the sender's address still answers
    QTest::addColumn<bool>("probed");   // an exit was checked by a probe of that device

    const QByteArray fp = kPeerFp.toUtf8();
    const QString from = QStringLiteral("[UDP] Announcement from 10.231.0.7");
    const QString invalid = from + QStringLiteral(" with invalid TCP port ");
    const QString greeted = QStringLiteral("10.231.0.7:41288");
    auto row = [](const char* name, QByteArray payload, bool registered, bool discoverable,
                  bool server, QString line, QString hello, bool removed, bool answers = true,
                  bool probed = false) {
        QTest::newRow(name) << payload << registered << discoverable << server << line << hello
                            << removed << answers << probed;
    };
    const QString endpoint = from + QStringLiteral("; TCP endpoint 10.231.0.7:41288");
    row("announcement", "K10|" + fp + "|41288", false, true, true, endpoint, greeted, false);
    row("any K version", "K99|" + fp + "|41288", false, true, true, endpoint, greeted, false);
    row("fields after the third", "K10|" + fp + "|41288|x|y", false, true, true, endpoint, greeted,
        false);
    row("other letter", "L10|" + fp + "|41288", false, true, true, {}, {}, false);
    row("lower-case k", "k10|" + fp + "|41288", false, true, true, {}, {}, false);
    row("two fields", "K10|" + fp, false, true, true, {}, {}, false);
    row("empty", "", false, true, true, {}, {}, false);
    row("port 0", "K10|" + fp + "|0", false, true, true, invalid + QStringLiteral("0"), {}, false);
    row("port 65536", "K10|" + fp + "|65536", false, true, true, invalid + QStringLiteral("65536"),
        {}, false);
    row("port word", "K10|" + fp + "|leave", false, true, true, invalid + QStringLiteral("leave"),
        {}, false);
    row("port with a blank", "K10|" + fp + "| 41288", false, true, true,
        invalid + QStringLiteral(" 41288"), {}, false);
    row("empty port", "K10|" + fp + "|", false, true, true, invalid, {}, false);
    // The port field is the sender's text: logged as one harmless, capped line.
    row("forged line in the port",
        "K10|" + fp + "|12345\r\n2026-01-01 00:00:00.000 [WARNING] [Multicast] INJECTED\x1b[2J",
        false, true, true,
        invalid +
            QStringLiteral("12345  2026-01-01 00:00:00.000 [WARNING] [Multicast] INJECTED [2J"),
        {}, false);
    row("60 KB port", "K10|" + fp + "|" + QByteArray(60000, '7'), false, true, true,
        invalid + QString(200, QLatin1Char('7')) + QChar(0x2026), {}, false);
    row("port 65535", "K10|" + fp + "|65535", false, true, true,
        from + QStringLiteral("; TCP endpoint 10.231.0.7:65535"),
        QStringLiteral("10.231.0.7:65535"), false);
    // An exit only asks for a check: the device goes when it no longer answers.
    row("exit of a device that has gone", "K10|" + fp + "|exit", true, true, true,
        QStringLiteral("[UDP] Exit announcement from 10.231.0.7"), {}, true, false, true);
    row("exit, fingerprint in upper case", "K10|" + fp.toUpper() + "|exit", true, true, true,
        QStringLiteral("[UDP] Exit announcement from 10.231.0.7"), {}, true, false, true);
    row("spoofed exit of a device that still answers", "K10|" + fp + "|exit", true, true, true,
        QStringLiteral("[UDP] Ignored exit announcement from 10.231.0.7: the device still answers"),
        {}, false, true, true);
    row("exit with another fingerprint", "K10|" + QByteArray(40, 'c') + "|exit", true, true, true,
        QStringLiteral(
            "[UDP] Ignored exit announcement from 10.231.0.7 with mismatched fingerprint"),
        {}, false);
    row("exit of an unknown address", "K10|" + fp + "|exit", false, true, true, {}, {}, false);
    row("not discoverable", "K10|" + fp + "|41288", false, false, true, {}, {}, false);
    row("no server", "K10|" + fp + "|41288", false, true, false, {}, {}, false);
    row("exit while no server", "K10|" + fp + "|exit", true, true, false, {}, {}, false);
    row("malformed UTF-8", QByteArray("K10|\xff\xfe|41288"), false, true, true,
        QStringLiteral("[UDP] Invalid UTF-8 in multicast datagram"), {}, false);
}

void TestMulticastAnnouncements::datagramTable() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, registered);
    QFETCH(bool, discoverable);
    QFETCH(bool, server);
    QFETCH(QString, logLine);
    QFETCH(QString, hello);
    QFETCH(bool, removed);
    QFETCH(bool, answers);
    QFETCH(bool, probed);
    MulticastRig rig;
    Device peer;
    peer.ip = QStringLiteral("10.231.0.7");
    peer.port = 41288;
    peer.fingerprint = kPeerFp;
    peer.alias = QStringLiteral("Peer");
    if (registered) {
        rig.fx.registry->addDevice(peer);
    }
    if (answers) {
        rig.fx.prober->answerAt(peer);
    }
    rig.fx.registry->discoverableFlag = discoverable;
    if (!server) {
        rig.fx.server->port.reset();
    }
    const int logBefore = static_cast<int>(rig.fx.logLines().size());

    rig.multicast->handleAnnouncement(payload, QHostAddress(QStringLiteral("10.231.0.7")));
    rig.fx.clock->advance(rig.fx.timings.exitCheckDelayMs + 1000);

    const QStringList added = rig.fx.logLines().mid(logBefore);
    QStringList expectedLog;
    if (!logLine.isEmpty()) {
        expectedLog << logLine;
    }
    QCOMPARE(added, expectedLog);
    QStringList greetings;
    QStringList checks;
    for (const auto& call : rig.fx.prober->calls) {
        QCOMPARE(call.expected, std::optional<QString>(kPeerFp));
        (call.kind == QLatin1String("hello") ? greetings : checks)
            << call.kind + QLatin1Char(' ') + call.ip + QLatin1Char(':') +
                   QString::number(call.port);
    }
    QCOMPARE(greetings,
             hello.isEmpty() ? QStringList() : QStringList{QStringLiteral("hello ") + hello});
    QCOMPARE(checks, probed ? QStringList{QStringLiteral("info 10.231.0.7:41288")} : QStringList());
    const std::optional<DevicePresence> presence = rig.fx.registry->presence(kPeerFp);
    QCOMPARE(presence && presence->lastUdpSeen.has_value(), !hello.isEmpty());
    QCOMPARE(registered && !rig.fx.registry->containsAddress(peer.ip), removed);
}

void TestMulticastAnnouncements::buildsTheDatagram() {
    MulticastRig rig;
    QCOMPARE(rig.multicast->buildAnnouncement(false), rig.own("41287"));
    QCOMPARE(rig.multicast->buildAnnouncement(true), rig.own("exit"));
    rig.fx.server->port = 41500;
    QCOMPARE(rig.multicast->buildAnnouncement(false), rig.own("41500"));
    rig.fx.server->port.reset();
    rig.fx.settings.port = 5000;
    QCOMPARE(rig.multicast->buildAnnouncement(false), rig.own("5000"));
}

void TestMulticastAnnouncements::burstSendsThreePassesOnEveryEligibleInterface() {
    MulticastRig rig;
    rig.fx.settings.multicastPort = 41300;
    rig.announce(false, true);
    QCOMPARE(rig.viaOfSent(),
             (QStringList{QStringLiteral("10.231.0.1"), QStringLiteral("10.231.1.1"),
                          QStringLiteral("10.231.0.1"), QStringLiteral("10.231.1.1"),
                          QStringLiteral("10.231.0.1"), QStringLiteral("10.231.1.1")}));
    QList<qint64> times;
    for (const auto& sent : rig.net.sent) {
        QCOMPARE(sent.payload, rig.own("41287"));
        QCOMPARE(sent.group, kGroup);
        QCOMPARE(sent.port, quint16(41300));
        times << sent.atMs;
    }
    QCOMPARE(times, (QList<qint64>{0, 0, 120, 120, 240, 240}));
    QCOMPARE(rig.fx.logCount(QStringLiteral("[UDP] Announcement to ")), 1);
    QVERIFY(rig.fx.logHas(QStringLiteral(
        "[UDP] Announcement to 224.0.0.192:41300; TCP endpoint 41287 via eth0, wlan0")));
    QCOMPARE(rig.net.sendersOpen, 0);
    QVERIFY(rig.warnings.lines().isEmpty());
}

void TestMulticastAnnouncements::throttleAndItsExceptions() {
    MulticastRig rig;
    rig.announce();
    QCOMPARE(rig.net.sent.size(), 2);
    rig.fx.clock->advance(2000);  // 3 s after the first
    rig.announce();
    QCOMPARE(rig.net.sent.size(), 2);
    rig.announce(true);
    QCOMPARE(rig.net.sent.size(), 4);
    // An exit always goes out, even with no server and not discoverable.
    rig.fx.server->port.reset();
    rig.fx.registry->discoverableFlag = false;
    rig.announce(false, true, true);
    QCOMPARE(rig.net.sent.size(), 6);  // one pass, burst or not
    QCOMPARE(rig.net.sent.last().payload, rig.own("exit"));
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[UDP] Exit announcement to 224.0.0.192:41287 via eth0, wlan0")));
    // Nothing else goes out without a server or while not discoverable.
    rig.announce(true);
    rig.fx.server->port = 41287;
    rig.announce(true);
    QCOMPARE(rig.net.sent.size(), 6);
    rig.fx.registry->discoverableFlag = true;
    // The forced one at 4 s set the throttle; exits do not: 10 s after it, one passes.
    rig.fx.clock->advance(5000);
    rig.announce();
    QCOMPARE(rig.net.sent.size(), 6);
    rig.fx.clock->advance(1000);
    rig.announce();
    QCOMPARE(rig.net.sent.size(), 8);
}

void TestMulticastAnnouncements::exitWithinItsBound() {
    MulticastRig rig;
    auto quick = watch(rig.multicast->announceExitWithinBound());
    QVERIFY(quick->done);  // nothing to wait for: sent at once
    QCOMPARE(rig.net.sent.size(), 2);

    // An interface listing that hangs: quitting goes on after 400 ms.
    rig.multicast->forgetMulticastInterfaces();
    rig.lister->latencyMs = 5000;
    auto slow = watch(rig.multicast->announceExitWithinBound());
    rig.fx.clock->advance(399);
    QVERIFY(!slow->done);
    rig.fx.clock->advance(1);
    QVERIFY(slow->done);
    QCOMPARE(rig.net.sent.size(), 2);
    rig.fx.clock->advance(5000);  // and the announcement still goes out
    QCOMPARE(rig.net.sent.size(), 4);
}

void TestMulticastAnnouncements::failedSendDoesNotCountForTheThrottle() {
    MulticastRig rig;
    rig.net.failingSend = {QStringLiteral("10.231.0.1"), QStringLiteral("10.231.1.1")};
    rig.net.defaultRouteWorks = false;
    rig.announce();
    QVERIFY(rig.net.sent.isEmpty());
    QVERIFY(rig.fx.logHas(QStringLiteral("TCP endpoint 41287 via no interface")));
    QVERIFY(!rig.multicast->lastAnnouncementAt().has_value());
    QVERIFY(rig.warnings.contains(QStringLiteral("Failed to send multicast on eth0")));
    // The network came back: the next unforced announcement is not throttled.
    rig.net.failingSend.clear();
    rig.announce();
    QCOMPARE(rig.net.sent.size(), 2);
    QVERIFY(rig.multicast->lastAnnouncementAt().has_value());
}

void TestMulticastAnnouncements::noEligibleInterfaceUsesTheDefaultRoute() {
    MulticastRig rig;
    rig.lister->interfaces = {iface("awdl0", 4, {QStringLiteral("10.231.2.1")}),
                              iface("lo", 1, {QStringLiteral("127.0.0.1")})};
    rig.announce(false, true);
    QCOMPARE(rig.viaOfSent(), (QStringList{QStringLiteral("default"), QStringLiteral("default"),
                                           QStringLiteral("default")}));
    QVERIFY(rig.fx.logHas(QStringLiteral("TCP endpoint 41287 via default route")));
}

void TestMulticastAnnouncements::oneInterfaceFailingLeavesTheOthers() {
    MulticastRig rig;
    rig.net.failingSelect = {QStringLiteral("10.231.0.1")};
    rig.announce();
    QCOMPARE(rig.viaOfSent(), QStringList{QStringLiteral("10.231.1.1")});
    QVERIFY(rig.warnings.contains(QStringLiteral("Failed to send multicast on eth0")));
    QVERIFY(rig.fx.logHas(QStringLiteral("TCP endpoint 41287 via wlan0")));
}

void TestMulticastAnnouncements::invalidGroup() {
    MulticastRig rig;
    rig.fx.settings.multicastGroup = QStringLiteral("300.1.1.1");
    rig.announce(true);
    QVERIFY(rig.net.sent.isEmpty());
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[UDP] Announcement failed: Invalid multicast group: 300.1.1.1")));
    QVERIFY(rig.warnings.contains(QStringLiteral("Failed to send multicast announcement")));
    QCOMPARE(rig.net.sendersOpen, 0);

    // The listener binds, joins nothing and runs.
    auto started = watch(rig.multicast->startMulticastListener());
    QVERIFY(started->done);
    QVERIFY(rig.multicast->listening());
    QVERIFY(rig.warnings.contains(
        QStringLiteral("No network interfaces joined multicast group 300.1.1.1")));
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[UDP] Starting multicast listener on 41287 via no interface")));
}

void TestMulticastAnnouncements::interfaceListingIsKeptFiveSeconds() {
    MulticastRig rig;
    rig.announce(true);
    rig.fx.clock->advance(2000);
    rig.announce(true);
    QCOMPARE(rig.lister->calls, 1);
    rig.multicast->forgetMulticastInterfaces();
    rig.announce(true);
    QCOMPARE(rig.lister->calls, 2);
    rig.fx.clock->advance(5000);
    rig.announce(true);
    QCOMPARE(rig.lister->calls, 3);
}

void TestMulticastAnnouncements::listenerStartRestartStop() {
    MulticastRig rig;
    rig.fx.settings.multicastPort = 41300;
    QVERIFY(watch(rig.multicast->startMulticastListener())->done);
    QVERIFY(rig.multicast->listening());
    FakeListener* first = rig.net.listener;
    QVERIFY(first);
    QCOMPARE(first->port, quint16(41300));
    QCOMPARE(first->joined, (QList<int>{2, 3}));
    QCOMPARE(first->joinedGroup, kGroup);
    QVERIFY(!first->loopback);
    QCOMPARE(first->hops, 1);
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[UDP] Starting multicast listener on 41300 via eth0, wlan0")));

    QVERIFY(watch(rig.multicast->startMulticastListener())->done);
    QVERIFY(first->closed);  // the old socket was closed before the new one bound
    QCOMPARE(rig.net.listenersMade, 2);
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[UDP] Restarting multicast listener on 41300 via eth0, wlan0")));

    bool wasRunning = false;
    auto stopping = [&]() -> QCoro::Task<> {
        wasRunning = co_await rig.multicast->stopMulticastListener();
    };
    auto stop = stopping();
    QVERIFY(wasRunning);
    QVERIFY(!rig.multicast->listening());
    auto again = stopping();
    QVERIFY(!wasRunning);
}

void TestMulticastAnnouncements::listenerStartWhileNotDiscoverableLeavesItAlone() {
    MulticastRig rig;
    watch(rig.multicast->startMulticastListener());
    FakeListener* running = rig.net.listener;
    rig.fx.registry->discoverableFlag = false;
    watch(rig.multicast->startMulticastListener());
    QVERIFY(rig.multicast->listening());
    QCOMPARE(rig.net.listener, running);
    QVERIFY(!running->closed);
    QCOMPARE(rig.net.listenersMade, 1);
}

void TestMulticastAnnouncements::listenerBindAndJoinFailures() {
    MulticastRig rig;
    rig.net.failListenerBind = true;
    watch(rig.multicast->startMulticastListener());
    QVERIFY(!rig.multicast->listening());
    QVERIFY(rig.warnings.contains(QStringLiteral("Failed to bind socket")));

    rig.net.failListenerBind = false;
    rig.net.failingJoin = {3};
    watch(rig.multicast->startMulticastListener());
    QVERIFY(rig.multicast->listening());
    QVERIFY(rig.warnings.contains(QStringLiteral("Failed to join multicast on wlan0")));
    QVERIFY(rig.fx.logHas(QStringLiteral("[UDP] Starting multicast listener on 41287 via eth0")));
}

void TestMulticastAnnouncements::listenerHandsDatagramsOn() {
    MulticastRig rig;
    Device peer = fakeDevice(7);
    peer.fingerprint = kPeerFp;
    rig.fx.prober->answerAt(peer);
    rig.fx.prober->registerHellosIn = rig.fx.registry.get();
    watch(rig.multicast->startMulticastListener());
    rig.net.listener->deliver("K10|" + kPeerFp.toUtf8() + "|41287", peer.ip);
    rig.net.listener->deliver(rig.own("41287"), QStringLiteral("10.231.0.1"));  // our own: ignored
    rig.fx.clock->advance(1000);
    QCOMPARE(rig.fx.prober->calledIps(QStringLiteral("hello")), QStringList{peer.ip});
    QVERIFY(rig.fx.registry->containsAddress(peer.ip));
    QVERIFY(rig.fx.logHas(QStringLiteral("[TCP] Discovered Peer 7, 10.231.0.7")));

    // After a stop, nothing more is read.
    FakeListener* old = rig.net.listener;
    auto stop = rig.multicast->stopMulticastListener();
    QVERIFY(old->closed);
}

// Two spoofed exits a second keep no device from the list: while the check
// of an address runs, further exits from it ask for nothing more.
void TestMulticastAnnouncements::spoofedExitsCheckTheDeviceOnceAtATime() {
    MulticastRig rig;
    Device peer = fakeDevice(7);
    peer.fingerprint = kPeerFp;
    rig.fx.registry->addDevice(peer);
    rig.fx.prober->answerAt(peer);
    const QByteArray exit = "K10|" + kPeerFp.toUtf8() + "|exit";
    const QHostAddress from(peer.ip);
    for (int i = 0; i < 24; ++i) {
        rig.multicast->handleAnnouncement(exit, from);
        rig.fx.clock->advance(500);
        QVERIFY(rig.fx.registry->containsAddress(peer.ip));
    }
    rig.fx.clock->advance(rig.fx.timings.exitCheckDelayMs + 1000);
    QCOMPARE(rig.multicast->exitChecksRunning(), 0);
    const QStringList checks = rig.fx.prober->calledIps(QStringLiteral("info"));
    // One check per exit-check delay and probe, not one per datagram.
    QVERIFY2(checks.size() >= 1 && checks.size() <= 6, qPrintable(checks.join(u',')));
    QVERIFY(rig.fx.registry->containsAddress(peer.ip));

    // The device really leaves: the next exit's check finds it gone.
    rig.fx.prober->answers.remove(peer.ip);
    rig.multicast->handleAnnouncement(exit, from);
    rig.fx.clock->advance(rig.fx.timings.exitCheckDelayMs + 1000);
    QVERIFY(!rig.fx.registry->containsAddress(peer.ip));
    QVERIFY(rig.fx.logHas(QStringLiteral("[UDP] Exit announcement from 10.231.0.7")));
}

void TestMulticastAnnouncements::listenerOperationsRunOneAtATimeInOrder() {
    MulticastRig rig;
    rig.lister->latencyMs = 500;  // the first bind waits for the interface listing
    auto start = watch(rig.multicast->startMulticastListener());
    bool stopSawListener = false;
    auto stopping = [&]() -> QCoro::Task<> {
        stopSawListener = co_await rig.multicast->stopMulticastListener();
    };
    auto stop = stopping();
    auto restart = watch(rig.multicast->startMulticastListener());
    auto idle = watch(rig.multicast->awaitMulticastIdle());
    QVERIFY(!start->done && !restart->done && !idle->done);
    QCOMPARE(rig.net.listenersMade, 1);  // the second start has not begun
    rig.fx.clock->advance(500);
    QVERIFY(start->done && restart->done && idle->done);
    QVERIFY(stopSawListener);  // the stop ran after the first start had finished
    QCOMPARE(rig.net.listenersMade, 2);
    // ... and before the second start, which therefore found nothing running.
    QCOMPARE(rig.fx.logCount(QStringLiteral("[UDP] Starting multicast listener")), 2);
    QCOMPARE(rig.fx.logCount(QStringLiteral("[UDP] Restarting")), 0);
    QVERIFY(rig.multicast->listening());
}

QTEST_GUILESS_MAIN(TestMulticastAnnouncements)
#include "tst_multicast_announcements.moc"
