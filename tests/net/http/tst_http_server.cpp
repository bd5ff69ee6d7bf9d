#include <sys/resource.h>
#include <unistd.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <memory>
#include <vector>

#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gate.h"
#include "tests/support/https_test_client.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace std::chrono_literals;

namespace {

using vf::test::Gate;

QByteArray request(const QByteArray& method, const QByteArray& path,
                   const QByteArray& extraHeaders = {}, const QByteArray& body = {}) {
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    if (!body.isEmpty() && !extraHeaders.toLower().contains("content-length") &&
        !extraHeaders.toLower().contains("transfer-encoding")) {
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return r + "\r\n" + body;
}

QByteArray chunked(const QByteArray& body, qsizetype chunk) {
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); i += chunk) {
        const QByteArray part = body.mid(i, chunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

bool allConnected(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    return std::all_of(sockets.begin(), sockets.end(),
                       [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
}

// A client that is still connected after the server has had time to act.
bool stillConnected(QTcpSocket& socket) {
    QTest::qWait(50);
    return socket.state() == QAbstractSocket::ConnectedState;
}

// CPU time this process has used so far, user and system.
qint64 cpuTimeMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_usec / 1000;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Holds every free file descriptor of the process below a lowered limit,
// so that the next descriptors anyone asks for are refused.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = std::min<rlim_t>(previous_.rlim_cur, 4096);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
            held_.push_back(fd);
        }
    }
    ~DescriptorsExhausted() { release(); }
    // Frees `n` of the held descriptors.
    void free(int n) {
        for (; n > 0 && !held_.empty(); --n) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    void release() {
        free(static_cast<int>(held_.size()));
        setrlimit(RLIMIT_NOFILE, &previous_);
    }
    bool exhausted() const { return !held_.empty(); }

  private:
    rlimit previous_{};
    std::vector<int> held_;
};

}  // namespace

class TestHttpServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routing_data();
    void routing();
    void headAnswersWithoutBody();
    void bodyLimits_data();
    void bodyLimits();
    void expectContinue();
    void framing_data();
    void framing();
    void throwingHandlerGives500AndServerServesOn();
    void lateReplyToClientThatHasGone();
    void closingWhileHandlerWorks();
    void idleTimeoutSparesWorkingHandler();
    void pipelinedRequestsAnsweredInOrder();
    void unreadBodyKeepsOrClosesConnection();
    void clientCertificateReachesHandler();
    void malformedRequestIs400();
    void jsonResponseShapes();
    void droppedHandshakesLeaveServerAnswering_data();
    void droppedHandshakesLeaveServerAnswering();
    void handshakeCapDropsOldest();
    void silentHandshakeTimesOut();
    void acceptingResumesAfterDescriptorsRanOut_data();
    void acceptingResumesAfterDescriptorsRanOut();
    void slowHeaderClosedAtDeadline();
    void slowBodyClosedAtDeadline_data();
    void slowBodyClosedAtDeadline();
    void connectionCapClosesTheLongestIdle();
    void headerDeadlineIsPerRequest();
    void connectionsPerAddressCapped();
    void largeReplyArrivesWhole_data();
    void largeReplyArrivesWhole();
    void stoppedReadersHoldAWindowEach();
    void freshPeerServedWhenFull_data();
    void freshPeerServedWhenFull();
    void honestClientServedDuringHandshakeFlood_data();
    void honestClientServedDuringHandshakeFlood();

  private:
    Router makeRouter();
    HttpServer::Options fixtureOptions() const;
    void restart(const HttpServer::Options& options);
    // The server answers a new client at once.
    bool answersWithinOneSecond();

    StoredSecurityContext server_;
    StoredSecurityContext client_;
    std::unique_ptr<test::LoopbackHttpsServer> http_;
    Gate gate_;
    int slowFinished_ = 0;
    quint16 port_ = 0;
    QByteArray clientHello_;
    QByteArray large_;  // the body of GET /large
};

void TestHttpServer::initTestCase() {
    server_ = createSecurityIdentity();
    client_ = createSecurityIdentity();
    clientHello_ = test::captureClientHello();
    QVERIFY(clientHello_.size() > 100);
}

Router TestHttpServer::makeRouter() {
    Router router;
    router.get(
        QStringLiteral("/items/<id>/meta"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
            Json body = Json::object();
            body["id"] = r.params.value(QStringLiteral("id")).toStdString();
            body["q"] =
                queryValue(r, QStringLiteral("q")).value_or(QStringLiteral("-")).toStdString();
            co_return jsonResponse(200, body);
        });
    router.get(QStringLiteral("/a/b"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    router.post(QStringLiteral("/body"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        const std::optional<QString> text = co_await readRequestBody(r);
        if (!text) {
            co_return jsonResponse(413, QStringLiteral("Request body too large"));
        }
        // A second read gives the same body.
        if (co_await readRequestBody(r) != text) {
            throw std::logic_error("the body changed between reads");
        }
        Json body = Json::object();
        body["size"] = text->toUtf8().size();
        co_return jsonResponse(200, body);
    });
    router.post(QStringLiteral("/ignore"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    router.get(QStringLiteral("/boom"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("handler exploded");
    });
    router.get(QStringLiteral("/slow"), [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        const int ms = queryValue(r, QStringLiteral("ms")).value_or(QStringLiteral("300")).toInt();
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        ++slowFinished_;
        co_return jsonResponse(200, QStringLiteral("slow"));
    });
    router.get(QStringLiteral("/held"), [this](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_await qCoro(&gate_, &Gate::opened);
        co_return jsonResponse(200, QStringLiteral("released"));
    });
    router.get(QStringLiteral("/large"), [this](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        HttpResponse response;
        response.body = large_;
        co_return response;
    });
    router.get(QStringLiteral("/whoami"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        const QString fp = r.peerCertificate.isNull() ? QStringLiteral("none")
                                                      : fingerprintOfCertificate(r.peerCertificate);
        co_return textResponse(200, fp + QLatin1Char(' ') + remoteAddressOf(r));
    });
    return router;
}

HttpServer::Options TestHttpServer::fixtureOptions() const {
    HttpServer::Options options;
    options.idleTimeoutMs = 400;
    options.lingerMs = 300;
    return options;
}

void TestHttpServer::restart(const HttpServer::Options& options) {
    http_.reset();
    http_ = std::make_unique<test::LoopbackHttpsServer>(makeRouter(), server_, options);
    port_ = http_->port();
}

void TestHttpServer::init() {
    restart(fixtureOptions());
    slowFinished_ = 0;
}

bool TestHttpServer::answersWithinOneSecond() {
    test::RawHttpsClient c;
    if (!c.connectTo(port_, 1000)) {
        qWarning("no TLS handshake within 1 s");
        return false;
    }
    c.send(request("GET", "/a/b"));
    const auto r = c.readResponse(1000);
    return r && r->status == 200;
}

void TestHttpServer::cleanup() {
    http_.reset();
}

void TestHttpServer::routing_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("param") << QByteArray("GET") << QByteArray("/items/42/meta?q=a%20b") << 200
                           << QByteArray(R"({"id":"42","q":"a b"})");
    QTest::newRow("param decoded") << QByteArray("GET") << QByteArray("/items/x%2Fy/meta") << 200
                                   << QByteArray(R"({"id":"x/y","q":"-"})");
    QTest::newRow("empty param") << QByteArray("GET") << QByteArray("/items//meta") << 404
                                 << QByteArray("Route not found");
    QTest::newRow("exact") << QByteArray("GET") << QByteArray("/a/b") << 200
                           << QByteArray(R"({"message":"OK"})");
    QTest::newRow("trailing slash")
        << QByteArray("GET") << QByteArray("/a/b/") << 404 << QByteArray("Route not found");
    QTest::newRow("other method") << QByteArray("POST") << QByteArray("/a/b") << 404
                                  << QByteArray("Route not found");
    QTest::newRow("unknown") << QByteArray("GET") << QByteArray("/nothing") << 404
                             << QByteArray("Route not found");
}

void TestHttpServer::routing() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request(method, path, "Content-Length: 0\r\n"));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, status);
    QCOMPARE(r->body, body);
    if (status == 404) {
        QCOMPARE(r->header("content-type"), std::optional<QByteArray>("text/plain; charset=utf-8"));
    }
}

void TestHttpServer::headAnswersWithoutBody() {
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("GET", "/a/b"));
    const auto get = c.readResponse();
    QVERIFY(get);
    c.send(request("HEAD", "/a/b"));
    const auto head = c.readResponse(5000, true);
    QVERIFY(head);
    QCOMPARE(head->status, 200);
    QCOMPARE(head->header("content-length"), get->header("content-length"));
    QCOMPARE(head->header("content-type"), std::optional<QByteArray>("application/json"));
    QVERIFY(head->body.isEmpty());
    // No body bytes follow the HEAD reply: the next reply starts cleanly.
    c.send(request("GET", "/a/b"));
    const auto next = c.readResponse();
    QVERIFY(next);
    QCOMPARE(next->status, 200);
    QCOMPARE(next->body, get->body);
    // HEAD of a route that has no GET is not matched.
    c.send(request("HEAD", "/ignore"));
    const auto none = c.readResponse(5000, true);
    QVERIFY(none);
    QCOMPARE(none->status, 404);
}

