// A flood of multicast announcements, each under a new fingerprint and
// port, against the real listener, registry, probe client and heartbeat,
// between two network namespaces of the test's own (10.231.2.0/24 on a veth
// pair; nothing reaches the machine's own network). The flooding side (four
// addresses) drops every TCP segment it would send, so each greeting of the flood hangs
// until its connect time-out, as towards a host that does not answer.
// Halfway through, a real peer (an HTTPS server on the listener's own
// loop-back) announces itself through the same listener socket. Needs root
// and skips otherwise. Started with "--flood-listen" or "--flood", this
// program is one side of the exchange.
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/discovery/registry_discovery.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "tests/support/discovery_child.h"
#include "tests/support/instance_harness.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kFloodCount = 4000;
constexpr int kMulticastPort = 41287;
constexpr int kFloodHosts = 4;  // of two probe slots each: all eight

QString floodHost(int i) {
    return QStringLiteral("10.231.2.%1").arg(2 + i);
}
const QString kGroup = QStringLiteral("224.0.0.192");
using child::printLine;

// An HTTPS peer on 127.0.0.1 answering hello and info with its description.
class AnsweringPeer {
  public:
    explicit AnsweringPeer(const StoredSecurityContext& identity)
        : fingerprint(identity.certificateHash) {
        Router router;
        router.get(apiRoutePath(ApiRoute::info),
                   [this](const HttpRequest&) -> QCoro::Task<HttpResponse> { co_return reply(); });
        router.post(apiRoutePath(ApiRoute::hello),
                    [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
                        co_await readRequestBody(r);
                        co_return reply();
                    });
        server_ = std::make_unique<test::LoopbackHttpsServer>(std::move(router), identity);
    }
    int port() const { return server_->port(); }
    const QString fingerprint;

  private:
    HttpResponse reply() const {
        RegisterDto d;
        d.alias = QStringLiteral("Attic");
        d.deviceType = DeviceType::Linux;
        d.fingerprint = fingerprint;
        d.port = port();
        d.version = kProtocolVersion;
        return jsonResponse(200, d.toJson());
    }
    std::unique_ptr<test::LoopbackHttpsServer> server_;
};

// The listening side: prints LISTENING, GREETED and RECHECKED with the
// queue's state at that moment, and STATS once the flood is over and the
// queue has drained.
class FloodListener : public QObject {
  public:
    FloodListener()
        : self_(createSecurityIdentity()),
          peer_(createSecurityIdentity()),
          registry_(std::make_shared<NearbyDevicesNotifier>(
              self_.container.readShared(peerProbeClientProvider),
              [this](const QString& line) { networkLog_->appendNetworkLog(line); })) {
        DiscoveryContext c;
        c.clock = std::make_shared<SystemClock>();
        c.limits = discoveryLimitsFor(true);
        c.settings = [] { return SettingsState{}; };
        const QString own = self_.identity().certificateHash;
        c.ownFingerprint = [own] { return own; };
        c.legacyScanAddresses = [] { return QStringList(); };
        c.networkLog = networkLog_;
        c.registry = registry_;
        c.prober = std::make_shared<RegistryPeerProber>(
            registry_, self_.container.readShared(peerProbeClientProvider));
        c.server = std::make_shared<child::PrintingServer>(kMulticastPort);
        c.showPeers = std::make_shared<StandInShowPeers>();
        c.pairedDevices = std::make_shared<StandInPairedDevices>();
        c.mdns = std::make_shared<StandInMdns>();
        heartbeat_ = std::make_unique<Heartbeat>(c);
        multicast_ = std::make_unique<MulticastDiscovery>(
            c, std::make_shared<SystemMulticastSocketFactory>(),
            std::make_shared<SystemNetworkInterfaceLister>());

        connect(networkLog_.get(), &NetworkLogNotifier::changed, this, [this] {
            if (networkLog_->state().last().log.startsWith(
                    QStringLiteral("[UDP] Announcement from "))) {
                onAnnouncement();
            }
        });
        connect(registry_.get(), &NearbyDevicesNotifier::changed, this, [this] { onChanged(); });
        logging::setListener([this](const LogRecord& record) {
            if (record.level == LogLevel::warning &&
                record.message.contains(QStringLiteral("discovery probes"))) {
                ++warnings_;
                printLine(QStringLiteral("WARNING ") + record.message);
            }
        });
        poll_.setInterval(200);
        connect(&poll_, &QTimer::timeout, this, [this] { maybeFinish(); });
        poll_.start();
    }
    ~FloodListener() override { logging::setListener({}); }

