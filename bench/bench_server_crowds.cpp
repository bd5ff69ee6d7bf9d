// What crowds of hostile clients cost the HTTPS server, and what an honest
// peer still gets meanwhile. The server runs in a child process of its own
// on 127.0.0.1 with the default server options; every address of
// 127.0.0.0/8 reaches it, so the crowds come from many addresses without a
// namespace. One scenario per run (all three when none is named):
//
//   slow-readers  320 clients from 40 addresses each ask for a 4.2 MB body
//                 and read nothing for 25 s: the server's resident memory
//                 before and at its peak (floor: peak < 300 MB).
//   slow-bodies   20 addresses x 64 connections trickle request bodies, a
//                 byte a second, reconnecting when closed: five fresh peers'
//                 GET /info, each from an address of its own (floor: each
//                 answered 200 within 1,000 ms).
//   handshakes    40 addresses x 16 connections (or the count given) replay
//                 a ClientHello as fast as the server answers: an honest
//                 client's GET /info on a new connection every 50 ms for
//                 10 s, median and maximum (floor: maximum < 1,000 ms).
//
// Prints numbers only.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/base/open_file_limit.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "tests/support/https_test_client.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QHostAddress crowdAddress(int i) {
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(10 + i % 200));
}

QHostAddress honestAddress(int i) {
    return QHostAddress(QStringLiteral("127.0.9.%1").arg(10 + i));
}

// The server side: the application's server with a small info route, a
// large shared body and a body-reading route.
int serve() {
    raiseOpenFileLimit();
    static const QByteArray large(4200 * 1000, 'j');
    Router router;
    router.get(QStringLiteral("/info"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    router.get(QStringLiteral("/large"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        HttpResponse response;
        response.body = large;
        co_return response;
    });
    router.post(QStringLiteral("/body"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        co_await readRequestBody(r);
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    HttpServer server(std::move(router), createSecurityIdentity());
    server.listen(QHostAddress::LocalHost, 0);
    print(QStringLiteral("PORT %1 CAP %2").arg(server.port()).arg(server.maxConnections()));
    return QCoreApplication::exec();
}

// A child of this program with the given arguments; its first line of
// output is read back.
class Child {
  public:
    explicit Child(const QStringList& args) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), args);
        process_.waitForStarted();
    }
    ~Child() {
        process_.kill();
        process_.waitForFinished();
    }
    QString firstLine() {
        if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, 20000)) {
            return {};
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    qint64 pid() const { return process_.processId(); }

  private:
    QProcess process_;
};

QByteArray getRequest(const QByteArray& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// One GET /info on a new connection from the address: status and ms.
std::pair<int, qint64> askInfo(quint16 port, const QHostAddress& from, int timeoutMs = 5000) {
    QElapsedTimer took;
    took.start();
    test::RawHttpsClient client;
    if (!client.connectFrom(from, port, timeoutMs)) {
        return {-1, took.elapsed()};
    }
    client.send(getRequest("/info"));
    const auto r =
        client.readResponse(static_cast<int>(std::max<qint64>(1, timeoutMs - took.elapsed())));
    return {r ? r->status : -1, took.elapsed()};
}

void slowReaders(quint16 port, qint64 serverPid) {
    constexpr int kAddresses = 40;
    constexpr int kPerAddress = 8;
    const qint64 before = test::residentKiB(serverPid);
    std::vector<std::unique_ptr<QSslSocket>> readers;
    int asked = 0;
    for (int a = 0; a < kAddresses; ++a) {
        for (int i = 0; i < kPerAddress; ++i) {
            auto s = std::make_unique<QSslSocket>();
            s->setPeerVerifyMode(QSslSocket::VerifyNone);
            s->setReadBufferSize(16 * 1024);  // nothing reads it
            s->bind(crowdAddress(a));
            QSslSocket* raw = s.get();
            QObject::connect(raw, &QSslSocket::encrypted, raw, [raw, &asked] {
                raw->write(getRequest("/large"));
                ++asked;
            });
            s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            readers.push_back(std::move(s));
        }
    }
    qint64 peak = before;
    QElapsedTimer hold;
    hold.start();
    while (hold.elapsed() < 25000) {
        QTest::qWait(250);
        peak = std::max(peak, test::residentKiB(serverPid));
    }
    print(QStringLiteral("slow-readers: %1 of %2 asked; server RSS %3 MB before, %4 MB at the "
                         "peak (floor: < 300 MB)")
              .arg(asked)
              .arg(kAddresses * kPerAddress)
              .arg(before / 1024)
              .arg(peak / 1024));
}

void slowBodies(quint16 port) {
    constexpr int kAddresses = 20;
    constexpr int kPerAddress = 64;
    std::vector<std::unique_ptr<QSslSocket>> crowd;
    int encrypted = 0;
    std::function<void(QSslSocket*, int)> open = [&](QSslSocket* s, int a) {
        s->abort();
        s->bind(crowdAddress(a));
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    };
    for (int a = 0; a < kAddresses; ++a) {
        for (int i = 0; i < kPerAddress; ++i) {
            auto s = std::make_unique<QSslSocket>();
            s->setPeerVerifyMode(QSslSocket::VerifyNone);
            QSslSocket* raw = s.get();
            QObject::connect(raw, &QSslSocket::encrypted, raw, [raw, &encrypted] {
                ++encrypted;
                raw->write(
                    "POST /body HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000\r\n\r\n");
            });
            QObject::connect(raw, &QAbstractSocket::disconnected, raw, [raw, a, &open] {
                QTimer::singleShot(100, raw, [raw, a, &open] { open(raw, a); });
            });
            open(raw, a);
            crowd.push_back(std::move(s));
        }
    }
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (const auto& s : crowd) {
            if (s->isEncrypted()) {
                s->write("x");
            }
        }
    });
    trickle.start(1000);
    // Until the crowd holds what the server lets it hold.
    QTest::qWait(20000);
    QStringList tries;
    for (int i = 0; i < 5; ++i) {
        const auto [status, ms] = askInfo(port, honestAddress(i), 3000);
        tries << QStringLiteral("%1 in %2 ms").arg(status).arg(ms);
        QTest::qWait(500);
    }
    print(QStringLiteral("slow-bodies: %1 handshakes of the crowd; fresh peers: %2 (floor: 200 "
                         "within 1000 ms)")
              .arg(encrypted)
              .arg(tries.join(QStringLiteral(", "))));
}

