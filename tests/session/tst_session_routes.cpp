#include <QTest>

#include "app/net/http/http_reply.h"
#include "app/session/gallery_session_routes.h"
#include "tests/session/display_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::DisplayRig;
using test::FakeSource;
using test::Reply;

namespace {

const QString kBase = QStringLiteral("/tarnwell/lumora/gallery/session");

// The display's server with a source that talks to it.
struct Served : DisplayRig {
    int port = 0;
    std::unique_ptr<PeerHttpClient> sourceClient;

    explicit Served(const FavoriteDevice& paired = test::pairedSource(),
                    const StoredSecurityContext* as = &test::identities().source)
        : DisplayRig(paired) {
        port = app->start(QStringLiteral("DisplayRig"));
        sourceClient = clientAs(as);
    }

    static std::unique_ptr<PeerHttpClient> clientAs(const StoredSecurityContext* identity) {
        const StoredSecurityContext none;
        return createPeerHttpClient(5000, identity ? *identity : none, nullptr, 10000);
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port) + path);
    }

    Reply send(QByteArray method, const QString& path, std::optional<QByteArray> body = {},
               std::optional<QByteArray> authorization = {}, PeerHttpClient* client = nullptr) {
        PeerRequest r;
        r.method = std::move(method);
        r.url = url(path);
        if (body) {
            r.body = *body;
            r.headers.set("content-type", "application/json");
        }
        if (authorization) {
            r.headers.set("authorization", *authorization);
        }
        return test::fetchReply((client ? client : sourceClient.get())->send(r));
    }
    Reply create(const Json& body, PeerHttpClient* client = nullptr) {
        return send("POST", kBase, jsonBytes(body), std::nullopt, client);
    }
    Reply withToken(QByteArray method, const QString& tail, std::optional<Json> body = {}) {
        return send(std::move(method), kBase + QLatin1Char('/') + test::kSessionId + tail,
                    body ? std::optional(jsonBytes(*body)) : std::nullopt,
                    "Bearer " + test::kToken.toUtf8());
    }
};

QStringList keysOf(const std::optional<Json>& json) {
    QStringList keys;
    if (json && json->is_object()) {
        for (const auto& [k, v] : json->items()) {
            keys << QString::fromStdString(k);
        }
    }
    return keys;
}

QString text(const std::optional<Json>& json, const char* key) {
    if (!json || !json->is_object() || !json->contains(key) || !(*json)[key].is_string()) {
        return {};
    }
    return QString::fromStdString((*json)[key].get<std::string>());
}

// An outgoing show to a display, with `n` photos under opaque ids.
OutgoingGallerySession outgoingShow(int n) {
    OutgoingGallerySession show;
    show.sessionId = test::kSessionId;
    show.token = SessionToken(test::kToken);
    show.target = Device{QStringLiteral("127.0.0.1"),  41287,        QStringLiteral("ab"),
                         QStringLiteral("DisplayRig"), std::nullopt, DeviceType::Linux};
    QList<OpaqueItemMap::Entry> entries;
    const QList<GalleryItem> items = test::galleryItems(n);
    const QList<GallerySessionItem> ids = test::sessionItems(n);
    for (int i = 0; i < n; ++i) {
        entries.append({ids.at(i).id, items.at(i)});
    }
    show.items = items;
    show.itemsById = OpaqueItemMap(entries);
    show.peerReachable = true;
    show.supportsShuffle = true;
    show.preparing = false;
    show.stage = sessionStage::ready;
    show.state.revision = 5;
    return show;
}

}  // namespace

class TestSessionRoutes : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void create_data();
    void create();
    void acceptReply();
    void secondCreateIsBusy();
    void tokens_data();
    void tokens();
    void commands_data();
    void commands();
    void stateFollowsPermission();
    void deleteEndsShowAtHome();
    void itemsPage_data();
    void itemsPage();
    void receiverState_data();
    void receiverState();
    void sourceSideTokens();
    void pushFromAnotherAddress_data();
    void pushFromAnotherAddress();
};

