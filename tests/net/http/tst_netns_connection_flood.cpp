// Many idle connections from many addresses against a real instance's
// server, between two network namespaces of the test's own (10.231.5.0/24
// on a veth pair; nothing reaches the machine's own network): 20 addresses
// hold 64 TLS connections each, the most one address may hold, 1,280 in
// all, more than the usual soft limit of 1,024 open files. A fresh peer
// from another address is then answered at once, and the server does not
// spin meanwhile. Needs root and skips otherwise. Started with "--serve" or
// "--flood", this program is one side of the exchange.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "app/base/logging.h"
#include "app/base/open_file_limit.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_server.h"
#include "app/net/peers/wire_records.h"
#include "tests/support/discovery_child.h"
#include "tests/support/https_test_client.h"
#include "tests/support/instance_harness.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;
using child::printLine;

namespace {

constexpr int kAddresses = 20;
constexpr int kPerAddress = 64;
constexpr int kServerPort = 41287;
const QString kServerAddress = QStringLiteral("10.231.5.1");
QString floodAddress(int i) {
    return QStringLiteral("10.231.5.%1").arg(10 + i);
}

QString freshPeerAddress(int i) {
    return QStringLiteral("10.231.5.%1").arg(200 + i);
}

// The server side: the open-file limits of the row, then what the
// application's start-up does (raise the soft limit), then a real
// instance's server. Prints SERVING with its pid, limit and cap, and every
// WARNING it logs.
int serve(int soft, int hard) {
    const rlimit limits{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
    setrlimit(RLIMIT_NOFILE, &limits);
    const qint64 files = raiseOpenFileLimit();
    logging::setListener([](const LogRecord& record) {
        if (record.level == LogLevel::warning) {
            printLine(QStringLiteral("WARNING ") + record.message);
        }
    });
    Instance self(createSecurityIdentity(), {}, QHostAddress(QHostAddress::AnyIPv4));
    const int port = self.start(QStringLiteral("Den"), kServerPort);
    if (port != kServerPort) {
        printLine(QStringLiteral("NOT SERVING"));
        return 1;
    }
    printLine(QStringLiteral("SERVING pid=%1 files=%2 cap=%3")
                  .arg(QCoreApplication::applicationPid())
                  .arg(files)
                  .arg(self.server().state()->httpServer->maxConnections()));
    return QCoreApplication::exec();
}

// The flooding side: kPerAddress TLS connections from each of kAddresses
// addresses, at most 64 handshakes at a time, held open without a request.
// Prints HELD once each has been encrypted or closed; two seconds later a
// fresh peer asks for the server's info (FRESH with its status and time).
// Each connection of the flood and of the fresh peers comes from an address
// of the flooding namespace.
class Flood : public QObject {
  public:
    Flood() {
        raiseOpenFileLimit();
        for (int a = 0; a < kAddresses; ++a) {
            for (int i = 0; i < kPerAddress; ++i) {
                todo_.push_back(floodAddress(a));
            }
        }
        for (int i = 0; i < 64; ++i) {
            next();
        }
    }

  private:
    void next() {
        if (todo_.empty()) {
            return;
        }
        const QString from = todo_.front();
        todo_.pop_front();
        auto socket = std::make_unique<QSslSocket>();
        QSslSocket* s = socket.get();
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        auto settled = std::make_shared<bool>(false);
        const auto settle = [this, settled](bool encrypted) {
            if (*settled) {
                return;
            }
            *settled = true;
            encrypted ? ++encrypted_ : ++closed_;
            if (encrypted_ + closed_ == kAddresses * kPerAddress) {
                held();
            }
            next();
        };
        connect(s, &QSslSocket::encrypted, this, [settle] { settle(true); });
        connect(s, &QAbstractSocket::disconnected, this, [this, settle, settled] {
            if (*settled) {
                ++closedLater_;
            }
            settle(false);
        });
        connect(s, &QAbstractSocket::errorOccurred, this,
                [settle](QAbstractSocket::SocketError) { settle(false); });
        s->bind(QHostAddress(from));
        s->connectToHostEncrypted(kServerAddress, kServerPort);
        sockets_.push_back(std::move(socket));
    }

    void held() {
        printLine(QStringLiteral("HELD encrypted=%1 closed=%2").arg(encrypted_).arg(closed_));
        QTimer::singleShot(2000, this, [this] { askAsFreshPeer(); });
    }

    // Up to three fresh peers, each from an address of its own, one after
    // the other until one is answered within a second (a loaded test
    // machine may stall one of them).
    void askAsFreshPeer() {
        int status = -1;
        int attempts = 0;
        qint64 ms = -1;
        while (status != 200 && attempts < 3) {
            QElapsedTimer took;
            took.start();
            RawHttpsClient fresh;
            if (!fresh.socket().bind(QHostAddress(freshPeerAddress(attempts++)))) {
                break;
            }
            fresh.socket().connectToHostEncrypted(kServerAddress, kServerPort);
            if (QTest::qWaitFor([&] { return fresh.socket().isEncrypted(); }, 1000)) {
                fresh.send("GET " + apiRoutePath(ApiRoute::info).toUtf8() +
                           " HTTP/1.1\r\nHost: " + kServerAddress.toUtf8() + "\r\n\r\n");
                const auto r = fresh.readResponse(
                    static_cast<int>(std::max<qint64>(1, 1000 - took.elapsed())));
                status = r ? r->status : -1;
            }
            ms = took.elapsed();
        }
        printLine(QStringLiteral("FRESH status=%1 ms=%2 attempts=%3 closedlater=%4")
                      .arg(status)
                      .arg(ms)
                      .arg(attempts)
                      .arg(closedLater_));
    }

    std::deque<QString> todo_;
    std::vector<std::unique_ptr<QSslSocket>> sockets_;
    int encrypted_ = 0;
    int closed_ = 0;
    int closedLater_ = 0;
};

int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    if (args.value(0) == QLatin1String("--serve")) {
        return serve(args.value(1).toInt(), args.value(2).toInt());
    }
    Flood flood;
    return QCoreApplication::exec();
}

bool isChild(int argc, char** argv) {
    return argc > 1 && (qstrcmp(argv[1], "--serve") == 0 || qstrcmp(argv[1], "--flood") == 0);
}

}  // namespace

