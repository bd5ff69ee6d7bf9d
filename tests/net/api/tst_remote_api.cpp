#include <QTest>

#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/api/remote_api_routes.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/http/http_reply.h"
#include "app/net/pairing/pairing.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/persistence_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/https_test_client.h"
#include "tests/support/instance_harness.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using test::Instance;
using test::ScriptedScreens;

namespace {

// A peer whose pair route answers 200 with `body` as JSON; its info route
// only answers the server's own readiness check.
class BrokenPairReply : public RouteSet {
  public:
    explicit BrokenPairReply(QByteArray body) : body_(std::move(body)) {}
    void registerRoutes(Router& router, const RouteSetup&) override {
        router.get(apiRoutePath(ApiRoute::info),
                   [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                       co_return jsonResponse(412, QStringLiteral("Self-discovered"));
                   });
        const QByteArray body = body_;
        router.post(apiRoutePath(ApiRoute::pair),
                    [body](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                        HttpResponse response;
                        response.headers.add("content-type", "application/json");
                        response.body = body;
                        co_return response;
                    });
    }

  private:
    QByteArray body_;
};

QUrl routeUrl(ApiRoute route, int port) {
    return QUrl(apiRouteUrl(route, QStringLiteral("127.0.0.1"), port));
}

Json helloBody(Instance& sender) {
    return sender.container.read(peerProbeClientProvider).ownRegisterDto().toJson();
}

Json pairBody(Instance& sender,
              const QString& pairId = QStringLiteral("0123456789abcdef0123456789abcdef")) {
    PairDto dto;
    dto.info = sender.container.read(peerProbeClientProvider).ownRegisterDto();
    dto.pairId = pairId;
    return dto.toJson();
}

Device deviceOf(Instance& peer, int port) {
    Device d = deviceFromRegisterDto(peer.container.read(peerProbeClientProvider).ownRegisterDto(),
                                     QStringLiteral("127.0.0.1"), port);
    return d;
}

// `body` as JSON text of exactly `size` bytes, filled up by a field the
// routes do not read.
QByteArray paddedBody(Json body, qsizetype size) {
    body["pad"] = "";
    const qsizetype base = jsonBytes(body).size();
    body["pad"] = std::string(static_cast<std::size_t>(size - base), 'x');
    return jsonBytes(body);
}

// A POST of `body` as the writes of a client: with a Content-Length in
// pieces of `pieceSize` bytes, or chunked in chunks of that size, each chunk
// one write.
QList<QByteArray> postPieces(const QString& path, const QByteArray& body, bool chunked,
                             qsizetype pieceSize) {
    const QByteArray head = "POST " + path.toUtf8() +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    QList<QByteArray> pieces;
    if (!chunked) {
        const QByteArray request =
            head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        for (qsizetype at = 0; at < request.size(); at += pieceSize) {
            pieces << request.mid(at, pieceSize);
        }
        return pieces;
    }
    pieces << head + "Transfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const QByteArray chunk = body.mid(at, pieceSize);
        pieces << QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    pieces << QByteArrayLiteral("0\r\n\r\n");
    return pieces;
}

// Two devices of a test that share the loopback address: a request of one
// that ended without approval does not hold back the other.
void withoutCooldown(Instance& answering) {
    answering.container.read(pairRouteTimingProvider).cooldown = std::chrono::milliseconds(0);
}

// A pairing request of `sender` from the local address `from`, sent whole;
// the client is kept in `client` (for a caller that goes away).
void sendPairRequest(test::RawHttpsClient& client, Instance& sender, const QString& from,
                     int port) {
    QVERIFY(client.connectFrom(QHostAddress(from), static_cast<quint16>(port)));
    client.send(
        postPieces(apiRoutePath(ApiRoute::pair), jsonBytes(pairBody(sender)), false, 1 << 30)
            .first());
}

std::optional<test::RawResponse> askToPair(Instance& sender, const QString& from, int port) {
    test::RawHttpsClient client(&sender.identity());
    sendPairRequest(client, sender, from, port);
    return client.readResponse(10000);
}

bool networkLogHas(Instance& app, const QString& fragment) {
    for (const LogEntry& e : app.container.read(networkLogProvider).state()) {
        if (e.log.contains(fragment)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestRemoteApi : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void helloTable_data();
    void helloTable();
    void helloFromNewAddressUpdatesPairedDevice();
    void bodyInPieces_data();
    void bodyInPieces();
    void pairRefusesForeignIdentity_data();
    void pairRefusesForeignIdentity();
    void pairingStoresBothSides();
    void pairingOutcomes_data();
    void pairingOutcomes();
    void pairingOutcomesLogged_data();
    void pairingOutcomesLogged();
    void secondPairingWaitsForTheFirst();
    void unansweredPairingTimesOut();
    void waitAfterRestartLeavesNewerPairing();
    void requesterGoneFreesThePairing_data();
    void requesterGoneFreesThePairing();
    void pairingHogCoolsDown_data();
    void pairingHogCoolsDown();
    void refusedPairingsLoggedOncePerAddress();
    void showRoute_data();
    void showRoute();
    void announcingProbeRegistersBothSides();
    void forgedTextsLogOneHarmlessLine_data();
    void forgedTextsLogOneHarmlessLine();

  private:
    StoredSecurityContext a_, b_, c_;
};

void TestRemoteApi::initTestCase() {
    a_ = createSecurityIdentity();
    b_ = createSecurityIdentity();
    c_ = createSecurityIdentity();
}

void TestRemoteApi::helloTable_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("certificate");  // own, none, foreign, receiver
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("own");
    QTest::newRow("not an object") << "array" << ok << 400 << "Request body malformed";
    QTest::newRow("no version") << "noVersion" << ok << 400 << "Request body malformed";
    QTest::newRow("too large") << "huge" << ok << 413 << "Request body too large";
    QTest::newRow("no client certificate") << ""
                                           << "none" << 401 << "Device identity mismatch";
    QTest::newRow("another device's certificate") << ""
                                                  << "foreign" << 401 << "Device identity mismatch";
    QTest::newRow("self") << "self"
                          << "receiver" << 412 << "Self-discovered";
    QTest::newRow("lower-case version") << "k10" << ok << 405 << "Incompatible application";
    QTest::newRow("port 0") << "port0" << ok << 400 << "Sender port is invalid";
    QTest::newRow("no port") << "noPort" << ok << 400 << "Sender port is invalid";
    QTest::newRow("alias an array") << "aliasArray" << ok << 400 << "Request body malformed";
    QTest::newRow("model an object") << "modelObject" << ok << 400 << "Request body malformed";
    QTest::newRow("nested 65 deep") << "deep65" << ok << 400 << "Request body malformed";
    QTest::newRow("nested 64 deep") << "deep64" << ok << 200 << "";
    QTest::newRow("accepted") << "" << ok << 200 << "";
}

void TestRemoteApi::helloTable() {
    QFETCH(QString, change);
    QFETCH(QString, certificate);
    QFETCH(int, status);
    QFETCH(QString, message);
    Instance receiver(a_);
    Instance sender(b_);
    Instance foreign(c_);
    const int port = receiver.start(QStringLiteral("Den"));
    Instance& presenter = certificate == QLatin1String("receiver")  ? receiver
                          : certificate == QLatin1String("foreign") ? foreign
                                                                    : sender;
    auto client = presenter.client(certificate != QLatin1String("none"));
    Json body = change == QLatin1String("self") ? helloBody(receiver) : helloBody(sender);
    if (change == QLatin1String("noVersion"))
        body.erase("version");
    if (change == QLatin1String("k10"))
        body["version"] = "k10";
    if (change == QLatin1String("port0"))
        body["port"] = 0;
    if (change == QLatin1String("noPort"))
        body.erase("port");
    if (change == QLatin1String("array"))
        body = Json::array({1});
    if (change == QLatin1String("huge"))
        body["alias"] = std::string(70000, 'x');
    if (change == QLatin1String("aliasArray"))
        body["alias"] = Json::array({std::string(60000, 'x')});
    if (change == QLatin1String("modelObject"))
        body["deviceModel"] = Json::object({{"model", "x"}});
    if (change.startsWith(QLatin1String("deep"))) {
        // The body object and the arrays under an unknown key.
        Json deep = Json::array();
        for (int level = 2; level < change.mid(4).toInt(); ++level) {
            deep = Json::array({deep});
        }
        body["deep"] = deep;
    }

    const test::Reply reply =
        test::fetchReply(client->postJson(routeUrl(ApiRoute::hello, port), body));
    QCOMPARE(reply.status, status);
    NearbyDevicesNotifier& registry = receiver.container.read(nearbyDevicesProvider);
    if (status == 200) {
        QCOMPARE(QString::fromStdString((*reply.json)["fingerprint"].get<std::string>()),
                 a_.certificateHash);
        QCOMPARE(registry.state().devices.size(), 1);
        QCOMPARE(registry.state().devices.values().first().fingerprint, b_.certificateHash);
        QVERIFY(networkLogHas(receiver, QStringLiteral("[TCP] Discovered ")));
    } else {
        QCOMPARE(reply.message(), message);
        QVERIFY(registry.state().devices.isEmpty());
    }
}

void TestRemoteApi::helloFromNewAddressUpdatesPairedDevice() {
    Instance receiver(a_);
    Instance sender(b_);
    const int port = receiver.start(QStringLiteral("Den"));
    const int senderPort = sender.start(QStringLiteral("Attic"));
    FavoriteDevice known;
    known.id = QStringLiteral("00000000000000000000000000000001");
    known.fingerprint = b_.certificateHash;
    known.ip = QStringLiteral("10.9.9.9");
    known.port = 4000;
    known.alias = QStringLiteral("Old name");
    known.pairId = QStringLiteral("p");
    known.editedAlias = QStringLiteral("Kitchen");
    FavoriteDevicesNotifier& paired = receiver.container.read(favoriteDevicesProvider);
    test::runTask(paired.addFavoriteDevice(known));

    const test::Reply reply = test::fetchReply(
        sender.client()->postJson(routeUrl(ApiRoute::hello, port), helloBody(sender)));
    QCOMPARE(reply.status, 200);
    // Stored before the reply.
    const FavoriteDevice now = *paired.findByFingerprint(b_.certificateHash);
    QCOMPARE(now.ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(now.port, senderPort);
    QCOMPARE(now.alias, QStringLiteral("Attic"));
    QCOMPARE(now.editedAlias, std::optional<QString>(QStringLiteral("Kitchen")));
}

void TestRemoteApi::bodyInPieces_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("piece");  // the size of each write, or of each chunk
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("status");
    const QList<QPair<QString, int>> routes = {{QStringLiteral("hello"), 200},
                                               {QStringLiteral("pair"), 403},
                                               {QStringLiteral("notify"), 401}};
    for (const auto& [route, status] : routes) {
        for (const int size : {40000, 60000, 65536}) {
            for (const int piece : {1, 1024, 16384}) {
                for (const bool chunked : {false, true}) {
                    const QByteArray name = route.toUtf8() + ' ' + QByteArray::number(size) +
                                            " bytes in " + QByteArray::number(piece) +
                                            "-byte pieces" + (chunked ? " chunked" : "");
                    QTest::newRow(name.constData()) << route << size << piece << chunked << status;
                }
            }
        }
        QTest::newRow((route.toUtf8() + " 65536 bytes in one write").constData())
            << route << 65536 << (1 << 30) << false << status;
        QTest::newRow((route.toUtf8() + " 10 MB chunked").constData())
            << route << 10 * 1024 * 1024 << 16384 << true << 413;
    }
}

void TestRemoteApi::bodyInPieces() {
    QFETCH(QString, route);
    QFETCH(int, size);
    QFETCH(int, piece);
    QFETCH(bool, chunked);
    QFETCH(int, status);
    Instance receiver(a_);
    Instance sender(b_);
    receiver.screens->answer = ScriptedScreens::Answer::Decline;
    const int port = receiver.start(QStringLiteral("Den"));
    Json body;
    QString path;
    if (route == QLatin1String("hello")) {
        body = helloBody(sender);
        path = apiRoutePath(ApiRoute::hello);
    } else if (route == QLatin1String("pair")) {
        body = pairBody(sender);
        path = apiRoutePath(ApiRoute::pair);
    } else {
        body = Json{{"pairId", "0123456789abcdef0123456789abcdef"}, {"code", 1}};
        path = kNotifyRoutePath;
    }
    test::RawHttpsClient client(&sender.identity());
    QVERIFY(client.connectTo(static_cast<quint16>(port)));
    client.sendInPieces(postPieces(path, paddedBody(body, size), chunked, piece));
    const std::optional<test::RawResponse> response = client.readResponse(10000);
    QVERIFY(response);
    QCOMPARE(response->status, status);
    // The server still serves.
    const test::Reply info = test::fetchReply(
        sender.client()->postJson(routeUrl(ApiRoute::hello, port), helloBody(sender)));
    QCOMPARE(info.status, 200);
}

void TestRemoteApi::pairRefusesForeignIdentity_data() {
    QTest::addColumn<bool>("withCertificate");
    QTest::newRow("no certificate") << false;
    QTest::newRow("another device's certificate") << true;
}

void TestRemoteApi::pairRefusesForeignIdentity() {
    QFETCH(bool, withCertificate);
    Instance receiver(a_);
    Instance claimed(b_);
    Instance presenter(c_);
    const int port = receiver.start(QStringLiteral("Den"));
    const test::Reply reply =
        test::fetchReply(presenter.client(withCertificate)
                             ->postJson(routeUrl(ApiRoute::pair, port), pairBody(claimed)));
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.message(), QStringLiteral("Device identity mismatch"));
    QVERIFY(receiver.screens->requests.isEmpty());
    QVERIFY(!receiver.server().state()->pairFingerprint);
}

void TestRemoteApi::pairingStoresBothSides() {
    Instance answering(a_);
    Instance asking(b_);
    const int port = answering.start(QStringLiteral("Den"));
    asking.start(QStringLiteral("Attic"));
    test::runTask(asking.container.read(pairingProvider).requestPairing(deviceOf(answering, port)));

    const auto aSide =
        answering.container.read(favoriteDevicesProvider).findByFingerprint(b_.certificateHash);
    const auto bSide =
        asking.container.read(favoriteDevicesProvider).findByFingerprint(a_.certificateHash);
    QVERIFY(aSide && bSide);
    QCOMPARE(aSide->pairId, std::optional<QString>(bSide->id));
    QCOMPARE(bSide->pairId, std::optional<QString>(aSide->id));
    QCOMPARE(aSide->id.size(), 32);
    QCOMPARE(asking.screens->confirmations, 1);
    QCOMPARE(asking.screens->infos, QStringList({QStringLiteral("Pairing request sent to Den"),
                                                 QStringLiteral("Paired with Den")}));
    QVERIFY(!answering.server().state()->pairResponseHandler);
    QVERIFY(!asking.container.read(pairingProvider).state());
}

void TestRemoteApi::pairingOutcomes_data() {
    QTest::addColumn<QString>("peer");  // decline, silent, blocked, offline, otherCertificate,
                                        // notConfirmed, unreadable, empty
    QTest::addColumn<QString>("error");
    QTest::newRow("declined") << "decline"
                              << "Den: Pairing request declined";
    // The peer's cool-down after a decline refuses the next request at once
    // (429): that is what is shown, not a wait for an approval.
    QTest::newRow("asked again right after a decline") << "declineTwice"
                                                       << "Den: Pairing request declined";
    QTest::newRow("no answer in time") << "silent"
                                       << "Den: Pairing request declined";
    QTest::newRow("unpaired devices blocked") << "blocked"
                                              << "Den: Pairing failed (error #404)";
    QTest::newRow("offline") << "offline"
                             << "Den is offline";
    QTest::newRow("another certificate at the pinned address") << "otherCertificate"
                                                               << "Den is offline";
    QTest::newRow("confirmation declined") << "notConfirmed"
                                           << "";
    QTest::newRow("unreadable reply") << "unreadable"
                                      << "Den: Pairing failed (invalid response)";
    QTest::newRow("empty reply") << "empty"
                                 << "Den: Pairing failed (invalid response)";
}

void TestRemoteApi::pairingOutcomes() {
    QFETCH(QString, peer);
    QFETCH(QString, error);
    QMap<QString, StoreValue> seed;
    if (peer == QLatin1String("blocked")) {
        seed.insert(keys::blockUnpaired, true);
    }
    Instance answering(a_, seed, QHostAddress(QHostAddress::LocalHost), 200);
    Instance asking(b_);
    const bool twice = peer == QLatin1String("declineTwice");
    answering.screens->answer = peer == QLatin1String("decline") || twice
                                    ? ScriptedScreens::Answer::Decline
                                    : ScriptedScreens::Answer::Silent;
    asking.screens->confirmAnswer = peer != QLatin1String("notConfirmed");
    if (peer == QLatin1String("unreadable") || peer == QLatin1String("empty")) {
        answering.server().clearRouteSets();
        answering.server().addRouteSet(std::make_unique<BrokenPairReply>(
            peer == QLatin1String("empty") ? QByteArray() : QByteArray("{\"pairId\": ")));
    }
    const int port = answering.start(QStringLiteral("Den"));
    Device target = deviceOf(answering, port);
    if (peer == QLatin1String("offline")) {
        test::runTask(answering.server().stopServer());
    }
    if (peer == QLatin1String("otherCertificate")) {
        target.fingerprint = c_.certificateHash;  // expected here, but the peer presents a_'s
    }
    test::runTask(asking.container.read(pairingProvider).requestPairing(target));
    QStringList errors = error.isEmpty() ? QStringList() : QStringList{error};
    if (twice) {
        test::runTask(asking.container.read(pairingProvider).requestPairing(target));
        errors << error;
        QCOMPARE(answering.screens->requests.size(), 1);  // the second never reached the user
        QVERIFY(!asking.screens->infos.join(u'\n').contains(QStringLiteral("Waiting")));
    }

    QCOMPARE(asking.screens->errors, errors);
    QVERIFY(!asking.container.read(favoriteDevicesProvider).findByFingerprint(target.fingerprint));
    QVERIFY(answering.container.read(favoriteDevicesProvider).state().isEmpty());
    QVERIFY(!asking.container.read(pairingProvider).state());
}

void TestRemoteApi::pairingOutcomesLogged_data() {
    QTest::addColumn<QString>("answer");  // approve, decline, silent
    QTest::addColumn<QString>("answeringLine");
    QTest::addColumn<QString>("askingLine");  // a line's start when it ends with "…"
    QTest::addColumn<bool>("askAgain");       // at once, and askingLine is the second answer's
    // The aliases carry a forged log line and terminal controls: each side
    // logs the other's alias on one harmless line.
    const QString asker = QStringLiteral("\"Attic  2026-01-01 00:00:00.000 [WARNING] [Server] X\"");
    const QString answerer = QStringLiteral("\"Den [2J \"");
    const QString from =
        QStringLiteral("Pairing request from ") + asker + QStringLiteral(" (127.0.0.1) ");
    QTest::newRow("approved") << "approve" << from + QStringLiteral("approved")
                              << QStringLiteral("Paired with ") + answerer +
                                     QStringLiteral(" (127.0.0.1)")
                              << false;
    QTest::newRow("declined") << "decline" << from + QStringLiteral("declined")
                              << QStringLiteral("Pairing with ") + answerer +
                                     QStringLiteral(" (127.0.0.1) declined")
                              << false;
    // A request left unanswered is refused as a declined one.
    QTest::newRow("not answered in time")
        << "silent" << from + QStringLiteral("not answered")
        << QStringLiteral("Pairing with ") + answerer + QStringLiteral(" (127.0.0.1) declined")
        << false;
    QTest::newRow("cooling down")
        << "decline" << from + QStringLiteral("declined")
        << QStringLiteral("Pairing with ") + answerer +
               QStringLiteral(
                   " (127.0.0.1) refused: too many pairing requests, wait before "
                   "asking again")
        << true;
}

void TestRemoteApi::pairingOutcomesLogged() {
    QFETCH(QString, answer);
    QFETCH(QString, answeringLine);
    QFETCH(QString, askingLine);
    QFETCH(bool, askAgain);
    Instance answering(a_, {}, QHostAddress(QHostAddress::LocalHost), 200);
    Instance asking(b_);
    answering.screens->answer =
        answer == QLatin1String("approve")   ? ScriptedScreens::Answer::Approve
        : answer == QLatin1String("decline") ? ScriptedScreens::Answer::Decline
                                             : ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den\x1b[2J") + QChar(0x202E));
    asking.start(QStringLiteral("Attic\r\n2026-01-01 00:00:00.000 [WARNING] [Server] X"));
    test::LogCapture capture(LogLevel::info);
    test::runTask(asking.container.read(pairingProvider).requestPairing(deviceOf(answering, port)));
    if (askAgain) {
        test::runTask(
            asking.container.read(pairingProvider).requestPairing(deviceOf(answering, port)));
    }

    // Every pairing line is the Pairing logger's, and only these (the
    // answering side's first, the asking side's last).
    QStringList pairing;
    for (const QString& line : capture.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("[Server] Pairing")), qPrintable(line));
        const qsizetype at = line.indexOf(QStringLiteral(" [Pairing] "));
        if (at >= 0) {
            pairing << line.mid(at + 11);
        }
    }
    QCOMPARE(pairing.size(), askAgain ? 3 : 2);
    QCOMPARE(pairing[0], answeringLine);
    const QString& last = pairing.back();
    if (askingLine.endsWith(QChar(0x2026))) {
        QVERIFY2(last.startsWith(askingLine.chopped(1)), qPrintable(last));
        QVERIFY(last.size() > askingLine.size());
    } else {
        QCOMPARE(last, askingLine);
    }
}