void TestHttpServer::bodyLimits_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");
    const QByteArray limit(65536, 'a');
    const QByteArray over(65537, 'a');
    QTest::newRow("exactly the limit") << QByteArray() << limit << 200 << false;
    QTest::newRow("declared one over") << QByteArray() << over << 413 << true;
    QTest::newRow("chunked one over")
        << QByteArray("Transfer-Encoding: chunked\r\n") << chunked(over, 5000) << 413 << true;
    QTest::newRow("chunked at the limit")
        << QByteArray("Transfer-Encoding: chunked\r\n") << chunked(limit, 7000) << 200 << false;
    // Nothing of the body is sent: the refusal does not wait for it.
    QTest::newRow("declared 70000, short body")
        << QByteArray("Content-Length: 70000\r\n") << QByteArray("{}") << 413 << true;
}

void TestHttpServer::bodyLimits() {
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, closes);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("POST", "/body", headers, body));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, status);
    if (status == 200) {
        QCOMPARE(r->body, QByteArray(R"({"size":65536})"));
    } else {
        QCOMPARE(r->body, QByteArray(R"({"message":"Request body too large"})"));
    }
    QCOMPARE(r->header("connection"), std::optional<QByteArray>(closes ? "close" : "keep-alive"));
    QCOMPARE(c.waitClosed(closes ? 3000 : 200), closes);
}