    QCoro::Task<> start() {
        co_await multicast_->startMulticastListener();
        printLine(multicast_->listening() ? QStringLiteral("LISTENING")
                                          : QStringLiteral("NOT LISTENING"));
    }

  private:
    QString queueState() const {
        const ProbeQueue& q = registry_->probeQueue();
        return QStringLiteral("queued=%1 inflight=%2").arg(q.queued()).arg(q.inFlight());
    }

    void onAnnouncement() {
        if (++announcements_ == 1) {
            lastAnnouncement_.start();
        }
        lastAnnouncement_.restart();
        if (announcements_ == kFloodCount / 2) {
            // The real peer, through the same listener socket; a burst of
            // three, as a peer sends it (a datagram may be lost in a full
            // receive buffer).
            const QByteArray datagram = (kProtocolVersion + QLatin1Char('|') + peer_.fingerprint +
                                         QLatin1Char('|') + QString::number(peer_.port()))
                                            .toUtf8();
            for (int i = 0; i < 3; ++i) {
                sender_.writeDatagram(datagram, QHostAddress::LocalHost, kMulticastPort);
            }
            printLine(QStringLiteral("PEER ANNOUNCED ") + queueState());
        }
    }

    void onChanged() {
        const std::optional<Device> device =
            registry_->state().devices.value(QStringLiteral("127.0.0.1"));
        if (greeted_ || !device || device->fingerprint != peer_.fingerprint) {
            return;
        }
        greeted_ = true;
        printLine(QStringLiteral("GREETED ") + queueState());
        recheck();
    }

    // The heartbeat's own probe of every registered device.
    QCoro::Task<> recheck() {
        co_await heartbeat_->recheckKnownDevices(true);
        const bool kept = registry_->state().devices.contains(QStringLiteral("127.0.0.1"));
        printLine(QStringLiteral("RECHECKED %1 ").arg(kept ? 1 : 0) + queueState());
    }

    void maybeFinish() {
        const ProbeQueue& q = registry_->probeQueue();
        const bool floodOver = announcements_ > 0 && lastAnnouncement_.elapsed() > 2000;
        if (!floodOver || q.inFlight() > 0 || q.queued() > 0) {
            return;
        }
        poll_.stop();
        printLine(QStringLiteral("STATS announcements=%1 peakinflight=%2 peakqueued=%3 "
                                 "dropped=%4 warnings=%5 remembered=%6 presence=%7")
                      .arg(announcements_)
                      .arg(q.peakInFlight())
                      .arg(q.peakQueued())
                      .arg(q.dropped())
                      .arg(warnings_)
                      .arg(q.rememberedEndpoints())
                      .arg(registry_->presenceByFingerprint().size()));
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }

    Instance self_;
    AnsweringPeer peer_;
    std::shared_ptr<NetworkLogNotifier> networkLog_ = std::make_shared<NetworkLogNotifier>();
    std::shared_ptr<NearbyDevicesNotifier> registry_;
    std::unique_ptr<Heartbeat> heartbeat_;
    std::unique_ptr<MulticastDiscovery> multicast_;
    QUdpSocket sender_;
    QTimer poll_;
    QElapsedTimer lastAnnouncement_;
    int announcements_ = 0;
    int warnings_ = 0;
    bool greeted_ = false;
};

// The flooding side: `count` announcements, each with a fingerprint and a
// port of its own, sent to the group in small paced batches (2,000 a
// second), from kFloodHosts addresses in turn: hosts enough to fill every
// probe slot, each host holding its own share of them.
void flood(int count) {
    QList<QUdpSocket*> sockets;
    for (int h = 0; h < kFloodHosts; ++h) {
        auto* socket = new QUdpSocket(QCoreApplication::instance());
        socket->bind(QHostAddress(floodHost(h)), 0);
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        sockets << socket;
    }
    auto* timer = new QTimer(QCoreApplication::instance());
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [sockets, timer, sent, count] {
        for (int i = 0; i < 10 && *sent < count; ++i, ++*sent) {
            const QString fingerprint = QStringLiteral("%1").arg(*sent, 40, 10, QLatin1Char('f'));
            const QByteArray datagram = (kProtocolVersion + QLatin1Char('|') + fingerprint +
                                         QLatin1Char('|') + QString::number(1024 + *sent))
                                            .toUtf8();
            sockets.at(*sent % kFloodHosts)
                ->writeDatagram(datagram, QHostAddress(kGroup), kMulticastPort);
        }
        if (*sent >= count) {
            timer->stop();
            printLine(QStringLiteral("FLOODED %1").arg(*sent));
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    });
    timer->start(5);
}