void TestRemoteApi::secondPairingWaitsForTheFirst() {
    Instance answering(a_);
    Instance first(b_);
    Instance second(c_);
    withoutCooldown(answering);
    answering.screens->answer = ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    auto firstClient = first.client();
    auto pending = firstClient->postJson(routeUrl(ApiRoute::pair, port), pairBody(first));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
    QCOMPARE(answering.server().state()->pairFingerprint,
             std::optional<QString>(b_.certificateHash));

    const test::Reply busy = test::fetchReply(
        second.client()->postJson(routeUrl(ApiRoute::pair, port), pairBody(second)));
    QCOMPARE(busy.status, 409);
    QCOMPARE(busy.message(), QStringLiteral("Another pairing is active"));

    QVERIFY(completePairRequest(answering.server().context(), false));
    QVERIFY(
        !completePairRequest(answering.server().context(), true));  // a second answer is ignored
    const test::Reply declined = test::fetchReply(std::move(pending));
    QCOMPARE(declined.status, 403);
    QCOMPARE(declined.message(), QStringLiteral("Pairing request declined"));

    // Released: the next request reaches the user.
    answering.screens->answer = ScriptedScreens::Answer::Approve;
    const test::Reply approved = test::fetchReply(
        second.client()->postJson(routeUrl(ApiRoute::pair, port), pairBody(second)));
    QCOMPARE(approved.status, 200);
    const PairDto reply = PairDto::fromJson(*approved.json);
    QCOMPARE(reply.info.fingerprint, a_.certificateHash);
    const auto stored =
        answering.container.read(favoriteDevicesProvider).findByFingerprint(c_.certificateHash);
    QVERIFY(stored);
    QCOMPARE(reply.pairId, stored->id);
}