void TestHttpServer::expectContinue() {
    // A small body: the server asks for it, then reads it.
    test::RawHttpsClient small;
    QVERIFY(small.connectTo(port_));
    small.send(request("POST", "/body", "Content-Length: 5\r\nExpect: 100-continue\r\n"));
    const auto cont = small.readResponse();
    QVERIFY(cont);
    QCOMPARE(cont->status, 100);
    small.send("hello");
    const auto ok = small.readResponse();
    QVERIFY(ok);
    QCOMPARE(ok->status, 200);
    QCOMPARE(ok->body, QByteArray(R"({"size":5})"));

    // A body over the limit: refused at once, no "100 Continue".
    test::RawHttpsClient big;
    QVERIFY(big.connectTo(port_));
    big.send(request("POST", "/body", "Content-Length: 70000\r\nExpect: 100-continue\r\n"));
    const auto refused = big.readResponse();
    QVERIFY(refused);
    QCOMPARE(refused->status, 413);
    QVERIFY(big.waitClosed());
}

void TestHttpServer::framing_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("closes");
    const QByteArray embedded = request("GET", "/a/b");
    const QByteArray notImplemented("Not Implemented");
    const QByteArray malformed("Request body malformed");
    // Codings the server does not implement: the end of the body is
    // unknown, so what follows the header is never read as a request.
    QTest::newRow("gzip") << QByteArray("Transfer-Encoding: gzip\r\n") << embedded << 501
                          << notImplemented << true;
    QTest::newRow("identity") << QByteArray("Transfer-Encoding: identity\r\n") << embedded << 501
                              << notImplemented << true;
    QTest::newRow("xchunked") << QByteArray("Transfer-Encoding: xchunked\r\n") << embedded << 501
                              << notImplemented << true;
    QTest::newRow("chunked, gzip")
        << QByteArray("Transfer-Encoding: chunked, gzip\r\n") << chunked("hello", 5) + embedded
        << 501 << notImplemented << true;
    QTest::newRow("gzip, chunked")
        << QByteArray("Transfer-Encoding: gzip, chunked\r\n") << chunked(embedded, 8) + embedded
        << 501 << notImplemented << true;
    QTest::newRow("gzip and chunked fields")
        << QByteArray("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n")
        << chunked(embedded, 8) + embedded << 501 << notImplemented << true;
    // Chunked alone, in any case, is read; a request behind it is served.
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n")
                             << chunked("hello", 2) + embedded << 200 << QByteArray(R"({"size":5})")
                             << false;
    QTest::newRow("Chunked") << QByteArray("Transfer-Encoding: Chunked\r\n")
                             << chunked("hello", 2) + embedded << 200 << QByteArray(R"({"size":5})")
                             << false;
    // Bodies that arrive but are not well-formed.
    QTest::newRow("bad chunk size")
        << QByteArray("Transfer-Encoding: chunked\r\n")
        << QByteArray("zz\r\nhello\r\n0\r\n\r\n") + embedded << 400 << malformed << true;
    QTest::newRow("bad chunk end")
        << QByteArray("Transfer-Encoding: chunked\r\n")
        << QByteArray("5\r\nhelloXX\r\n0\r\n\r\n") + embedded << 400 << malformed << true;
    QTest::newRow("not UTF-8") << QByteArray("Content-Length: 10\r\n")
                               << QByteArray("{\"a\":\"\xC3\x28\"}") + embedded << 400 << malformed
                               << false;
}

void TestHttpServer::framing() {
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    QFETCH(bool, closes);
    test::LogCapture log;
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("POST", "/body", headers, body));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, status);
    QCOMPARE(r->body, text);
    QCOMPARE(r->header("connection"), std::optional<QByteArray>(closes ? "close" : "keep-alive"));
    if (status != 200) {
        QCOMPARE(r->header("content-type"), std::optional<QByteArray>("text/plain; charset=utf-8"));
    }
    if (closes) {
        // The GET behind the body is never answered.
        QVERIFY(c.waitClosed(3000));
        QVERIFY(!c.readResponse(0));
    } else {
        const auto next = c.readResponse();
        QVERIFY(next);
        QCOMPARE(next->status, 200);
        QCOMPARE(next->body, QByteArray(R"({"message":"OK"})"));
    }
    // A client's malformed request is no fault of the server's.
    QVERIFY(!log.contains(QStringLiteral("Request handler failed")));
}

void TestHttpServer::throwingHandlerGives500AndServerServesOn() {
    test::LogCapture log;
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("GET", "/boom"));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, 500);
    QCOMPARE(r->body, QByteArray("Internal Server Error"));
    QVERIFY(log.contains(QStringLiteral("handler exploded")));
    // The same connection and a new one both go on being served.
    c.send(request("GET", "/a/b"));
    QCOMPARE(c.readResponse()->status, 200);
    test::RawHttpsClient other;
    QVERIFY(other.connectTo(port_));
    other.send(request("GET", "/a/b"));
    QCOMPARE(other.readResponse()->status, 200);
}