void TestSessionRoutes::create_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("certificate");  // source, stranger, none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    const QString src = QStringLiteral("source");
    QTest::newRow("another client certificate") << ""
                                                << "stranger" << 401 << "Device identity mismatch"
                                                << "";
    QTest::newRow("no client certificate") << ""
                                           << "none" << 401 << "Device identity mismatch"
                                           << "";
    QTest::newRow("another body fingerprint")
        << "fingerprint" << src << 401 << "Device identity mismatch"
        << "";
    QTest::newRow("unknown pairId") << "pairId" << src << 401 << "Unpaired devices"
                                    << "";
    QTest::newRow("record without its own pairId")
        << "unpairedRecord" << src << 401 << "Unpaired devices"
        << "";
    QTest::newRow("blank alias before the fingerprint")
        << "blankAlias"
        << "stranger" << 400 << "Request body malformed"
        << "";
    QTest::newRow("not an object") << "array" << src << 400 << "Request body malformed"
                                   << "";
    QTest::newRow("70,000 bytes") << "huge" << src << 413 << "Request body too large"
                                  << "";
    QTest::newRow("allowStartShow off") << "noStart" << src << 403 << "start-show-not-allowed"
                                        << "start-show-not-allowed";
    QTest::newRow("presentation not an object")
        << "presentation" << src << 400 << "initial-presentation-invalid"
        << "initial-presentation-invalid";
    QTest::newRow("initial items too many") << "items" << src << 400 << "initial-items-invalid"
                                            << "initial-items-invalid";
    // Each check comes before the next one's fault is looked at.
    QTest::newRow("no pairId before a blank alias")
        << "noPairId,blankAlias" << src << 401 << "Unpaired devices"
        << "";
    QTest::newRow("allowStartShow off before the presentation")
        << "noStart,presentation" << src << 403 << "start-show-not-allowed"
        << "start-show-not-allowed";
    QTest::newRow("presentation before the items")
        << "presentation,items" << src << 400 << "initial-presentation-invalid"
        << "initial-presentation-invalid";
}

// Refusals create nothing: no show, no pin, no START line.
void TestSessionRoutes::create() {
    QFETCH(QString, change);
    QFETCH(QString, certificate);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, code);
    const QStringList changes = change.split(QLatin1Char(','));
    FavoriteDevice paired = test::pairedSource(!changes.contains(QStringLiteral("noStart")));
    if (changes.contains(QStringLiteral("unpairedRecord"))) {
        paired.pairId.reset();
    }
    Served served(paired);
    Json body = createBodyToJson(test::createBody(10, 10));
    for (const QString& one : changes) {
        if (one == QStringLiteral("fingerprint")) {
            body["sourceFingerprint"] =
                jsonOf(test::identities().stranger.certificateHash.toLower());
        } else if (one == QStringLiteral("pairId")) {
            body["pairId"] = "ffffffffffffffffffffffffffffffff";
        } else if (one == QStringLiteral("noPairId")) {
            body.erase("pairId");
        } else if (one == QStringLiteral("blankAlias")) {
            body["sourceAlias"] = "   ";
        } else if (one == QStringLiteral("array")) {
            body = Json::array();
        } else if (one == QStringLiteral("huge")) {
            body["pad"] = std::string(70000, 'x');
        } else if (one == QStringLiteral("presentation")) {
            body["initialPresentation"] = 5;
        } else if (one == QStringLiteral("items")) {
            body["itemCount"] = 5;
        }
    }
    std::unique_ptr<PeerHttpClient> client;
    if (certificate == QStringLiteral("stranger")) {
        client = Served::clientAs(&test::identities().stranger);
    } else if (certificate == QStringLiteral("none")) {
        client = Served::clientAs(nullptr);
    }
    const Reply reply = served.create(body, client.get());
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.message(), message);
    QCOMPARE(text(reply.json, "code"), code);
    QCOMPARE(keysOf(reply.json).size(), code.isEmpty() ? 1 : 2);
    QVERIFY(!served.incoming());
    QCOMPARE(served.wakeLock->acquired, 0);
    QVERIFY(served.networkLines().filter(QStringLiteral("START")).isEmpty());
}