void TestRemoteApi::unansweredPairingTimesOut() {
    Instance answering(a_, {}, QHostAddress(QHostAddress::LocalHost),
                       300);  // 300 s scaled to 300 ms
    Instance asking(b_);
    answering.screens->answer = ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    const test::Reply reply = test::fetchReply(
        asking.client()->postJson(routeUrl(ApiRoute::pair, port), pairBody(asking)));
    QCOMPARE(reply.status, 403);
    QVERIFY(!answering.server().state()->pairFingerprint);
    QVERIFY(!answering.server().state()->pairResponseHandler);
    QVERIFY(!completePairRequest(answering.server().context(), true));  // too late: changes nothing
    QVERIFY(answering.container.read(favoriteDevicesProvider).state().isEmpty());
}

void TestRemoteApi::waitAfterRestartLeavesNewerPairing() {
    Instance answering(a_, {}, QHostAddress(QHostAddress::LocalHost), 1500);
    Instance first(b_);
    Instance second(c_);
    withoutCooldown(answering);
    answering.screens->answer = ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    auto firstClient = first.client();
    auto oldWait = firstClient->postJson(routeUrl(ApiRoute::pair, port), pairBody(first));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
    const int newPort = test::freeLocalPort();
    test::runTask(answering.server().restartServerOnPort(QStringLiteral("Den"), newPort));
    auto secondClient = second.client();
    auto newWait = secondClient->postJson(routeUrl(ApiRoute::pair, newPort), pairBody(second));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 2, 5000);
    // The old wait ends (its time-out) while the newer one still waits.
    test::fetchReply(std::move(oldWait));
    QCOMPARE(answering.server().state()->pairFingerprint,
             std::optional<QString>(c_.certificateHash));
    QVERIFY(completePairRequest(answering.server().context(), false));
    QCOMPARE(test::fetchReply(std::move(newWait)).status, 403);
}

