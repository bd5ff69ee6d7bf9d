// What a peer's reply may be: every kind of reply this device reads (the
// info and hello probes, an item page, a display state, a picture) is read
// within its byte cap and deadline; a reply beyond them is cut off and fails
// as an unreachable peer does, and only JSON replies are parsed as JSON.

#include <QTest>

#include "app/gallery/renditions/received_picture.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/http/http_reply.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/session/session_wire.h"
#include "tests/support/instance_harness.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/streaming_https_server.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using test::StreamingHttpsServer;

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

// How a reply is asked for: through the prober, or as the show's requests
// ask on the session client.
enum class Kind { info, hello, itemsPage, state, displayPicture, thumbnail };

bool isProbe(Kind kind) {
    return kind == Kind::info || kind == Kind::hello;
}

int pictureEdge(Kind kind) {
    return kind == Kind::thumbnail ? 256 : 1920;
}

bool isPicture(Kind kind) {
    return kind == Kind::displayPicture || kind == Kind::thumbnail;
}

PeerReplyLimits limitsOf(Kind kind) {
    return isPicture(kind) ? PeerReplyLimits::bytesUpTo(receivedPictureMaxBytes(pictureEdge(kind)))
                           : PeerReplyLimits{};
}

QByteArray contentTypeOf(Kind kind) {
    return isPicture(kind) ? "image/jpeg" : "application/json";
}

enum class Shape { declaredOverCap, chunkedWithoutEnd, closedWithoutEnd };

StreamingHttpsServer::Reply hostileReply(Kind kind, Shape shape) {
    StreamingHttpsServer::Reply reply;
    reply.head = "HTTP/1.1 200 OK\r\ncontent-type: " + contentTypeOf(kind) + "\r\n";
    // A JSON text that never closes: each piece holds 1,024 keys.
    if (!isPicture(kind)) {
        reply.piece = QByteArray(R"("k":0,)").repeated(1024);
    }
    switch (shape) {
        case Shape::declaredOverCap:
            reply.head += "content-length: 314572800\r\n";
            reply.bodyBytes = 314572800;
            break;
        case Shape::chunkedWithoutEnd:
            reply.head += "transfer-encoding: chunked\r\n";
            reply.chunked = true;
            break;
        case Shape::closedWithoutEnd:
            reply.head += "connection: close\r\n";
            break;
    }
    return reply;
}

// The error a request ended with, or none when it succeeded.
std::optional<PeerHttpError> failureOf(QCoro::Task<PeerResponse> task) {
    try {
        test::runTask(std::move(task), 60000);
    } catch (const PeerHttpError& e) {
        return e;
    }
    return std::nullopt;
}

QString itemId(int i) {
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

}  // namespace

class TestPeerReplies : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void hostileBodies_data();
    void hostileBodies();
    void capBoundary_data();
    void capBoundary();
    void replyDeadline_data();
    void replyDeadline();
    void onlyJsonRepliesAreParsed();
    void largestLegalRepliesFit();

  private:
    StoredSecurityContext self_, peer_;
};

void TestPeerReplies::initTestCase() {
    self_ = createSecurityIdentity();
    peer_ = createSecurityIdentity();
}

void TestPeerReplies::hostileBodies_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Shape>("shape");
    const QList<std::pair<const char*, Kind>> kinds{{"info probe", Kind::info},
                                                    {"hello probe", Kind::hello},
                                                    {"item page", Kind::itemsPage},
                                                    {"state", Kind::state},
                                                    {"display picture", Kind::displayPicture},
                                                    {"thumbnail", Kind::thumbnail}};
    const QList<std::pair<const char*, Shape>> shapes{
        {"300 MB declared", Shape::declaredOverCap},
        {"chunked without end", Shape::chunkedWithoutEnd},
        {"without length or end", Shape::closedWithoutEnd}};
    for (const auto& [kindName, kind] : kinds) {
        for (const auto& [shapeName, shape] : shapes) {
            QTest::addRow("%s, %s", kindName, shapeName) << kind << shape;
        }
    }
}