void TestSessionRoutes::acceptReply() {
    Served served;
    const Reply reply = served.create(createBodyToJson(test::createBody(10, 10)));
    QCOMPARE(reply.status, 200);
    QCOMPARE(keysOf(reply.json), test::texts({"sessionId", "supportsShuffle", "shuffleReady",
                                              "canSourceControl", "state", "displayEdge"}));
    QCOMPARE(test::dump((*reply.json)["displayEdge"]), test::dump(Json(2560)));
    QCOMPARE(test::dump((*reply.json)["sessionId"]), test::dump(jsonOf(test::kSessionId)));
    QVERIFY(served.incoming());
    QCOMPARE(served.incoming()->source.ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(served.wakeLock->acquired, 1);
    served.settle();
    QCOMPARE(served.screens().slideshowsOpened, QList<bool>{true});
    QCOMPARE(served.networkLines()
                 .filter(QStringLiteral("[Gallery] START incoming device=\"Source\" items=10 "
                                        "display@2560"))
                 .size(),
             1);
}

void TestSessionRoutes::secondCreateIsBusy() {
    Served served;
    QCOMPARE(served.create(createBodyToJson(test::createBody(10, 10))).status, 200);
    const IncomingGallerySession running = *served.incoming();
    GallerySessionCreateDto other = test::createBody(5, 5);
    other.sessionId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const Reply reply = served.create(createBodyToJson(other));
    QCOMPARE(reply.status, 409);
    QCOMPARE(jsonBytes(*reply.json),
             QByteArray(R"({"message":"session-busy","code":"session-busy"})"));
    QCOMPARE(*served.incoming(), running);
}

void TestSessionRoutes::tokens_data() {
    QTest::addColumn<QByteArray>("authorization");  // "-": no header
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<int>("status");
    const QByteArray token = test::kToken.toUtf8();
    QTest::newRow("Bearer and the token") << "Bearer " + token << test::kSessionId << 200;
    QTest::newRow("lower-case bearer") << "bearer " + token << test::kSessionId << 401;
    QTest::newRow("two spaces") << "Bearer  " + token << test::kSessionId << 401;
    QTest::newRow("no header") << QByteArray("-") << test::kSessionId << 401;
    QTest::newRow("another token")
        << "Bearer " + token.left(token.size() - 1) + "x" << test::kSessionId << 401;
    QTest::newRow("another session id")
        << "Bearer " + token << QStringLiteral("0123456789abcdef0123456789abcdef") << 401;
}

void TestSessionRoutes::tokens() {
    QFETCH(QByteArray, authorization);
    QFETCH(QString, sessionId);
    QFETCH(int, status);
    Served served;
    QCOMPARE(served.create(createBodyToJson(test::createBody(10, 10))).status, 200);
    const std::optional<QByteArray> header =
        authorization == "-" ? std::nullopt : std::optional(authorization);
    const QString base = kBase + QLatin1Char('/') + sessionId;
    const Reply command = served.send(
        "POST", base + QStringLiteral("/command"),
        jsonBytes(galleryCommandToJson(galleryCommand(QStringLiteral("next")))), header);
    const Reply state = served.send("GET", base + QStringLiteral("/state"), std::nullopt, header);
    QCOMPARE(command.status, status);
    QCOMPARE(state.status, status);
    if (status == 401) {
        QCOMPARE(command.message(), QStringLiteral("Invalid session token"));
        QCOMPARE(served.incoming()->state.revision, 0);
        QCOMPARE(served.send("DELETE", base, std::nullopt, header).status, 401);
        QVERIFY(served.incoming());
    }
}

void TestSessionRoutes::commands_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("currentIndex");
    QTest::newRow("next") << "/command"
                          << R"({"action":"next","value":null})" << 200 << "" << 1;
    QTest::newRow("jump") << "/command"
                          << R"({"action":"jump","value":2.9})" << 200 << "" << 2;
    QTest::newRow("fullscreen with {}") << "/display"
                                        << "{}" << 400 << "invalid-command" << 0;
    QTest::newRow("fullscreen false") << "/display"
                                      << R"({"fullscreen":false})" << 200 << "" << 0;
    QTest::newRow("shuffle while loading")
        << "/command"
        << R"({"action":"shuffle","value":true})" << 409 << "shuffle-unavailable" << 0;
    QTest::newRow("unknown action") << "/command"
                                    << R"({"action":"dance"})" << 400 << "invalid-command" << 0;
    QTest::newRow("not an object") << "/command"
                                   << "[1]" << 400 << "" << 0;
}

// Refused commands carry their code beside the state keys and no message.
void TestSessionRoutes::commands() {
    QFETCH(QString, tail);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(int, currentIndex);
    Served served;
    served.source->itemCount = 100;
    served.source->reachable = false;  // the list stays at its first 32
    QCOMPARE(served.create(createBodyToJson(test::createBody(100, 32))).status, 200);
    const Reply reply = served.withToken("POST", tail, Json::parse(body.toStdString()));
    QCOMPARE(reply.status, status);
    if (!code.isEmpty()) {
        QCOMPARE(keysOf(reply.json),
                 test::texts({"code", "state", "shuffleReady", "canSourceControl"}));
        QCOMPARE(text(reply.json, "code"), code);
    } else if (status == 200) {
        QCOMPARE(keysOf(reply.json), test::texts({"state", "shuffleReady", "canSourceControl"}));
        QCOMPARE(test::dump((*reply.json)["state"]["currentIndex"]),
                 test::dump(Json(currentIndex)));
    } else {
        QCOMPARE(reply.message(), QStringLiteral("Request body malformed"));
    }
    QCOMPARE(served.incoming()->state.currentIndex, currentIndex);
}