void TestRemoteApi::requesterGoneFreesThePairing_data() {
    QTest::addColumn<bool>("afterThePageOpened");
    QTest::newRow("gone right after sending") << false;
    QTest::newRow("gone while the user is asked") << true;
}

void TestRemoteApi::requesterGoneFreesThePairing() {
    QFETCH(bool, afterThePageOpened);
    Instance answering(a_);  // the whole wait: a slot held for it shows at once
    Instance first(b_);
    Instance second(c_);
    withoutCooldown(answering);
    answering.screens->answer = ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    {
        test::RawHttpsClient gone(&first.identity());
        QVERIFY(gone.connectTo(static_cast<quint16>(port)));
        gone.send(
            postPieces(apiRoutePath(ApiRoute::pair), jsonBytes(pairBody(first)), false, 1 << 30)
                .first());
        gone.socket().flush();
        if (afterThePageOpened) {
            QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
        }
        gone.abort();
    }
    if (!afterThePageOpened) {
        // Time for the server to read the request and the end behind it.
        QTest::qWait(300);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!answering.server().state()->pairResponseHandler, 3000);
    QVERIFY(!answering.server().state()->pairFingerprint);

    answering.screens->answer = ScriptedScreens::Answer::Approve;
    const test::Reply next = test::fetchReply(
        second.client()->postJson(routeUrl(ApiRoute::pair, port), pairBody(second)), 5000);
    QCOMPARE(next.status, 200);
    QVERIFY(
        answering.container.read(favoriteDevicesProvider).findByFingerprint(c_.certificateHash));
    QVERIFY(
        !answering.container.read(favoriteDevicesProvider).findByFingerprint(b_.certificateHash));
}