void TestHttpServer::lateReplyToClientThatHasGone() {
    test::LogCapture log;
    {
        test::RawHttpsClient c;
        QVERIFY(c.connectTo(port_));
        c.send(request("GET", "/slow?ms=300"));
        QTest::qWait(50);
        c.abort();
    }
    QTRY_COMPARE(http_->http().openConnections(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(slowFinished_, 1, 3000);
    QTRY_VERIFY(
        log.contains(QStringLiteral("Dropped the reply to a client that has gone: GET /slow")));
    test::RawHttpsClient next;
    QVERIFY(next.connectTo(port_));
    next.send(request("GET", "/a/b"));
    QCOMPARE(next.readResponse()->status, 200);
}

void TestHttpServer::closingWhileHandlerWorks() {
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("GET", "/held"));
    QTRY_COMPARE(http_->http().openConnections(), 1);
    QTest::qWait(50);
    http_->http().close();
    QVERIFY(c.waitClosed());
    // The handler ends after its connection and its server are gone.
    http_.reset();
    gate_.open();
    QTest::qWait(20);
}

void TestHttpServer::idleTimeoutSparesWorkingHandler() {
    // An idle connection is closed after the idle time-out (400 ms here).
    test::RawHttpsClient idle;
    QVERIFY(idle.connectTo(port_));
    QVERIFY(idle.waitClosed(3000));

    // A handler that works longer than that still gets its reply out.
    test::RawHttpsClient busy;
    QVERIFY(busy.connectTo(port_));
    busy.send(request("GET", "/slow?ms=900"));
    const auto r = busy.readResponse(5000);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QCOMPARE(r->header("connection"), std::optional<QByteArray>("keep-alive"));
}

void TestHttpServer::pipelinedRequestsAnsweredInOrder() {
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("GET", "/slow?ms=100") + request("GET", "/items/7/meta") +
           request("HEAD", "/a/b"));
    const auto first = c.readResponse();
    const auto second = c.readResponse();
    const auto third = c.readResponse(5000, true);
    QVERIFY(first && second && third);
    QCOMPARE(first->body, QByteArray(R"({"message":"slow"})"));
    QCOMPARE(second->body, QByteArray(R"({"id":"7","q":"-"})"));
    QCOMPARE(third->status, 200);
}

void TestHttpServer::unreadBodyKeepsOrClosesConnection() {
    // An unread body that has fully arrived is dropped; the connection stays.
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("POST", "/ignore", {}, QByteArray(100, 'x')));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->header("connection"), std::optional<QByteArray>("keep-alive"));
    c.send(request("GET", "/a/b"));
    QCOMPARE(c.readResponse()->status, 200);

    // One that has not arrived is not waited for: the connection closes.
    test::RawHttpsClient d;
    QVERIFY(d.connectTo(port_));
    d.send(request("POST", "/ignore", "Content-Length: 5000\r\n"));
    const auto closing = d.readResponse();
    QVERIFY(closing);
    QCOMPARE(closing->status, 200);
    QCOMPARE(closing->header("connection"), std::optional<QByteArray>("close"));
    QVERIFY(d.waitClosed());
}

void TestHttpServer::clientCertificateReachesHandler() {
    test::RawHttpsClient with(&client_);
    QVERIFY(with.connectTo(port_));
    with.send(request("GET", "/whoami"));
    QCOMPARE(with.readResponse()->body,
             (client_.certificateHash + QStringLiteral(" 127.0.0.1")).toUtf8());
    test::RawHttpsClient without;
    QVERIFY(without.connectTo(port_));
    without.send(request("GET", "/whoami"));
    QCOMPARE(without.readResponse()->body, QByteArray("none 127.0.0.1"));
    // The server presents its own identity.
    QCOMPARE(fingerprintOfCertificate(without.socket().peerCertificate()), server_.certificateHash);
}

void TestHttpServer::malformedRequestIs400() {
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send("THIS IS NOT HTTP\r\n\r\n");
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, 400);
    QVERIFY(c.waitClosed());
}

void TestHttpServer::jsonResponseShapes() {
    QCOMPARE(jsonResponse(200, QStringLiteral("OK")).body, QByteArray(R"({"message":"OK"})"));
    const HttpResponse coded = jsonResponse(409, QStringLiteral("busy"), QStringLiteral("busy"));
    QCOMPARE(coded.body, QByteArray(R"({"message":"busy","code":"busy"})"));
    QCOMPARE(coded.status, 409);
    QCOMPARE(coded.headers.value("content-type"), std::optional<QByteArray>("application/json"));
}

void TestHttpServer::droppedHandshakesLeaveServerAnswering_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("hold");
    QTest::newRow("silent") << QStringLiteral("silent") << false;
    QTest::newRow("half a ClientHello") << QStringLiteral("half") << false;
    QTest::newRow("whole ClientHello") << QStringLiteral("whole") << false;
    QTest::newRow("after the handshake") << QStringLiteral("encrypted") << false;
    // Clients that stay silent do not block a new one either.
    QTest::newRow("silent, held open") << QStringLiteral("silent") << true;
}