// The flooding side: each connection sends a ClientHello, and as soon as
// the server has answered it (its signature made) starts again.
int flood(quint16 port, int addresses, int perAddress) {
    raiseOpenFileLimit();
    const QByteArray hello = test::captureClientHello();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    qint64 answered = 0;
    std::function<void(QTcpSocket*, int)> open = [&](QTcpSocket* s, int a) {
        s->abort();
        s->bind(crowdAddress(a));
        s->connectToHost(QHostAddress::LocalHost, port);
    };
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = s.get();
            QObject::connect(raw, &QTcpSocket::connected, raw,
                             [raw, &hello] { raw->write(hello); });
            QObject::connect(raw, &QIODevice::readyRead, raw, [raw, a, &open, &answered] {
                ++answered;
                QMetaObject::invokeMethod(
                    raw, [raw, a, &open] { open(raw, a); }, Qt::QueuedConnection);
            });
            QObject::connect(raw, &QAbstractSocket::disconnected, raw, [raw, a, &open] {
                QTimer::singleShot(10, raw, [raw, a, &open] { open(raw, a); });
            });
            open(raw, a);
            sockets.push_back(std::move(s));
        }
    }
    print(QStringLiteral("FLOODING"));
    QTimer report;
    qint64 last = 0;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::fprintf(stderr, "flood: %lld answered ClientHellos in the last second\n",
                     static_cast<long long>(answered - last));
        last = answered;
    });
    report.start(1000);
    return QCoreApplication::exec();
}

void handshakes(quint16 port, qint64 serverPid, int perAddress) {
    constexpr int kAddresses = 40;
    Child flooder({QStringLiteral("--flood"), QString::number(port), QString::number(kAddresses),
                   QString::number(perAddress)});
    flooder.firstLine();
    QTest::qWait(2000);
    const qint64 cpuBefore = test::cpuTimeMsOf(serverPid);
    QElapsedTimer run;
    run.start();
    std::vector<qint64> times;
    int failed = 0;
    while (run.elapsed() < 10000) {
        const auto [status, ms] = askInfo(port, honestAddress(0), 5000);
        status == 200 ? times.push_back(ms) : void(++failed);
        QTest::qWait(50);
    }
    const qint64 cpu = test::cpuTimeMsOf(serverPid) - cpuBefore;
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times.empty() ? -1 : times[static_cast<size_t>(q * double(times.size() - 1))];
    };
    print(QStringLiteral("handshakes (40 addresses x %1): honest /info median %2 ms, p95 %3 ms, "
                         "max %4 ms, %5 failed of %6; server CPU %7 % (floor: max < 1000 ms)")
              .arg(perAddress)
              .arg(at(0.5))
              .arg(at(0.95))
              .arg(at(1.0))
              .arg(failed)
              .arg(times.size() + failed)
              .arg(cpu * 100 / std::max<qint64>(1, run.elapsed())));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve")) {
        return serve();
    }
    if (args.value(0) == QLatin1String("--flood")) {
        return flood(static_cast<quint16>(args.value(1).toInt()), args.value(2).toInt(),
                     args.value(3).toInt());
    }
    raiseOpenFileLimit();
    const QString only = args.value(0);
    const auto run = [&](const QString& name,
                         const std::function<void(quint16, qint64)>& scenario) {
        if (!only.isEmpty() && only != name) {
            return;
        }
        // A server of its own for each, so one crowd does not meet the last.
        Child server({QStringLiteral("--serve")});
        const QStringList serving = server.firstLine().split(QLatin1Char(' '));
        scenario(static_cast<quint16>(serving.value(1).toInt()), server.pid());
    };
    run(QStringLiteral("slow-readers"), slowReaders);
    run(QStringLiteral("slow-bodies"), [](quint16 port, qint64) { slowBodies(port); });
    const int perAddress = args.value(1, QStringLiteral("16")).toInt();
    run(QStringLiteral("handshakes"),
        [perAddress](quint16 port, qint64 pid) { handshakes(port, pid, perAddress); });
    return 0;
}