void TestRemoteApi::pairingHogCoolsDown_data() {
    QTest::addColumn<QString>("ending");  // of the hog's first request
    QTest::addColumn<bool>("coolsDown");
    QTest::newRow("declined") << QStringLiteral("declined") << true;
    QTest::newRow("unanswered") << QStringLiteral("unanswered") << true;
    QTest::newRow("requester gone") << QStringLiteral("gone") << true;
    // A device that asked once and was approved is not held back.
    QTest::newRow("approved") << QStringLiteral("approved") << false;
}

// A host whose request ended without approval is refused with 429 and a
// Retry-After for the cool-down, however often it asks (logged once); a
// second device on another address reaches the user meanwhile; after the
// cool-down the host may ask again.
void TestRemoteApi::pairingHogCoolsDown() {
    QFETCH(QString, ending);
    QFETCH(bool, coolsDown);
    const QString hogAddress = QStringLiteral("127.0.0.1");
    const QString deviceAddress = QStringLiteral("127.0.0.2");
    Instance answering(a_, {}, QHostAddress(QHostAddress::LocalHost),
                       ending == QLatin1String("unanswered") ? 300 : 300000);
    Instance hog(b_);
    Instance device(c_);
    auto clock = std::make_shared<test::FakeClock>();
    answering.container.read(pairRouteTimingProvider).clock = clock;
    const int port = answering.start(QStringLiteral("Den"));
    test::LogCapture log;

    if (ending == QLatin1String("gone")) {
        answering.screens->answer = ScriptedScreens::Answer::Silent;
        test::RawHttpsClient gone(&hog.identity());
        sendPairRequest(gone, hog, hogAddress, port);
        QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
        gone.abort();
        QTRY_VERIFY_WITH_TIMEOUT(!answering.server().state()->pairResponseHandler, 5000);
    } else {
        answering.screens->answer =
            ending == QLatin1String("declined")   ? ScriptedScreens::Answer::Decline
            : ending == QLatin1String("approved") ? ScriptedScreens::Answer::Approve
                                                  : ScriptedScreens::Answer::Silent;
        const auto first = askToPair(hog, hogAddress, port);
        QVERIFY(first);
        QCOMPARE(first->status, ending == QLatin1String("approved") ? 200 : 403);
    }
    QCOMPARE(answering.screens->requests.size(), 1);

    // The hog asks again at once, and again (an approved device is
    // approved again).
    answering.screens->answer =
        coolsDown ? ScriptedScreens::Answer::Decline : ScriptedScreens::Answer::Approve;
    for (int i = 0; i < 3; ++i) {
        const auto again = askToPair(hog, hogAddress, port);
        QVERIFY(again);
        if (!coolsDown) {
            QCOMPARE(again->status, 200);
            continue;
        }
        QCOMPARE(again->status, 429);
        QCOMPARE(again->header("retry-after"), std::optional<QByteArray>("30"));
    }
    QCOMPARE(answering.screens->requests.size(), coolsDown ? 1 : 4);
    QCOMPARE(log.lines().filter(QStringLiteral("Refused a pairing request from 127.0.0.1")).size(),
             coolsDown ? 1 : 0);

    // Another device is not held back by it.
    answering.screens->answer = ScriptedScreens::Answer::Approve;
    const auto paired = askToPair(device, deviceAddress, port);
    QVERIFY(paired);
    QCOMPARE(paired->status, 200);
    QVERIFY(
        answering.container.read(favoriteDevicesProvider).findByFingerprint(c_.certificateHash));

    // The cool-down over, the hog reaches the user again.
    clock->advance(29000);
    answering.screens->answer = ScriptedScreens::Answer::Decline;
    if (coolsDown) {
        const auto still = askToPair(hog, hogAddress, port);
        QVERIFY(still);
        QCOMPARE(still->status, 429);
        QCOMPARE(still->header("retry-after"), std::optional<QByteArray>("1"));
    }
    clock->advance(1000);
    const auto later = askToPair(hog, hogAddress, port);
    QVERIFY(later);
    QCOMPARE(later->status, 403);
}