class TestNetnsConnectionFlood : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void freshPeerServedDuringFlood_data();
    void freshPeerServedDuringFlood();
};

void TestNetnsConnectionFlood::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
}

void TestNetnsConnectionFlood::freshPeerServedDuringFlood_data() {
    QTest::addColumn<int>("soft");
    QTest::addColumn<int>("hard");
    QTest::addColumn<int>("filesAfterStart");
    // The usual desktop limits: the soft one is raised at start.
    QTest::newRow("soft limit 1024, hard 16384") << 1024 << 16384 << 16384;
    // A limit that cannot be raised: the cap stays well below it.
    QTest::newRow("hard limit 1024") << 1024 << 1024 << 1024;
}

void TestNetnsConnectionFlood::freshPeerServedDuringFlood() {
    QFETCH(int, soft);
    QFETCH(int, hard);
    QFETCH(int, filesAfterStart);
    NetNamespace serverNs(QStringLiteral("cfs"));
    NetNamespace floodNs(QStringLiteral("cff"));
    QVERIFY(serverNs.ok() && floodNs.ok());
    QVERIFY(NetNamespace::link(serverNs, kServerAddress + QStringLiteral("/24"), floodNs,
                               floodAddress(0) + QStringLiteral("/24")));
    for (int a = 1; a < kAddresses; ++a) {
        QVERIFY(floodNs.addAddress(QStringLiteral("vf0"), floodAddress(a) + QStringLiteral("/24")));
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY(
            floodNs.addAddress(QStringLiteral("vf0"), freshPeerAddress(i) + QStringLiteral("/24")));
    }

    child::ChildSide server(
        serverNs, {QStringLiteral("--serve"), QString::number(soft), QString::number(hard)});
    QVERIFY2(server.waitFor(QStringLiteral("SERVING"), 20000) >= 0, qPrintable(server.output()));
    const QString serving = reportLine(server.output(), QStringLiteral("SERVING"));
    qInfo().noquote() << serving;
    QCOMPARE(reportValue(serving, QStringLiteral("files")), filesAfterStart);
    const int cap = reportValue(serving, QStringLiteral("cap"));
    QVERIFY(cap >= 64 && cap <= filesAfterStart - 256);
    const int pid = reportValue(serving, QStringLiteral("pid"));

    child::ChildSide flood(floodNs, {QStringLiteral("--flood")});
    QVERIFY2(flood.waitFor(QStringLiteral("HELD"), 90000) >= 0,
             qPrintable(flood.output() + server.output()));
    const QString held = reportLine(flood.output(), QStringLiteral("HELD"));
    // The server idles while the connections are held: it neither spins on
    // failing accepts nor on anything else.
    const qint64 cpuBefore = cpuTimeMsOf(pid);
    QVERIFY2(flood.waitFor(QStringLiteral("FRESH"), 20000) >= 0, qPrintable(flood.output()));
    const qint64 cpuUsed = cpuTimeMsOf(pid) - cpuBefore;
    const QString fresh = reportLine(flood.output(), QStringLiteral("FRESH"));
    qInfo().noquote() << held << "|" << fresh << "| server CPU ms:" << cpuUsed;

    // Every connection of the flood was taken (the kernel's queue did not
    // overflow): encrypted, or closed when its address had waited too long
    // for its turn to handshake. The flood took every place outside the
    // quarter kept for new peers, and beyond that its addresses traded
    // their own connections for newer ones.
    QCOMPARE(reportValue(held, QStringLiteral("encrypted")) +
                 reportValue(held, QStringLiteral("closed")),
             kAddresses * kPerAddress);
    QVERIFY2(reportValue(held, QStringLiteral("encrypted")) >= cap - cap / 4, qPrintable(held));
    // A fresh peer got its answer within a second.
    QCOMPARE(reportValue(fresh, QStringLiteral("status")), 200);
    QVERIFY(reportValue(fresh, QStringLiteral("ms")) < 1000);
    QVERIFY2(cpuUsed >= 0 && cpuUsed < 500, qPrintable(QString::number(cpuUsed)));
    // The cap was met: reported once, not for every connection.
    server.waitFor(QStringLiteral("the most this server holds"), 5000);
    QCOMPARE(server.count(QStringLiteral("the most this server holds")), 1);
    QCOMPARE(server.count(QStringLiteral("Could not accept")), 0);
}

int main(int argc, char** argv) {
    if (isChild(argc, argv)) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsConnectionFlood test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_connection_flood.moc"