void TestSessionRoutes::stateFollowsPermission() {
    Served served;
    QCOMPARE(served.create(createBodyToJson(test::createBody(10, 10))).status, 200);
    test::runTask(served.app->container.read(favoriteDevicesProvider)
                      .addFavoriteDevice(test::pairedSource(true, false)));
    const Reply state = served.withToken("GET", QStringLiteral("/state"));
    QCOMPARE(state.status, 200);
    QCOMPARE(test::dump((*state.json)["canSourceControl"]), test::dump(Json(false)));
    const auto pushes = served.source->requestsTo(QStringLiteral("/receiver-state"));
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(test::dump(pushes.first().body->at("canSourceControl")), test::dump(Json(false)));
    const Reply command =
        served.withToken("POST", QStringLiteral("/command"),
                         galleryCommandToJson(galleryCommand(QStringLiteral("next"))));
    QCOMPARE(command.status, 403);
    QCOMPARE(text(command.json, "code"), QStringLiteral("control-show-not-allowed"));
}

void TestSessionRoutes::deleteEndsShowAtHome() {
    Served served;
    QCOMPARE(served.create(createBodyToJson(test::createBody(10, 10))).status, 200);
    const Reply reply = served.withToken("DELETE", {});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.message(), QStringLiteral("Ended"));
    QVERIFY(!served.incoming());
    QCOMPARE(served.screens().poppedToFirst, 1);
    QCOMPARE(served.source->count("DELETE"), 0);
    QCOMPARE(served.wakeLock->released, 1);
    QCOMPARE(served.withToken("GET", QStringLiteral("/state")).status, 401);
}

void TestSessionRoutes::itemsPage_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("offset");  // as echoed
    QTest::addColumn<int>("first");   // item index of the first entry
    QTest::addColumn<int>("count");
    QTest::newRow("defaults") << "" << 0 << 0 << 100;
    QTest::newRow("offset -5, limit 0") << "?offset=-5&limit=0" << -5 << 0 << 1;
    QTest::newRow("offset abc") << "?offset=abc&limit=3" << 0 << 0 << 3;
    QTest::newRow("limit 9999") << "?offset=10&limit=9999" << 10 << 10 << 500;
    QTest::newRow("past the end") << "?offset=590&limit=50" << 590 << 590 << 10;
    QTest::newRow("offset beyond the clamp") << "?offset=2000000" << 2000000 << -1 << 0;
}

void TestSessionRoutes::itemsPage() {
    QFETCH(QString, query);
    QFETCH(int, offset);
    QFETCH(int, first);
    QFETCH(int, count);
    Served served;
    test::publishSessions(served.sessions(),
                          GallerySessionState{outgoingShow(600), std::nullopt, std::nullopt});
    const Reply reply = served.withToken("GET", QStringLiteral("/items") + query);
    QCOMPARE(reply.status, 200);
    QCOMPARE(test::dump((*reply.json)["offset"]), test::dump(Json(offset)));
    QCOMPARE(test::dump((*reply.json)["count"]), test::dump(Json(count)));
    QCOMPARE(int((*reply.json)["items"].size()), count);
    if (count > 0) {
        QCOMPARE(test::dump((*reply.json)["items"][0]["id"]),
                 test::dump(jsonOf(test::sessionItems(600).at(first).id)));
    }
}

void TestSessionRoutes::receiverState_data() {
    QTest::addColumn<int>("revision");
    QTest::addColumn<bool>("taken");
    QTest::newRow("lower revision") << 4 << false;
    QTest::newRow("equal revision") << 5 << true;
    QTest::newRow("higher revision") << 6 << true;
}

void TestSessionRoutes::receiverState() {
    QFETCH(int, revision);
    QFETCH(bool, taken);
    Served served;
    test::publishSessions(served.sessions(),
                          GallerySessionState{outgoingShow(20), std::nullopt, std::nullopt});
    GalleryDisplayState pushed;
    pushed.currentIndex = 7;
    pushed.revision = revision;
    const Reply reply = served.withToken("PUT", QStringLiteral("/receiver-state"),
                                         receiverStateToJson(pushed, true, false));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.message(), QStringLiteral("OK"));
    const OutgoingGallerySession& now = *served.sessions().state().outgoing;
    QCOMPARE(now.state.currentIndex, taken ? 7 : 0);
    QCOMPARE(now.shuffleReady, taken);
}