int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTimer::singleShot(240000, &app, &QCoreApplication::quit);
    if (args.value(0) == QLatin1String("--flood")) {
        flood(args.value(1).toInt());
        return QCoreApplication::exec();
    }
    FloodListener listener;
    auto started = listener.start();
    return QCoreApplication::exec();
}

bool isChild(int argc, char** argv) {
    return argc > 1 &&
           (qstrcmp(argv[1], "--flood-listen") == 0 || qstrcmp(argv[1], "--flood") == 0);
}

}  // namespace

class TestNetnsProbeFlood : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void floodStaysBoundedAndPeersAreStillServed();
};

void TestNetnsProbeFlood::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
}

void TestNetnsProbeFlood::floodStaysBoundedAndPeersAreStillServed() {
    NetNamespace listenerNs(QStringLiteral("pfl"));
    NetNamespace flooderNs(QStringLiteral("pff"));
    QVERIFY(listenerNs.ok() && flooderNs.ok());
    QVERIFY(NetNamespace::link(listenerNs, QStringLiteral("10.231.2.1/24"), flooderNs,
                               floodHost(0) + QStringLiteral("/24")));
    for (int h = 1; h < kFloodHosts; ++h) {
        QVERIFY(flooderNs.addAddress(QStringLiteral("vf0"), floodHost(h) + QStringLiteral("/24")));
    }
    // The flooding host answers no connection: its TCP segments go nowhere.
    QVERIFY(
        flooderNs.ipHere({QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("ipproto"),
                          QStringLiteral("tcp"), QStringLiteral("table"), QStringLiteral("100"),
                          QStringLiteral("pref"), QStringLiteral("100")}));
    QVERIFY(flooderNs.ipHere({QStringLiteral("route"), QStringLiteral("add"),
                              QStringLiteral("blackhole"), QStringLiteral("default"),
                              QStringLiteral("table"), QStringLiteral("100")}));

    child::ChildSide listener(listenerNs, {QStringLiteral("--flood-listen")});
    QVERIFY2(listener.waitFor(QStringLiteral("LISTENING\n")) >= 0, qPrintable(listener.output()));
    child::ChildSide flooder(flooderNs, {QStringLiteral("--flood"), QString::number(kFloodCount)});
    QVERIFY2(flooder.waitFor(QStringLiteral("FLOODED"), 60000) >= 0, qPrintable(flooder.output()));
    QVERIFY2(listener.waitFor(QStringLiteral("STATS"), 200000) >= 0,
             qPrintable(listener.output().right(4000)));
    const QString output = listener.output();
    const QString stats = reportLine(output, QStringLiteral("STATS"));
    qInfo().noquote() << stats;

    // The datagrams reached the real listener (UDP may lose some on a busy
    // machine: the peer's burst comes after half of them); the queue's
    // bounds held.
    QVERIFY(reportValue(stats, QStringLiteral("announcements")) > kFloodCount / 2);
    QVERIFY(reportValue(stats, QStringLiteral("announcements")) <= kFloodCount + 3);
    QVERIFY(reportValue(stats, QStringLiteral("peakinflight")) >= 1);
    QVERIFY(reportValue(stats, QStringLiteral("peakinflight")) <= 8);
    QVERIFY(reportValue(stats, QStringLiteral("peakqueued")) <= 256);
    QVERIFY(reportValue(stats, QStringLiteral("dropped")) > 0);
    QVERIFY(reportValue(stats, QStringLiteral("remembered")) <= 1024);
    QVERIFY(reportValue(stats, QStringLiteral("presence")) <= 1025);
    // One warning, with the count.
    QCOMPARE(reportValue(stats, QStringLiteral("warnings")), 1);
    QVERIFY2(output.contains(QStringLiteral("WARNING Dropped %1 discovery probes")
                                 .arg(reportValue(stats, QStringLiteral("dropped")))),
             qPrintable(output.right(4000)));

    // The real peer was greeted, and the heartbeat's check of it answered,
    // while the flood's probes still waited.
    const QString greeted = reportLine(output, QStringLiteral("GREETED"));
    QVERIFY2(!greeted.isEmpty(), qPrintable(output.right(4000)));
    QVERIFY2(reportValue(greeted, QStringLiteral("queued")) > 0, qPrintable(greeted));
    const QString rechecked = reportLine(output, QStringLiteral("RECHECKED"));
    qInfo().noquote() << greeted << "|" << rechecked;
    QVERIFY2(rechecked.startsWith(QStringLiteral("RECHECKED 1 ")), qPrintable(rechecked));
    QVERIFY2(reportValue(rechecked, QStringLiteral("queued")) > 0, qPrintable(rechecked));
}

int main(int argc, char** argv) {
    if (isChild(argc, argv)) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsProbeFlood test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_probe_flood.moc"