void TestHttpServer::droppedHandshakesLeaveServerAnswering() {
    QFETCH(QString, state);
    QFETCH(bool, hold);
    HttpServer::Options options = fixtureOptions();
    constexpr int kClients = 100;
    options.idleTimeoutMs = 60000;
    options.maxConnectionsPerAddress = 1000;
    // The clients, and the one that checks, come from one address at once.
    options.maxHandshakesPerAddress = kClients + 1;
    options.handshakeBurstPerAddress = kClients + 1;
    options.maxHandshakesPerSecond = 4 * kClients;
    restart(options);

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<std::unique_ptr<test::RawHttpsClient>> encrypted;
    if (state == QStringLiteral("encrypted")) {
        for (int i = 0; i < kClients; ++i) {
            encrypted.push_back(std::make_unique<test::RawHttpsClient>());
            QVERIFY(encrypted.back()->connectTo(port_));
        }
        QTRY_COMPARE(http_->http().openConnections(), kClients);
    } else {
        for (int i = 0; i < kClients; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, port_);
        }
        QTRY_VERIFY(allConnected(sockets));
        const QByteArray bytes = state == QStringLiteral("half")
                                     ? clientHello_.left(clientHello_.size() / 2)
                                 : state == QStringLiteral("whole") ? clientHello_
                                                                    : QByteArray();
        for (const auto& s : sockets) {
            s->write(bytes);
        }
        QTRY_COMPARE(http_->http().handshakesInProgress(), kClients);
        if (state == QStringLiteral("whole")) {
            // The server has answered every ClientHello.
            QTRY_VERIFY(std::all_of(sockets.begin(), sockets.end(),
                                    [](const auto& s) { return s->bytesAvailable() > 0; }));
        }
    }
    if (!hold) {
        // Half of them reset, half closed.
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            i % 2 ? sockets[i]->abort() : sockets[i]->close();
        }
        for (std::size_t i = 0; i < encrypted.size(); ++i) {
            i % 2 ? encrypted[i]->abort() : encrypted[i]->socket().close();
        }
    }
    QVERIFY(answersWithinOneSecond());
    if (!hold) {
        QTRY_COMPARE(http_->http().handshakesInProgress(), 0);
    }
    QVERIFY(http_->http().isListening());
}