void TestSessionRoutes::sourceSideTokens() {
    Served served;
    test::publishSessions(served.sessions(),
                          GallerySessionState{outgoingShow(20), std::nullopt, std::nullopt});
    QCOMPARE(served.withToken("GET", QStringLiteral("/health")).status, 200);
    const QString health = kBase + QLatin1Char('/') + test::kSessionId + QStringLiteral("/health");
    QCOMPARE(served.send("GET", health, std::nullopt, QByteArray("Bearer nope")).status, 401);
    QCOMPARE(served.send("GET", health).status, 401);
    const Reply end = served.withToken("DELETE", {});
    QCOMPARE(end.message(), QStringLiteral("Ended"));
    QVERIFY(!served.sessions().state().outgoing);
}

namespace {

const QString kOldAddress = QStringLiteral("10.231.7.2");
const QString kNewAddress = QStringLiteral("127.0.0.1");  // where the test's pushes come from

}  // namespace

void TestSessionRoutes::pushFromAnotherAddress_data() {
    QTest::addColumn<QString>("showAddress");
    QTest::addColumn<QString>("pushedAs");  // the certificate the push presents
    QTest::addColumn<bool>("followed");     // else refused, and the show ends unreachable

    QTest::newRow("the show's address") << kNewAddress << "display" << true;
    QTest::newRow("the show's address, no certificate") << kNewAddress << "none" << true;
    QTest::newRow("a new address, the display's certificate") << kOldAddress << "display" << true;
    QTest::newRow("a new address, another device's certificate")
        << kOldAddress << "stranger" << false;
    QTest::newRow("a new address, no certificate") << kOldAddress << "none" << false;
}

// The display's address changed during the show: its polls and commands
// fail at the old address while it still pushes its state from the new
// one. A push that proves to be the display's (the show's token and the
// certificate pinned for the display) moves the show to the new address,
// where the next poll goes; any other push from there is refused and
// changes nothing, so the show ends as unreachable once the peer-loss time
// has run from the first failed poll. Never both.
void TestSessionRoutes::pushFromAnotherAddress() {
    QFETCH(QString, showAddress);
    QFETCH(QString, pushedAs);
    QFETCH(bool, followed);
    const test::Identities& ids = test::identities();
    const StoredSecurityContext* as = pushedAs == QStringLiteral("display")    ? &ids.display
                                      : pushedAs == QStringLiteral("stranger") ? &ids.stranger
                                                                               : nullptr;
    Served served(test::pairedSource(), as);
    OutgoingGallerySession show = outgoingShow(20);
    show.target.ip = showAddress;
    show.target.fingerprint = ids.display.certificateHash.toLower();
    test::publishSessions(served.sessions(), GallerySessionState{show, std::nullopt, std::nullopt});
    served.source->unreachableHosts = {kOldAddress};
    GalleryDisplayState displayed;
    displayed.currentIndex = 7;
    displayed.revision = 6;
    served.source->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.path.endsWith(QStringLiteral("/state"))) {
            return FakeSource::jsonReply(receiverStateToJson(displayed, true, true));
        }
        return std::nullopt;
    };
    const auto lastPollHost = [&] {
        return served.source->requestsTo(QStringLiteral("/state")).last().host;
    };
    const auto target = [&] { return served.sessions().state().outgoing->target.ip; };

    test::runTask(served.outgoing->pollRemoteState());
    QCOMPARE(lastPollHost(), showAddress);
    QCOMPARE(served.sessions().state().outgoing->peerReachable, showAddress == kNewAddress);

    const Reply reply = served.withToken("PUT", QStringLiteral("/receiver-state"),
                                         receiverStateToJson(displayed, true, false));
    QCOMPARE(reply.status, followed ? 200 : 401);
    QCOMPARE(target(), followed ? kNewAddress : kOldAddress);
    const OutgoingGallerySession& pushed = *served.sessions().state().outgoing;
    QCOMPARE(pushed.peerReachable, followed);
    QCOMPARE(pushed.state.currentIndex, followed ? 7 : 0);
    QCOMPARE(served.resources->isPeerLossTimerRunning(), !followed);

    test::runTask(served.outgoing->pollRemoteState());
    QCOMPARE(lastPollHost(), target());
    served.clock->advance(kPeerLossMs);
    served.settle();
    if (followed) {
        QVERIFY(served.sessions().state().outgoing);
        QVERIFY(served.sessions().state().outgoing->peerReachable);
    } else {
        QVERIFY(!served.sessions().state().outgoing);
        QCOMPARE(served.source->count("DELETE"), 0);
    }
}

QTEST_MAIN(TestSessionRoutes)
#include "tst_session_routes.moc"
