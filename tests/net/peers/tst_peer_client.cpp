#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <chrono>

#include "app/base/signal_wait.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/peer_http_clients.h"
#include "tests/support/gate.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace std::chrono_literals;

namespace {

using vf::test::Gate;

// The error a request ended with, or none when it succeeded.
std::optional<PeerHttpError> failureOf(QCoro::Task<PeerResponse> task) {
    try {
        test::runTask(std::move(task), 20000);
    } catch (const PeerHttpError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

class TestPeerClient : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void successAndBadStatus();
    void presentsClientCertificate();
    void aReplyHoldsNoMoreThanItsBody();
    void pinnedAddressWithOtherCertificateFailsBeforeBody();
    void pooledConnectionDroppedOnNewExpectation();
    void connectTimeout();
    void receiveTimeout();
    void cancellation();
    void cancelledAfterItFailedByItself();
    void refusedConnectionIsUnreachable();
    void clientDestroyedDuringRequest();
    void sharedClientsHaveTheirTimeouts();
    void requestLeavesBeforeTheEventLoopTurns_data();
    void requestLeavesBeforeTheEventLoopTurns();

  private:
    QUrl url(const QString& path) const { return server_->url(path); }

    StoredSecurityContext serverIdentity_;
    StoredSecurityContext clientIdentity_;
    std::unique_ptr<test::LoopbackHttpsServer> server_;
    std::shared_ptr<PeerCertificatePins> pins_;
    Gate gate_;
    int posts_ = 0;
    quint16 port_ = 0;
};

void TestPeerClient::initTestCase() {
    serverIdentity_ = createSecurityIdentity();
    clientIdentity_ = createSecurityIdentity();
}

void TestPeerClient::init() {
    posts_ = 0;
    Router router;
    router.get(QStringLiteral("/ok"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    router.get(QStringLiteral("/self"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    });
    router.post(QStringLiteral("/data"), [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        ++posts_;
        const auto body = co_await readRequestBody(r);
        co_return textResponse(200, body.value_or(QStringLiteral("<too large>")));
    });
    router.get(QStringLiteral("/whoami"), [](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
        co_return textResponse(200, r.peerCertificate.isNull()
                                        ? QStringLiteral("none")
                                        : fingerprintOfCertificate(r.peerCertificate));
    });
    router.get(QStringLiteral("/slow"), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_await QCoro::sleepFor(1500ms);
        co_return jsonResponse(200, QStringLiteral("late"));
    });
    router.get(QStringLiteral("/held"), [this](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_await waitForSignal(&gate_, &Gate::opened, 5000ms);
        co_return jsonResponse(200, QStringLiteral("released"));
    });
    server_ = std::make_unique<test::LoopbackHttpsServer>(std::move(router), serverIdentity_);
    port_ = server_->port();
    pins_ = std::make_shared<PeerCertificatePins>();
}

void TestPeerClient::cleanup() {
    server_.reset();
    pins_.reset();
}

void TestPeerClient::successAndBadStatus() {
    PeerHttpClient client(peer_timeouts::discovery, clientIdentity_, pins_);
    const PeerResponse ok = test::runTask(client.get(url(QStringLiteral("/ok"))));
    QCOMPARE(ok.status, 200);
    QVERIFY(ok.json);
    QCOMPARE(ok.json->value("message", ""), std::string("OK"));

    const auto failure = failureOf(client.get(url(QStringLiteral("/self"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::badStatus);
    QCOMPARE(failure->status(), std::optional<int>(412));
    QVERIFY(failure->response() && failure->response()->json);
    QCOMPARE(failure->response()->json->value("message", ""), std::string("Self-discovered"));

    const auto missing = failureOf(client.get(url(QStringLiteral("/missing"))));
    QVERIFY(missing);
    QCOMPARE(missing->status(), std::optional<int>(404));
    QCOMPARE(missing->response()->body, QByteArray("Route not found"));

    // With no expectation the server's certificate was taken, and the
    // reply names it.
    QCOMPARE(ok.peerFingerprint, serverIdentity_.certificateHash);
}

void TestPeerClient::presentsClientCertificate() {
    PeerHttpClient client(peer_timeouts::discovery, clientIdentity_, pins_);
    const PeerResponse r = test::runTask(client.get(url(QStringLiteral("/whoami"))));
    QCOMPARE(QString::fromUtf8(r.body), clientIdentity_.certificateHash);
}

// A picture's download may take up to its edge's limit (tens of MiB); the
// body kept, in the memory caches too, is what came.
void TestPeerClient::aReplyHoldsNoMoreThanItsBody() {
    PeerHttpClient client(peer_timeouts::discovery, clientIdentity_, pins_);
    PeerRequest request;
    request.method = "GET";
    request.url = url(QStringLiteral("/whoami"));
    request.reply = PeerReplyLimits::bytesUpTo(64 << 20);
    const PeerResponse r = test::runTask(client.send(std::move(request)));
    QCOMPARE(QString::fromUtf8(r.body), clientIdentity_.certificateHash);
    QVERIFY2(r.body.capacity() < 64 * 1024, qPrintable(QString::number(r.body.capacity())));
}

void TestPeerClient::pinnedAddressWithOtherCertificateFailsBeforeBody() {
    // A refused handshake fails the reply once: Qt warns when it is failed
    // twice. Whether the second failure reaches the reply depends on timing
    // between Qt's network thread and this one: several handshakes show it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    test::LogCapture log;
    PeerHttpClient client(peer_timeouts::pairing, clientIdentity_, pins_);
    pins_->expectPeerFingerprint(clientIdentity_.certificateHash, QStringLiteral("127.0.0.1"),
                                 port_);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto failure =
            failureOf(client.postJson(url(QStringLiteral("/data")), Json{{"secret", "token"}}));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
        QCOMPARE(QString::fromUtf8(failure->what()),
                 QStringLiteral("The server's certificate is not the one expected"));
        QVERIFY(failure->isUnreachable());
    }
    QTest::qWait(100);
    QCOMPARE(posts_, 0);
    QVERIFY(!log.contains(QStringLiteral("POST /data")));

    // Expecting the server's real fingerprint (in upper case) lets it through.
    pins_->expectPeerFingerprint(serverIdentity_.certificateHash.toUpper(),
                                 QStringLiteral("127.0.0.1"), port_);
    const PeerResponse ok =
        test::runTask(client.postJson(url(QStringLiteral("/data")), Json{{"a", 1}}));
    QCOMPARE(ok.body, QByteArray(R"({"a":1})"));
    QCOMPARE(posts_, 1);
}

void TestPeerClient::pooledConnectionDroppedOnNewExpectation() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    PeerHttpClient client(peer_timeouts::session, clientIdentity_, pins_);
    // Trust on first use: the connection made now stays in the pool.
    QCOMPARE(test::runTask(client.postJson(url(QStringLiteral("/data")), Json{{"n", 1}})).status,
             200);
    QCOMPARE(posts_, 1);
    QCOMPARE(server_->http().openConnections(), 1);

    // Now another certificate is expected at that address: the pooled
    // connection, made with the server's certificate, must not carry the
    // next request.
    pins_->expectPeerFingerprint(clientIdentity_.certificateHash, QStringLiteral("127.0.0.1"),
                                 port_);
    const auto failure = failureOf(client.postJson(url(QStringLiteral("/data")), Json{{"n", 2}}));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
    QTest::qWait(100);
    QCOMPARE(posts_, 1);
}

void TestPeerClient::connectTimeout() {
    // Accepts TCP connections and never answers the TLS handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    PeerClientOptions options{300, 300, 5000, 15000};
    PeerHttpClient client(options, clientIdentity_, pins_);
    QElapsedTimer timer;
    timer.start();
    const auto failure =
        failureOf(client.get(QUrl(QStringLiteral("https://127.0.0.1:") +
                                  QString::number(silent.serverPort()) + QStringLiteral("/x"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionTimeout);
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void TestPeerClient::receiveTimeout() {
    PeerClientOptions options{2000, 2000, 300, 15000};
    PeerHttpClient client(options, clientIdentity_, pins_);
    const auto failure = failureOf(client.get(url(QStringLiteral("/slow"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::receiveTimeout);
    // A client without a receive time-out waits for the late answer.
    PeerHttpClient patient(PeerClientOptions{2000, 2000, std::nullopt, 15000}, clientIdentity_,
                           pins_);
    QCOMPARE(test::runTask(patient.get(url(QStringLiteral("/slow")))).status, 200);
}

void TestPeerClient::cancellation() {
    PeerHttpClient client(peer_timeouts::session, clientIdentity_, pins_);
    auto token = std::make_shared<CancelToken>();
    QTimer::singleShot(200, token.get(), &CancelToken::cancel);
    const auto failure = failureOf(client.get(url(QStringLiteral("/held")), token));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::cancelled);
    // An already cancelled token sends nothing.
    QCOMPARE(failureOf(client.get(url(QStringLiteral("/ok")), token))->kind(),
             PeerHttpErrorKind::cancelled);
    gate_.open();
}

void TestPeerClient::cancelledAfterItFailedByItself() {
    // A show that ends while its poll of a display that went has failed
    // (the refusal came, the reply's finish is still queued) cancels it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QUrl target(QStringLiteral("https://127.0.0.1:") + QString::number(closedPort) +
                      QStringLiteral("/state"));
    PeerHttpClient client(peer_timeouts::session, clientIdentity_, pins_);
    auto token = std::make_shared<CancelToken>();
    QCoro::Task<PeerResponse> request = client.get(target, token);
    int watched = 0;
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>()) {
        if (reply->url() == target) {
            ++watched;
            connect(reply, &QNetworkReply::errorOccurred, token.get(), &CancelToken::cancel);
        }
    }
    QCOMPARE(watched, 1);
    const auto failure = failureOf(std::move(request));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::cancelled);
    QVERIFY(token->isCancelled());
}

void TestPeerClient::refusedConnectionIsUnreachable() {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    PeerHttpClient client(peer_timeouts::discovery, clientIdentity_, pins_);
    const auto failure = failureOf(client.get(QUrl(
        QStringLiteral("https://127.0.0.1:") + QString::number(closedPort) + QStringLiteral("/"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
    QVERIFY(failure->isUnreachable());
}

void TestPeerClient::clientDestroyedDuringRequest() {
    auto client = std::make_unique<PeerHttpClient>(peer_timeouts::session, clientIdentity_, pins_);
    QTimer::singleShot(200, [&client] { client.reset(); });
    const auto failure = failureOf(client->get(url(QStringLiteral("/held"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::cancelled);
    gate_.open();
}

void TestPeerClient::sharedClientsHaveTheirTimeouts() {
    PeerHttpClients clients(clientIdentity_, pins_);
    QCOMPARE(clients.discovery().options().receiveTimeoutMs, std::optional<int>(2000));
    QCOMPARE(clients.pairing().options().receiveTimeoutMs, std::optional<int>(360000));
    QCOMPARE(clients.pairing().options().sendTimeoutMs, std::optional<int>(30000));
    QCOMPARE(clients.session().options().idleTimeoutMs, 30000);
    const auto handOff = createPeerHttpClient(100, clientIdentity_, pins_);
    QCOMPARE(handOff->options().sendTimeoutMs, std::optional<int>(100));
    QVERIFY(!handOff->options().receiveTimeoutMs);
    QCOMPARE(handOff->options().idleTimeoutMs, 15000);
    // The shared clients pin through the same store.
    QCOMPARE(test::runTask(clients.discovery().get(url(QStringLiteral("/ok")))).status, 200);
    clients.pins().expectPeerFingerprint(clientIdentity_.certificateHash,
                                         QStringLiteral("127.0.0.1"), port_);
    QVERIFY(failureOf(clients.discovery().get(url(QStringLiteral("/ok")))));
}

void TestPeerClient::requestLeavesBeforeTheEventLoopTurns_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST with a body") << QByteArray("POST");
}

// A request is on its way as soon as it was asked for, not once this
// thread's event loop turns again (after a frame drawn, say): a listener
// on a thread of its own sees the connection while this thread waits.
void TestPeerClient::requestLeavesBeforeTheEventLoopTurns() {
    QFETCH(QByteArray, method);
    QSemaphore listening;
    QSemaphore connected;
    QSemaphore done;
    quint16 port = 0;
    std::unique_ptr<QThread> listener(QThread::create([&] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        listening.release();
        if (server.waitForNewConnection(10000)) {
            connected.release();
        }
        // The connection is held until the test has looked.
        done.tryAcquire(1, 10000);
    }));
    listener->start();
    listening.acquire();
    QVERIFY(port != 0);

    PeerHttpClient client(peer_timeouts::discovery, clientIdentity_, pins_);
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/data").arg(port));
    PeerRequest request =
        method == "POST" ? PeerRequest::postJson(url, Json::object()) : PeerRequest::get(url);
    QCoro::Task<PeerResponse> sending = client.send(std::move(request));
    // No turn of this thread's event loop until the listener saw it.
    const bool arrived = connected.tryAcquire(1, 5000);
    done.release();
    listener->wait();
    QVERIFY(arrived);
    // The listener left without a word: the request fails.
    QVERIFY(failureOf(std::move(sending)));
}

QTEST_GUILESS_MAIN(TestPeerClient)
#include "tst_peer_client.moc"