// Refusals without asking the user are logged with the requester's
// address, one line per address within the cool-down; the next line
// counts those left out.
void TestRemoteApi::refusedPairingsLoggedOncePerAddress() {
    Instance answering(a_);
    Instance waiting(b_);
    Instance other(c_);
    auto clock = std::make_shared<test::FakeClock>();
    answering.container.read(pairRouteTimingProvider).clock = clock;
    answering.screens->answer = ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    test::LogCapture log;
    test::RawHttpsClient first(&waiting.identity());
    sendPairRequest(first, waiting, QStringLiteral("127.0.0.1"), port);
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);

    const auto refusals = [&] {
        return log.lines().filter(QStringLiteral("Refused a pairing request from 127.0.0.3"));
    };
    for (int i = 0; i < 3; ++i) {
        const auto busy = askToPair(other, QStringLiteral("127.0.0.3"), port);
        QVERIFY(busy);
        QCOMPARE(busy->status, 409);
    }
    QCOMPARE(refusals().size(), 1);
    QVERIFY(refusals().first().contains(QStringLiteral("another pairing is active")));

    clock->advance(30000);
    QCOMPARE(askToPair(other, QStringLiteral("127.0.0.3"), port)->status, 409);
    QCOMPARE(refusals().size(), 2);
    QVERIFY2(refusals().last().contains(QStringLiteral("(2 more refused since the last report)")),
             qPrintable(refusals().last()));
    QVERIFY(completePairRequest(answering.server().context(), false));
    QCOMPARE(first.readResponse()->status, 403);
}

