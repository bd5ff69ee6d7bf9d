#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "app/core/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/net/peers/peer_pins.h"
#include "tests/support/https_test_client.h"
#include "tests/support/gate.h"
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
    void invalidUtf8BodyIs500();
    void throwingHandlerGives500AndServerServesOn();
    void lateReplyToClientThatHasGone();
    void closingWhileHandlerWorks();
    void idleTimeoutSparesWorkingHandler();
    void pipelinedRequestsAnsweredInOrder();
    void unreadBodyKeepsOrClosesConnection();
    void clientCertificateReachesHandler();
    void malformedRequestIs400();
    void jsonResponseShapes();

private:
    Router makeRouter();

    StoredSecurityContext server_;
    StoredSecurityContext client_;
    std::unique_ptr<HttpServer> http_;
    Gate gate_;
    int slowFinished_ = 0;
    quint16 port_ = 0;
};

void TestHttpServer::initTestCase() {
    server_ = createSecurityIdentity();
    client_ = createSecurityIdentity();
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
    router.get(QStringLiteral("/whoami"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        const QString fp = r.peerCertificate.isNull() ? QStringLiteral("none")
                                                      : fingerprintOfCertificate(r.peerCertificate);
        co_return textResponse(200, fp + QLatin1Char(' ') + remoteAddressOf(r));
    });
    return router;
}

void TestHttpServer::init() {
    HttpServer::Options options;
    options.idleTimeoutMs = 400;
    options.lingerMs = 300;
    http_ = std::make_unique<HttpServer>(makeRouter(), server_, options);
    http_->listen(QHostAddress::LocalHost, 0);
    port_ = http_->port();
    slowFinished_ = 0;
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

void TestHttpServer::invalidUtf8BodyIs500() {
    test::LogCapture log;
    test::RawHttpsClient c;
    QVERIFY(c.connectTo(port_));
    c.send(request("POST", "/body", {}, QByteArray("{\"a\":\"\xC3\x28\"}")));
    const auto r = c.readResponse();
    QVERIFY(r);
    QCOMPARE(r->status, 500);
    QCOMPARE(r->body, QByteArray("Internal Server Error"));
    QVERIFY(log.contains(QStringLiteral("Request handler failed: POST /body")));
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
    QTRY_COMPARE(http_->openConnections(), 0);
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
    QTRY_COMPARE(http_->openConnections(), 1);
    QTest::qWait(50);
    http_->close();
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

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