void TestHttpServer::handshakeCapDropsOldest() {
    HttpServer::Options options = fixtureOptions();
    options.maxHandshakes = 3;
    restart(options);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, port_);
        QTRY_COMPARE(http_->http().handshakesInProgress(), i + 1);
    }
    // A fourth pushes out the oldest.
    silent.push_back(std::make_unique<QTcpSocket>());
    silent.back()->connectToHost(QHostAddress::LocalHost, port_);
    QTRY_COMPARE(silent[0]->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(http_->http().handshakesInProgress(), 3);
    QVERIFY(stillConnected(*silent[1]));
    QVERIFY(stillConnected(*silent[2]));
    QVERIFY(stillConnected(*silent[3]));
    // A real client is the newest and completes; the next oldest goes.
    QVERIFY(answersWithinOneSecond());
    QTRY_COMPARE(silent[1]->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(stillConnected(*silent[2]));
}

void TestHttpServer::silentHandshakeTimesOut() {
    HttpServer::Options options = fixtureOptions();
    options.handshakeTimeoutMs = 300;
    restart(options);
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port_);
    QTRY_COMPARE(http_->http().handshakesInProgress(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(http_->http().handshakesInProgress(), 0);
    QVERIFY(answersWithinOneSecond());
}

void TestHttpServer::acceptingResumesAfterDescriptorsRanOut_data() {
    QTest::addColumn<int>("servedBefore");
    QTest::newRow("on a fresh server") << 0;
    // Every accept loop that has run ended in "try again": a lack of
    // descriptors afterwards must still be seen as one.
    QTest::newRow("after connections were served") << 3;
}

void TestHttpServer::acceptingResumesAfterDescriptorsRanOut() {
    QFETCH(int, servedBefore);
    for (int i = 0; i < servedBefore; ++i) {
        QVERIFY(answersWithinOneSecond());
    }
    test::LogCapture log;
    {
        DescriptorsExhausted descriptors;
        QVERIFY(descriptors.exhausted());
        // One descriptor for the client: the server's accept() then fails.
        descriptors.free(1);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port_);
        QTRY_VERIFY(log.contains(QStringLiteral("Could not accept a connection; trying again")));
        // The server waits between tries instead of trying again at once.
        const qint64 cpuBefore = cpuTimeMs();
        const qint64 failedBefore = http_->http().failedAccepts();
        QTest::qWait(1000);
        const qint64 cpuUsed = cpuTimeMs() - cpuBefore;
        const qint64 failed = http_->http().failedAccepts() - failedBefore;
        QVERIFY2(cpuUsed < 500, qPrintable(QString::number(cpuUsed)));
        QVERIFY2(failed >= 1 && failed <= 10, qPrintable(QString::number(failed)));
        // One warning, not one per try.
        QCOMPARE(log.lines().filter(QStringLiteral("Could not accept a connection")).size(), 1);
        descriptors.release();
        QTRY_COMPARE(http_->http().handshakesInProgress(), 1);
    }
    QVERIFY(answersWithinOneSecond());
}

void TestHttpServer::slowHeaderClosedAtDeadline() {
    HttpServer::Options options = fixtureOptions();
    options.headerTimeoutMs = 1000;
    restart(options);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    // A byte every 100 ms keeps the idle timer (400 ms) from firing.
    const QByteArray header = request("GET", "/a/b");
    bool closed = false;
    for (qsizetype i = 0; i + 1 < header.size() && !closed; ++i) {
        c.send(header.mid(i, 1));
        closed = c.waitClosed(100);
    }
    QVERIFY(closed);
    QVERIFY(!c.readResponse(0));
}

void TestHttpServer::slowBodyClosedAtDeadline_data() {
    QTest::addColumn<bool>("chunkedBody");
    QTest::addColumn<int>("idleBeforeMs");  // between the handshake and the header
    QTest::addColumn<int>("restAfterMs");   // -1: the rest never comes
    QTest::addColumn<int>("status");
    QTest::newRow("declared length, trickled") << false << 0 << -1 << 408;
    QTest::newRow("chunked, trickled") << true << 0 << -1 << 408;
    QTest::newRow("declared length, done just in time") << false << 0 << 29999 << 200;
    QTest::newRow("chunked, done just in time") << true << 0 << 29999 << 200;
    // The deadline runs from the end of the header, not from the connection.
    QTest::newRow("after an idle time, done just in time") << false << 25000 << 29999 << 200;
}

// A body sent slowly enough to keep every pause short still ends at its
// deadline, 30 s after its header: answered 408, and the connection closed.
void TestHttpServer::slowBodyClosedAtDeadline() {
    QFETCH(bool, chunkedBody);
    QFETCH(int, idleBeforeMs);
    QFETCH(int, restAfterMs);
    QFETCH(int, status);
    auto clock = std::make_shared<test::FakeClock>();
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.headerTimeoutMs = 20000;  // told apart from the body's by its delay
    options.clock = clock;
    restart(options);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    clock->advance(idleBeforeMs);

    const QByteArray body(100, 'b');
    const QByteArray head = chunkedBody ? request("POST", "/body", "Transfer-Encoding: chunked\r\n")
                                        : request("POST", "/body", "Content-Length: 100\r\n");
    const QByteArray wire = chunkedBody ? chunked(body, 10) : body;
    c.send(head + wire.left(15));
    // The header has been read: the body's deadline runs.
    QTRY_VERIFY(clock->pendingDelays().contains(options.bodyTimeoutMs));
    QVERIFY(!clock->pendingDelays().contains(options.headerTimeoutMs));

    if (restAfterMs >= 0) {
        clock->advance(restAfterMs);
        c.send(wire.mid(15));
        const auto r = c.readResponse();
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QCOMPARE(r->body, QByteArray(R"({"size":100})"));
        QVERIFY(stillConnected(c.socket()));
        return;
    }
    clock->advance(options.bodyTimeoutMs - 1);
    c.send(wire.mid(15, 1));  // another byte does not move the deadline
    QVERIFY(stillConnected(c.socket()));
    QVERIFY(!c.readResponse(0));
    clock->advance(1);
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, status);
    QCOMPARE(r->header("connection"), std::optional<QByteArray>("close"));
    QVERIFY(c.waitClosed());
    QVERIFY(answersWithinOneSecond());
}

// Beyond the cap on open sockets a new client closes the connection that
// has made the least progress (here: idle longest), trusted clients' and
// those with a request running last; each new one gets in, and the cap is
// warned about once.
void TestHttpServer::connectionCapClosesTheLongestIdle() {
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.maxConnections = 4;
    const QString trustedFingerprint = client_.certificateHash;
    options.trustedClient = [trustedFingerprint](const QSslCertificate& certificate) {
        return fingerprintOfCertificate(certificate) == trustedFingerprint;
    };
    restart(options);
    test::LogCapture log;
    test::RawHttpsClient trusted(&client_);
    test::RawHttpsClient first, busy, third;
    QVERIFY(trusted.connectTo(port_));
    for (test::RawHttpsClient* c : {&first, &busy, &third}) {
        QTest::qWait(5);  // each idle from a moment of its own
        QVERIFY(c->connectTo(port_));
    }
    QTRY_COMPARE(http_->http().openConnections(), 4);
    busy.send(request("GET", "/held"));
    QTest::qWait(50);

    test::RawHttpsClient newcomer;
    QVERIFY(newcomer.connectTo(port_, 1000));
    QVERIFY(first.waitClosed(1000));
    newcomer.send(request("GET", "/a/b"));
    QCOMPARE(newcomer.readResponse(1000)->status, 200);

    test::RawHttpsClient another;
    QVERIFY(another.connectTo(port_, 1000));
    QVERIFY(third.waitClosed(1000));
    QVERIFY(stillConnected(trusted.socket()));
    QVERIFY(stillConnected(busy.socket()));
    QVERIFY(stillConnected(newcomer.socket()));
    gate_.open();
    QCOMPARE(busy.readResponse()->status, 200);
    trusted.send(request("GET", "/a/b"));
    QCOMPARE(trusted.readResponse()->status, 200);
    QCOMPARE(log.lines().filter(QStringLiteral("the most this server holds")).size(), 1);
    QVERIFY(http_->http().openSockets() <= 4);
}