void TestRemoteApi::showRoute_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("certificate");  // own, none, foreign
    QTest::addColumn<int>("status");
    const QString own = QStringLiteral("own");
    QTest::newRow("default identifier") << "" << kDefaultAppIdentifier << own << 200;
    QTest::newRow("wrong token") << ""
                                 << "nope" << own << 403;
    QTest::newRow("no token") << ""
                              << "" << own << 403;
    QTest::newRow("identifier from the settings") << "org.example.other.app.xyz"
                                                  << "org.example.other.app.xyz" << own << 200;
    QTest::newRow("default no longer accepted")
        << "org.example.other.app.xyz" << kDefaultAppIdentifier << own << 403;
    // Another user of the machine knows the token, not this device's key.
    QTest::newRow("no client certificate") << "" << kDefaultAppIdentifier << "none" << 403;
    QTest::newRow("another device's certificate")
        << "" << kDefaultAppIdentifier << "foreign" << 403;
}

void TestRemoteApi::showRoute() {
    QFETCH(QString, stored);
    QFETCH(QString, token);
    QFETCH(QString, certificate);
    QFETCH(int, status);
    QMap<QString, StoreValue> seed;
    if (!stored.isEmpty()) {
        seed.insert(keys::appIdentifier, stored);
    }
    Instance app(a_, seed);
    const int port = app.start(QStringLiteral("Den"));
    QUrl url = routeUrl(ApiRoute::show, port);
    if (!token.isEmpty()) {
        url.setQuery(QStringLiteral("token=") + token);
    }
    Instance foreign(b_);
    auto client = certificate == QLatin1String("foreign")
                      ? foreign.client()
                      : app.client(certificate == QLatin1String("own"));
    const test::Reply reply = test::fetchReply(client->send(PeerRequest::post(url)));
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QTRY_COMPARE_WITH_TIMEOUT(app.screens->windowForwarded, 1, 2000);
    } else {
        QCOMPARE(reply.message(), QStringLiteral("Not allowed"));
        QCOMPARE(app.screens->windowForwarded, 0);
    }
}