// The reply is cut off near its cap: the client closes the connection, far
// less than the body was sent, and the request fails as an unreachable
// peer's does (the probes answer none).
void TestPeerReplies::hostileBodies() {
    QFETCH(Kind, kind);
    QFETCH(Shape, shape);
    StreamingHttpsServer server(peer_, hostileReply(kind, shape));
    test::Instance self(self_);
    const qint64 cap = limitsOf(kind).maxBytes;
    if (isProbe(kind)) {
        PeerProbeClient& prober = self.container.read(peerProbeClientProvider);
        const std::optional<Device> device =
            kind == Kind::info
                ? test::runTask(prober.fetchPeerInfo(false, kLocal, server.port(), std::nullopt),
                                60000)
                : test::runTask(prober.sendHello(std::nullopt, kLocal, server.port()), 60000);
        QVERIFY(!device);
    } else {
        PeerHttpClients& clients = self.container.read(peerHttpClientsProvider);
        PeerRequest request = PeerRequest::get(server.url(QStringLiteral("/reply")));
        request.reply = limitsOf(kind);
        const auto failure = failureOf(clients.session().send(std::move(request)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
        QVERIFY(failure->isUnreachable());
        QVERIFY2(QString::fromUtf8(failure->what()).contains(QStringLiteral("larger")),
                 failure->what());
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 1, 10000);
    // What the sockets between them held at most, beyond the cap. The hello
    // is a POST, and while its body is still being handed to Qt's network
    // thread (through this one), Qt reads the reply without the read-buffer
    // limit: with this thread starved that ran to some 150 MB. The bound
    // stays below the 300 MB row's length, so that row still shows the
    // cut-off; the endless rows show it by the close above.
    const qint64 inTransit = (kind == Kind::hello ? 200 : 32) * qint64(1024 * 1024);
    QVERIFY2(server.bodyBytesSent() < cap + inTransit,
             qPrintable(QString::number(server.bodyBytesSent())));
}

void TestPeerReplies::capBoundary_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("extra");  // bytes beyond the cap
    QTest::addColumn<bool>("declared");
    for (const auto& [name, kind] :
         QList<std::pair<const char*, Kind>>{{"JSON reply", Kind::state},
                                             {"display picture", Kind::displayPicture},
                                             {"thumbnail", Kind::thumbnail}}) {
        QTest::addRow("%s at the cap, declared", name) << kind << qint64(0) << true;
        QTest::addRow("%s at the cap, chunked", name) << kind << qint64(0) << false;
        QTest::addRow("%s one byte over, declared", name) << kind << qint64(1) << true;
        QTest::addRow("%s one byte over, chunked", name) << kind << qint64(1) << false;
    }
}

// A reply of exactly the cap arrives whole; one byte more fails, whether
// its length was announced or not.
void TestPeerReplies::capBoundary() {
    QFETCH(Kind, kind);
    QFETCH(qint64, extra);
    QFETCH(bool, declared);
    const PeerReplyLimits limits = limitsOf(kind);
    const qint64 size = limits.maxBytes + extra;
    StreamingHttpsServer::Reply reply;
    // Plain text: the size alone decides, no JSON is read.
    reply.head = "HTTP/1.1 200 OK\r\ncontent-type: text/plain\r\n";
    reply.head += declared ? "content-length: " + QByteArray::number(size) + "\r\n"
                           : QByteArray("transfer-encoding: chunked\r\n");
    reply.chunked = !declared;
    reply.bodyBytes = size;
    StreamingHttpsServer server(peer_, reply);
    PeerHttpClient client(peer_timeouts::session, self_, std::make_shared<PeerCertificatePins>());
    PeerRequest request = PeerRequest::get(server.url(QStringLiteral("/reply")));
    request.reply = limits;
    if (extra == 0) {
        const PeerResponse response = test::runTask(client.send(std::move(request)), 60000);
        QCOMPARE(response.body.size(), size);
        QCOMPARE(response.body, QByteArray(16384, 'x').repeated(int(size / 16384) + 1).left(size));
    } else {
        const auto failure = failureOf(client.send(std::move(request)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
    }
}

void TestPeerReplies::replyDeadline_data() {
    QTest::addColumn<std::optional<int>>("clientDeadlineMs");
    QTest::addColumn<std::optional<int>>("requestDeadlineMs");
    QTest::addColumn<std::optional<qint64>>("bodyBytes");
    QTest::addColumn<bool>("fails");
    // 16 bytes every 100 ms: never a pause as long as the receive time-out.
    QTest::newRow("a trickle without end, the client's deadline")
        << std::optional<int>(1500) << std::optional<int>() << std::optional<qint64>() << true;
    QTest::newRow("a trickle without end, the request's deadline")
        << std::optional<int>() << std::optional<int>(800) << std::optional<qint64>() << true;
    QTest::newRow("the request's deadline before the client's")
        << std::optional<int>(600000) << std::optional<int>(800) << std::optional<qint64>() << true;
    QTest::newRow("a short trickle that ends in time")
        << std::optional<int>(20000) << std::optional<int>() << std::optional<qint64>(64) << false;
}

void TestPeerReplies::replyDeadline() {
    QFETCH(std::optional<int>, clientDeadlineMs);
    QFETCH(std::optional<int>, requestDeadlineMs);
    QFETCH(std::optional<qint64>, bodyBytes);
    QFETCH(bool, fails);
    StreamingHttpsServer::Reply reply;
    reply.head = "HTTP/1.1 200 OK\r\ncontent-type: text/plain\r\n";
    reply.head += bodyBytes ? "content-length: " + QByteArray::number(*bodyBytes) + "\r\n"
                            : QByteArray("connection: close\r\n");
    reply.piece = QByteArray(16, ' ');
    reply.bodyBytes = bodyBytes;
    reply.intervalMs = 100;
    StreamingHttpsServer server(peer_, reply);
    PeerClientOptions options{2000, 2000, 1000, 15000, clientDeadlineMs};
    PeerHttpClient client(options, self_, std::make_shared<PeerCertificatePins>());
    PeerRequest request = PeerRequest::get(server.url(QStringLiteral("/state")));
    request.reply.deadlineMs = requestDeadlineMs;
    if (fails) {
        const auto failure = failureOf(client.send(std::move(request)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);
        QVERIFY(failure->isUnreachable());
        QVERIFY2(QString::fromUtf8(failure->what()).contains(QStringLiteral("did not end")),
                 failure->what());
        QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 1, 10000);
    } else {
        const PeerResponse response = test::runTask(client.send(std::move(request)), 60000);
        QCOMPARE(response.body, QByteArray(64, ' '));
    }
}

// A picture that calls itself JSON is kept as bytes and not parsed; the
// same reply asked for as JSON is refused by its size before any parse.
void TestPeerReplies::onlyJsonRepliesAreParsed() {
    QByteArray manyKeys = "{";
    for (int i = 0; i < 100000; ++i) {
        manyKeys += "\"k" + QByteArray::number(i) + "\":0,";
    }
    manyKeys += "\"end\":0}";
    Router router;
    router.get(QStringLiteral("/labelled"),
               [manyKeys](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                   HttpResponse r;
                   r.headers.set("content-type", "application/json");
                   r.body = manyKeys;
                   co_return r;
               });
    test::LoopbackHttpsServer server(std::move(router), peer_);
    PeerHttpClient client(peer_timeouts::session, self_, std::make_shared<PeerCertificatePins>());

    PeerRequest picture = PeerRequest::get(server.url(QStringLiteral("/labelled")));
    picture.reply = PeerReplyLimits::bytesUpTo(receivedPictureMaxBytes(1920));
    const PeerResponse bytes = test::runTask(client.send(std::move(picture)));
    QCOMPARE(bytes.body, manyKeys);
    QVERIFY(!bytes.json);

    const auto failure = failureOf(client.get(server.url(QStringLiteral("/labelled"))));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), PeerHttpErrorKind::connectionError);

    // Within the size, a JSON text with more keys than any legal reply is
    // not parsed either.
    QCOMPARE(peerReplyJson("application/json", manyKeys.first(60000) + "0}", PeerReplyLimits{}),
             std::nullopt);
}

// The largest replies a conforming peer sends pass the caps: a display
// state of a shuffled show of 10,000 items and a page of 500 items.
void TestPeerReplies::largestLegalRepliesFit() {
    constexpr int kItems = kMaxSessionItemCount;
    GalleryDisplayState state;
    state.shuffle = true;
    for (int i = kItems - 1; i >= 0; --i) {
        state.shuffleOrder.append(i);
    }
    state.currentIndex = kItems - 1;
    const Json stateReply = receiverStateToJson(state, true, true);
    QList<GallerySessionItem> items;
    for (int i = 0; i < 500; ++i) {
        items.append(GallerySessionItem{itemId(i)});
    }
    const Json page = itemPageToJson(items, 9500);

    Router router;
    router.get(QStringLiteral("/state"),
               [stateReply](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                   co_return jsonResponse(200, stateReply);
               });
    router.get(QStringLiteral("/items"), [page](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(200, page);
    });
    test::LoopbackHttpsServer server(std::move(router), peer_);
    PeerHttpClient client(peer_timeouts::session, self_, std::make_shared<PeerCertificatePins>());

    const PeerResponse stateResponse =
        test::runTask(client.get(server.url(QStringLiteral("/state"))));
    QVERIFY(stateResponse.json);
    QCOMPARE(readReceiverState(*stateResponse.json, kItems).state.shuffleOrder, state.shuffleOrder);
    const PeerResponse pageResponse =
        test::runTask(client.get(server.url(QStringLiteral("/items"))));
    QVERIFY(pageResponse.json);
    QCOMPARE(itemsOfPage(*pageResponse.json), items);
}

QTEST_GUILESS_MAIN(TestPeerReplies)
#include "tst_peer_replies.moc"