void TestHttpServer::headerDeadlineIsPerRequest() {
    HttpServer::Options options = fixtureOptions();
    options.headerTimeoutMs = 600;
    restart(options);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    // Headers sent in three pieces, each well within its deadline, on one
    // connection that lives longer than a deadline (pauses shorter than
    // the idle time-out).
    const QByteArray header = request("GET", "/a/b");
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 0; i < header.size(); i += 14) {
            if (i > 0) {
                QTest::qWait(150);
            }
            c.send(header.mid(i, 14));
        }
        const auto r = c.readResponse();
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QCOMPARE(r->header("connection"), std::optional<QByteArray>("keep-alive"));
        QTest::qWait(200);
    }
}

void TestHttpServer::connectionsPerAddressCapped() {
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.maxConnectionsPerAddress = 3;
    restart(options);
    test::RawHttpsClient first;
    test::RawHttpsClient second;
    QVERIFY(first.connectTo(port_));
    QVERIFY(second.connectTo(port_));
    // A handshaking client counts too.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port_);
    QTRY_COMPARE(http_->http().handshakesInProgress(), 1);

    test::RawHttpsClient refused;
    refused.socket().connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
    QVERIFY(refused.waitClosed(1000));
    QVERIFY(!refused.socket().isEncrypted());

    // Those open are served; a place that frees up is taken again.
    first.send(request("GET", "/a/b"));
    QCOMPARE(first.readResponse()->status, 200);
    silent.abort();
    QTRY_COMPARE(http_->http().handshakesInProgress(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(answersWithinOneSecond());
}

namespace {

// A byte pattern that shows a piece lost, doubled or out of place.
QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

}  // namespace

void TestHttpServer::largeReplyArrivesWhole_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QByteArray>("extraHeaders");
    QTest::addColumn<bool>("pipelined");  // a second request sent with the first
    QTest::newRow("small") << qsizetype(10) << QByteArray() << true;
    QTest::newRow("many windows") << qsizetype(3 * 1024 * 1024 + 7) << QByteArray() << false;
    QTest::newRow("many windows, a request behind it")
        << qsizetype(3 * 1024 * 1024 + 7) << QByteArray() << true;
    // The connection closes only once the whole body is out.
    QTest::newRow("many windows, then closed")
        << qsizetype(3 * 1024 * 1024 + 7) << QByteArray("Connection: close\r\n") << false;
}

// A body handed on a window at a time reaches the client whole, and a
// request sent behind it is answered after it.
void TestHttpServer::largeReplyArrivesWhole() {
    QFETCH(qsizetype, size);
    QFETCH(QByteArray, extraHeaders);
    QFETCH(bool, pipelined);
    large_ = patterned(size);
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("GET", "/large", extraHeaders) +
           (pipelined ? request("GET", "/a/b") : QByteArray()));
    const auto r = c.readResponse(10000);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QCOMPARE(r->body.size(), size);
    QVERIFY(r->body == large_);
    if (!extraHeaders.isEmpty()) {
        QCOMPARE(r->header("connection"), std::optional<QByteArray>("close"));
        QVERIFY(c.waitClosed());
        return;
    }
    if (!pipelined) {
        c.send(request("GET", "/a/b"));
    }
    const auto next = c.readResponse();
    QVERIFY(next);
    QCOMPARE(next->body, QByteArray(R"({"message":"OK"})"));
}

// Clients that ask for a large body and read nothing hold no more than
// the write window each on the server (the body itself is shared), and
// they are closed once a whole stall time-out has passed without a byte
// taken.
void TestHttpServer::stoppedReadersHoldAWindowEach() {
    auto clock = std::make_shared<test::FakeClock>();
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.clock = clock;
    restart(options);
    // Larger than what the kernel's buffers of a loopback connection take.
    large_ = patterned(16 * 1024 * 1024);
    constexpr int kReaders = 8;
    std::vector<std::unique_ptr<QSslSocket>> readers;
    for (int i = 0; i < kReaders; ++i) {
        auto s = std::make_unique<QSslSocket>();
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Nothing reads what arrives: once this buffer is full the socket
        // stops taking bytes from the kernel.
        s->setReadBufferSize(16 * 1024);
        // Each from an address of its own, as a crowd of displays.
        QVERIFY(s->bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(10 + i))));
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
        QVERIFY(QTest::qWaitFor([&] { return s->isEncrypted(); }, 5000));
        s->write(request("GET", "/large"));
        readers.push_back(std::move(s));
    }
    // Every reply has started and filled what the kernel takes.
    qint64 most = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            most = std::max(most, http_->http().bufferedReplyBytes());
            return most > 0;
        },
        5000));
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1500) {
        QTest::qWait(20);
        most = std::max(most, http_->http().bufferedReplyBytes());
    }
    // A window each, and the TLS records' overhead.
    QVERIFY2(most <= kReaders * (options.writeWindowBytes + 16 * 1024),
             qPrintable(QString::number(most)));
    // The readers really stopped: the server still holds their replies.
    QVERIFY(http_->http().bufferedReplyBytes() > 0);
    QCOMPARE(http_->http().openConnections(), kReaders);

    // (A reader with a full buffer does not look at its socket: it is the
    // server that is watched here.)
    clock->advance(options.writeStallTimeoutMs - 1);
    QTest::qWait(50);
    QCOMPARE(http_->http().openConnections(), kReaders);
    clock->advance(1);
    QTRY_COMPARE(http_->http().openConnections(), 0);
    QCOMPARE(http_->http().bufferedReplyBytes(), 0);
    QVERIFY(answersWithinOneSecond());
}