void TestRemoteApi::announcingProbeRegistersBothSides() {
    Instance a(a_);
    Instance b(b_);
    a.start(QStringLiteral("Den"));
    const int portB = b.start(QStringLiteral("Attic"));
    PeerProbeClient& probe = a.container.read(peerProbeClientProvider);
    const auto found =
        test::runTask(probe.fetchPeerInfo(true, QStringLiteral("127.0.0.1"), portB, std::nullopt));
    QVERIFY(found);
    QCOMPARE(found->fingerprint, b_.certificateHash);
    a.container.read(nearbyDevicesProvider).upsertDevice(*found);
    NearbyDevicesNotifier& bRegistry = b.container.read(nearbyDevicesProvider);
    QTRY_VERIFY_WITH_TIMEOUT(bRegistry.findDeviceByFingerprint(a_.certificateHash), 5000);
    QVERIFY(networkLogHas(a, QStringLiteral("[TCP] Discovered Attic, 127.0.0.1")));
    QVERIFY(networkLogHas(b, QStringLiteral("[TCP] Discovered Den, 127.0.0.1")));
}

void TestRemoteApi::forgedTextsLogOneHarmlessLine_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("path");  // percent-encoded; empty: a hello
    QTest::addColumn<QString>("logged");
    const QString forged = QStringLiteral("2026-01-01 00:00:00.000 [WARNING] [Server] INJECTED");
    QTest::newRow("alias with CR LF")
        << QStringLiteral("evil\r\n") + forged << QString()
        << QStringLiteral("[TCP] Discovered evil  ") + forged + QStringLiteral(", 127.0.0.1");
    QTest::newRow("alias with NUL, ESC and U+202E")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b[2Jc") + QChar(0x202E) +
               QStringLiteral("d INJECTED")
        << QString() << QStringLiteral("[TCP] Discovered a b [2Jc d INJECTED, 127.0.0.1");
    QTest::newRow("decoded request path")
        << QString()
        << QStringLiteral("/x%0d%0a2026-01-01%20%5BWARNING%5D%00%1b%5B2J%E2%80%AEINJECTED")
        << QStringLiteral("GET /x  2026-01-01 [WARNING]  [2J INJECTED from 127.0.0.1 -> 404");
}

void TestRemoteApi::forgedTextsLogOneHarmlessLine() {
    QFETCH(QString, alias);
    QFETCH(QString, path);
    QFETCH(QString, logged);
    Instance receiver(a_);
    Instance sender(b_);
    const int port = receiver.start(QStringLiteral("Den"));
    test::LogCapture capture(LogLevel::all);
    test::Reply reply;
    if (path.isEmpty()) {
        Json body = helloBody(sender);
        body["alias"] = alias.toStdString();
        reply = test::fetchReply(sender.client()->postJson(routeUrl(ApiRoute::hello, port), body));
        QCOMPARE(reply.status, 200);
        // Only the log line is made harmless; the device keeps the name it gave.
        const NearbyDevicesState& nearby = receiver.container.read(nearbyDevicesProvider).state();
        QCOMPARE(nearby.devices.values().first().alias, alias);
    } else {
        const QUrl url(QStringLiteral("https://127.0.0.1:%1").arg(port) + path, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        reply = test::fetchReply(sender.client()->get(url));
        QCOMPARE(reply.status, 404);
    }
    QStringList hits;
    for (const QString& line : capture.lines()) {
        QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')),
                 qPrintable(line));
        for (const QChar c : line) {
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0x202E,
                     qPrintable(line));
        }
        if (line.contains(QStringLiteral("INJECTED"))) {
            hits << line;
        }
    }
    QVERIFY2(!hits.isEmpty(), qPrintable(capture.lines().join(QLatin1Char('\n'))));
    for (const QString& line : hits) {
        QVERIFY2(line.endsWith(logged), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestRemoteApi)
#include "tst_remote_api.moc"
