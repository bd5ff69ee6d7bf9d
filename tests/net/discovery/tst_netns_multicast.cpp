// Multicast announcements between network namespaces of the test's own:
// real UDP sockets, real interface listing, the system clock. Two hosts
// joined by a veth pair, and three hosts on a bridge. Every address is in
// 10.231.0.0/16 inside those namespaces; nothing reaches the machine's own
// network. Needs root and skips otherwise. Started with "--listen" or
// "--announce", this program is one side of the exchange.
#include <QProcess>
#include <QTest>
#include <memory>

#include "tests/support/discovery_child.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kWaitMs = 15000;
using Side = child::ChildSide;
const QString kFpA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kFpB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kFpC = QStringLiteral("cccccccccccccccccccccccccccccccccccccccc");

// Waits for a fragment of a side's output.
bool saw(child::ChildSide& side, const QString& fragment) {
    return side.waitFor(fragment, kWaitMs) >= 0;
}

}  // namespace

class TestNetnsMulticast : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void announcementReachesTheOtherNamespace();
    void exitAnnouncementRemovesTheSender();
    void threeHostsOnABridge();
};

void TestNetnsMulticast::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
}

void TestNetnsMulticast::announcementReachesTheOtherNamespace() {
    NetNamespace a(QStringLiteral("mca"));
    NetNamespace b(QStringLiteral("mcb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.0.1/24"), b, QStringLiteral("10.231.0.2/24")));

    Side listener(a, {QStringLiteral("--listen"), kFpA});
    QVERIFY2(saw(listener, QStringLiteral("LISTENING")), qPrintable(listener.output()));
    // Joined on the veth only: the loop-back is never an announcement interface.
    QVERIFY2(listener.output().contains(
                 QStringLiteral("[UDP] Starting multicast listener on 41287 via vf0\n")),
             qPrintable(listener.output()));

    Side announcer(b, {QStringLiteral("--announce"), kFpB, QStringLiteral("41288")});
    QVERIFY2(saw(announcer, QStringLiteral("SENT")), qPrintable(announcer.output()));
    QVERIFY2(announcer.output().contains(QStringLiteral(
                 "[UDP] Announcement to 224.0.0.192:41287; TCP endpoint 41288 via vf0")),
             qPrintable(announcer.output()));
    QVERIFY2(saw(listener, QStringLiteral("HELLO 10.231.0.2 41288 ") + kFpB),
             qPrintable(listener.output()));
    QVERIFY(listener.output().contains(
        QStringLiteral("[UDP] Announcement from 10.231.0.2; TCP endpoint 10.231.0.2:41288")));
}

void TestNetnsMulticast::exitAnnouncementRemovesTheSender() {
    NetNamespace a(QStringLiteral("mxa"));
    NetNamespace b(QStringLiteral("mxb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.0.1/24"), b, QStringLiteral("10.231.0.2/24")));

    Side listener(a, {QStringLiteral("--listen"), kFpA, QStringLiteral("10.231.0.2"), kFpB});
    QVERIFY2(saw(listener, QStringLiteral("LISTENING")), qPrintable(listener.output()));
    Side leaving(
        b, {QStringLiteral("--announce"), kFpB, QStringLiteral("41288"), QStringLiteral("exit")});
    QVERIFY2(saw(leaving, QStringLiteral("SENT")), qPrintable(leaving.output()));
    QVERIFY(leaving.output().contains(
        QStringLiteral("[UDP] Exit announcement to 224.0.0.192:41287 via vf0")));
    QVERIFY2(saw(listener, QStringLiteral("REMOVED 10.231.0.2")), qPrintable(listener.output()));
    QVERIFY(saw(listener, QStringLiteral("[UDP] Exit announcement from 10.231.0.2")));
    QVERIFY(!listener.output().contains(QStringLiteral("HELLO")));
}

void TestNetnsMulticast::threeHostsOnABridge() {
    NetNamespace hub(QStringLiteral("mchub"));
    NetNamespace a(QStringLiteral("mc3a"));
    NetNamespace b(QStringLiteral("mc3b"));
    NetNamespace c(QStringLiteral("mc3c"));
    QVERIFY(hub.ok() && a.ok() && b.ok() && c.ok());
    QVERIFY(NetNamespace::bridge(hub, {{&a, QStringLiteral("10.231.1.1/24")},
                                       {&b, QStringLiteral("10.231.1.2/24")},
                                       {&c, QStringLiteral("10.231.1.3/24")}}));

    Side listenerB(b, {QStringLiteral("--listen"), kFpB});
    Side listenerC(c, {QStringLiteral("--listen"), kFpC});
    QVERIFY2(saw(listenerB, QStringLiteral("LISTENING")), qPrintable(listenerB.output()));
    QVERIFY2(saw(listenerC, QStringLiteral("LISTENING")), qPrintable(listenerC.output()));
    Side announcer(a, {QStringLiteral("--announce"), kFpA, QStringLiteral("41287")});
    QVERIFY2(saw(announcer, QStringLiteral("SENT")), qPrintable(announcer.output()));
    QVERIFY2(saw(listenerB, QStringLiteral("HELLO 10.231.1.1 41287 ") + kFpA),
             qPrintable(listenerB.output()));
    QVERIFY2(saw(listenerC, QStringLiteral("HELLO 10.231.1.1 41287 ") + kFpA),
             qPrintable(listenerC.output()));
    // The burst's three datagrams each reach both listeners.
    QVERIFY(QTest::qWaitFor(
        [&] {
            listenerB.waitFor(QStringLiteral("no such line"), 20);
            listenerC.waitFor(QStringLiteral("no such line"), 20);
            return listenerB.count(QStringLiteral("HELLO ")) == 3 &&
                   listenerC.count(QStringLiteral("HELLO ")) == 3;
        },
        kWaitMs));
}

int main(int argc, char** argv) {
    if (child::isChildInvocation(argc, argv)) {
        return child::run(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsMulticast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_multicast.moc"