void TestHttpServer::freshPeerServedWhenFull_data() {
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<QString>("certificates");  // of the crowd: none, paired, alternating
    // One address holds at most the places outside the reserve.
    QTest::newRow("one address, no certificate") << 1 << 24 << QStringLiteral("none");
    QTest::newRow("one address, paired") << 1 << 24 << QStringLiteral("paired");
    // The reserve taken by addresses that hold few each: the cap is met.
    QTest::newRow("four addresses, paired") << 4 << 6 << QStringLiteral("paired");
    QTest::newRow("24 addresses, alternating") << 24 << 1 << QStringLiteral("alternating");
}

// A crowd whose connections all trickle request bodies fills the server;
// a fresh peer from another address is still answered, and the crowd's
// connections without a paired certificate are the ones that give way.
void TestHttpServer::freshPeerServedWhenFull() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    QFETCH(QString, certificates);
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.maxConnections = 24;
    const QString paired = client_.certificateHash;
    options.trustedClient = [paired](const QSslCertificate& certificate) {
        return fingerprintOfCertificate(certificate) == paired;
    };
    restart(options);
    std::vector<std::unique_ptr<test::RawHttpsClient>> crowd;
    std::vector<bool> trusted;
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i) {
            const bool withCertificate =
                certificates == QStringLiteral("paired") ||
                (certificates == QStringLiteral("alternating") && crowd.size() % 2 == 1);
            crowd.push_back(
                std::make_unique<test::RawHttpsClient>(withCertificate ? &client_ : nullptr));
            trusted.push_back(withCertificate);
            QVERIFY(crowd.back()->connectFrom(
                QHostAddress(QStringLiteral("127.0.1.%1").arg(10 + a)), port_));
            crowd.back()->send(request("POST", "/body", "Content-Length: 1000\r\n") +
                               QByteArray(10, 'b'));
        }
    }
    QTest::qWait(100);
    QVERIFY(http_->http().openSockets() <= options.maxConnections);
    test::RawHttpsClient fresh;
    QVERIFY(fresh.connectFrom(QHostAddress(QStringLiteral("127.0.2.1")), port_, 1000));
    fresh.send(request("GET", "/a/b"));
    const auto r = fresh.readResponse(1000);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    // Those with a paired certificate stay while any without one is left.
    const bool anyWithout = std::find(trusted.begin(), trusted.end(), false) != trusted.end();
    for (std::size_t i = 0; i < crowd.size() && anyWithout; ++i) {
        if (trusted[i]) {
            QVERIFY(crowd[i]->socket().state() == QAbstractSocket::ConnectedState);
        }
    }
}

void TestHttpServer::honestClientServedDuringHandshakeFlood_data() {
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::newRow("one address, 64 at once") << 1 << 64;
    QTest::newRow("40 addresses, 8 each") << 40 << 8;
}

// A crowd whose connections each send a ClientHello at once: the server
// starts their handshakes a few at a time for each address and a burst a
// second in all, and a client from an address of its own goes ahead of
// them: it is served while much of the crowd still waits unanswered.
void TestHttpServer::honestClientServedDuringHandshakeFlood() {
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    HttpServer::Options options = fixtureOptions();
    options.idleTimeoutMs = 60000;
    options.maxConnections = 1000;
    restart(options);
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(crowd.back()->bind(QHostAddress(QStringLiteral("127.0.4.%1").arg(10 + a))));
            crowd.back()->connectToHost(QHostAddress::LocalHost, port_);
            crowd.back()->write(clientHello_);
        }
    }
    const int total = addresses * perAddress;
    QTRY_COMPARE(http_->http().handshakesInProgress(), total);

    test::RawHttpsClient honest;
    QVERIFY(honest.connectFrom(QHostAddress(QStringLiteral("127.0.5.1")), port_, 10000));
    honest.send(request("GET", "/a/b"));
    const auto r = honest.readResponse(10000);
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    const auto answered = std::count_if(crowd.begin(), crowd.end(),
                                        [](const auto& s) { return s->bytesAvailable() > 0; });
    QVERIFY2(answered < total, qPrintable(QString::number(answered)));
    QVERIFY(http_->http().handshakesWaiting() > 0);
    // No address runs more than its share at once.
    const int running = http_->http().handshakesInProgress() - http_->http().handshakesWaiting();
    QVERIFY(running <= addresses * options.maxHandshakesPerAddress);
}

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
