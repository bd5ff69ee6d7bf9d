#include <QTest>

#include "app/session/session_ids.h"
#include "app/session/session_wire.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"

using namespace vf;

namespace {

const QString kToken = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");

GallerySessionCreateDto sampleCreateBody() {
    GallerySessionCreateDto b;
    b.sessionId = QStringLiteral("8c0d6a4e2f1b4c7d9e3a5b6c7d8e9f01");
    b.pairId = QStringLiteral("7a6b5c4d3e2f41a0b9c8d7e6f5a4b3c2");
    b.token = SessionToken(kToken);
    b.sourcePort = 41287;
    b.sourceFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    b.sourceAlias = QStringLiteral("Living room");
    b.sourceDeviceType = QStringLiteral("Linux");
    b.itemCount = 40;
    b.initialPresentation = GalleryPresentation{};
    b.initialItems = test::sessionItems(32);
    return b;
}

Json sampleBody() {
    return createBodyToJson(sampleCreateBody());
}

QString dump(const Json& j) {
    return QString::fromStdString(j.dump());
}

bool fieldsAccepted(const Json& body) {
    try {
        checkCreateBodyFields(body);
        return true;
    } catch (const WireFormatError&) {
        return false;
    }
}

}  // namespace

class TestSessionBodies : public QObject {
    Q_OBJECT
  private slots:
    void createBodyWrittenAndRead();
    void createFields_data();
    void createFields();
    void aliasKeptUntrimmed();
    void optionalCreateFields();
    void initialItems_data();
    void initialItems();
    void initialPresentation();
    void acceptReply_data();
    void acceptReply();
    void acceptReplyWriter();
    void commandAndFullscreenBodies();
    void receiverState();
    void itemPage();
    void errorBodies();
};

void TestSessionBodies::createBodyWrittenAndRead() {
    const Json j = sampleBody();
    QStringList keys;
    for (const auto& [key, value] : j.items()) {
        keys.append(QString::fromStdString(key));
    }
    QCOMPARE(
        keys,
        (QStringList{QStringLiteral("sessionId"), QStringLiteral("pairId"), QStringLiteral("token"),
                     QStringLiteral("sourcePort"), QStringLiteral("sourceFingerprint"),
                     QStringLiteral("sourceAlias"), QStringLiteral("sourceDeviceType"),
                     QStringLiteral("itemCount"), QStringLiteral("supportsShuffle"),
                     QStringLiteral("initialPresentation"), QStringLiteral("initialItems")}));
    QCOMPARE(createBodyPairId(j), QStringLiteral("7a6b5c4d3e2f41a0b9c8d7e6f5a4b3c2"));
    const CheckedCreateFields f = checkCreateBodyFields(j);
    QCOMPARE(f.sessionId, QStringLiteral("8c0d6a4e2f1b4c7d9e3a5b6c7d8e9f01"));
    QVERIFY(f.token.matches(kToken));
    QCOMPARE(f.itemCount, 40);
    QCOMPARE(f.sourcePort, 41287);
    QCOMPARE(f.sourceFingerprint, QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    QCOMPARE(f.sourceAlias, QStringLiteral("Living room"));
    QCOMPARE(f.sourceDeviceType, QStringLiteral("Linux"));
    QVERIFY(f.supportsShuffle);
    QCOMPARE(readInitialPresentation(j), GalleryPresentation{});
    QCOMPARE(readInitialItems(j, f.itemCount), test::sessionItems(32));

    // The source's real identifiers pass the display's checks.
    test::SeededRandom random(3);
    Json real = j;
    real["sessionId"] = newSessionId().toStdString();
    real["token"] = newSessionTokenText(random).toStdString();
    QVERIFY(fieldsAccepted(real));
}

void TestSessionBodies::createFields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // JSON text; empty: key removed
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper-case id") << "sessionId"
                                   << R"("8C0D6A4E2F1B4C7D9E3A5B6C7D8E9F01")" << true;
    QTest::newRow("short id") << "sessionId"
                              << R"("8c0d6a4e")" << false;
    QTest::newRow("no id") << "sessionId" << QString() << false;
    QTest::newRow("token 40") << "token" << QStringLiteral("\"%1\"").arg(QString(40, u'x')) << true;
    QTest::newRow("token 39") << "token" << QStringLiteral("\"%1\"").arg(QString(39, u'x'))
                              << false;
    QTest::newRow("token with =") << "token" << QStringLiteral("\"%1=\"").arg(QString(42, u'x'))
                                  << false;
    QTest::newRow("itemCount 10000.0") << "itemCount"
                                       << "10000.0" << true;
    QTest::newRow("itemCount 1") << "itemCount"
                                 << "1" << true;
    QTest::newRow("itemCount 0") << "itemCount"
                                 << "0" << false;
    QTest::newRow("itemCount 10001") << "itemCount"
                                     << "10001" << false;
    QTest::newRow("itemCount 3.5") << "itemCount"
                                   << "3.5" << false;
    QTest::newRow("itemCount text") << "itemCount"
                                    << R"("40")" << false;
    QTest::newRow("no itemCount") << "itemCount" << QString() << false;
    QTest::newRow("port 65535") << "sourcePort"
                                << "65535" << true;
    QTest::newRow("port 0") << "sourcePort"
                            << "0" << false;
    QTest::newRow("port 65536") << "sourcePort"
                                << "65536" << false;
    QTest::newRow("port 8080.5") << "sourcePort"
                                 << "8080.5" << false;
    QTest::newRow("port text") << "sourcePort"
                               << R"("8080")" << false;
    QTest::newRow("alias 100") << "sourceAlias" << QStringLiteral("\"%1\"").arg(QString(100, u'a'))
                               << true;
    QTest::newRow("alias 101") << "sourceAlias" << QStringLiteral("\"%1\"").arg(QString(101, u'a'))
                               << false;
    // 50 characters outside the basic plane are 100 UTF-16 code units.
    QTest::newRow("alias 50 emoji")
        << "sourceAlias"
        << QStringLiteral("\"%1\"").arg(QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(50)) << true;
    QTest::newRow("alias 51 emoji")
        << "sourceAlias"
        << QStringLiteral("\"%1\"").arg(QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(51))
        << false;
    QTest::newRow("alias blanks") << "sourceAlias"
                                  << R"("   \t ")" << false;
    QTest::newRow("alias empty") << "sourceAlias"
                                 << R"("")" << false;
    QTest::newRow("alias number") << "sourceAlias"
                                  << "42" << false;
}

void TestSessionBodies::createFields() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    Json body = sampleBody();
    if (value.isEmpty()) {
        body.erase(key.toStdString());
    } else {
        body[key.toStdString()] = Json::parse(value.toStdString());
    }
    QCOMPARE(fieldsAccepted(body), accepted);
}

void TestSessionBodies::aliasKeptUntrimmed() {
    Json body = sampleBody();
    const QString alias = QLatin1Char(' ') + QString(98, u'b') + QLatin1Char(' ');
    QCOMPARE(alias.size(), 100);
    body["sourceAlias"] = alias.toStdString();
    QCOMPARE(checkCreateBodyFields(body).sourceAlias, alias);
    QCOMPARE(checkCreateBodyFields(body).itemCount, 40);
    body["itemCount"] = 10000.0;
    QCOMPARE(checkCreateBodyFields(body).itemCount, 10000);
}

void TestSessionBodies::optionalCreateFields() {
    // Port and alias may be left out (the paired record fills them in);
    // fingerprint and device type are taken only as texts; shuffle only
    // when exactly true.
    Json body = sampleBody();
    body.erase("sourcePort");
    body.erase("sourceAlias");
    body["sourceFingerprint"] = 5;
    body["sourceDeviceType"] = nullptr;
    body["supportsShuffle"] = "true";
    body["pairId"] = 12;
    const CheckedCreateFields f = checkCreateBodyFields(body);
    QVERIFY(!f.sourcePort && !f.sourceAlias && !f.sourceFingerprint && !f.sourceDeviceType);
    QVERIFY(!f.supportsShuffle);
    QVERIFY(!createBodyPairId(body));
}

void TestSessionBodies::initialItems_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<QString>("replacement");  // JSON of the first entry; empty: keep
    QTest::addColumn<bool>("accepted");
    QTest::newRow("32 of 40") << 32 << 40 << QString() << true;
    QTest::newRow("3 of 3") << 3 << 3 << QString() << true;
    QTest::newRow("upper-case id")
        << 3 << 3 << R"({"id":"ABCDEF0123456789ABCDEF0123456789"})" << true;
    QTest::newRow("none") << 0 << 3 << QString() << false;
    QTest::newRow("33") << 33 << 40 << QString() << false;
    QTest::newRow("more than itemCount") << 4 << 3 << QString() << false;
    QTest::newRow("short id") << 3 << 3 << R"({"id":"abc"})" << false;
    QTest::newRow("number id") << 3 << 3 << R"({"id":7})" << false;
    QTest::newRow("bare text") << 3 << 3 << R"("0123456789abcdef0123456789abcdef")" << false;
}

void TestSessionBodies::initialItems() {
    QFETCH(int, count);
    QFETCH(int, itemCount);
    QFETCH(QString, replacement);
    QFETCH(bool, accepted);
    GallerySessionCreateDto b = sampleCreateBody();
    b.initialItems = test::sessionItems(count);
    Json body = createBodyToJson(b);
    if (!replacement.isEmpty()) {
        body["initialItems"][0] = Json::parse(replacement.toStdString());
    }
    bool ok = true;
    try {
        readInitialItems(body, itemCount);
    } catch (const WireFormatError&) {
        ok = false;
    }
    QCOMPARE(ok, accepted);
}

void TestSessionBodies::initialPresentation() {
    Json body = sampleBody();
    body.erase("initialPresentation");
    QVERIFY(!readInitialPresentation(body));
    body["initialPresentation"] = nullptr;
    QVERIFY(!readInitialPresentation(body));
    body["initialPresentation"] = "fade";
    QVERIFY_THROWS_EXCEPTION(WireFormatError, readInitialPresentation(body));
}

void TestSessionBodies::acceptReply_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("edge");
    QTest::addColumn<bool>("supportsShuffle");
    QTest::addColumn<bool>("canSourceControl");
    QTest::newRow("empty") << "{}" << 1920 << false << false;
    QTest::newRow("edge 2000") << R"({"displayEdge":2000})" << 2560 << false << false;
    QTest::newRow("edge 1280.7") << R"({"displayEdge":1280.7})" << 1280 << false << false;
    QTest::newRow("edge null") << R"({"displayEdge":null})" << 1920 << false << false;
    QTest::newRow("edge 9000") << R"({"displayEdge":9000})" << 3840 << false << false;
    QTest::newRow("flags") << R"({"supportsShuffle":true,"canSourceControl":true})" << 1920 << true
                           << true;
    QTest::newRow("shuffle not exactly true")
        << R"({"supportsShuffle":"true"})" << 1920 << false << false;
}

void TestSessionBodies::acceptReply() {
    QFETCH(QString, json);
    QFETCH(int, edge);
    QFETCH(bool, supportsShuffle);
    QFETCH(bool, canSourceControl);
    const AcceptReplyFields r = readAcceptReply(Json::parse(json.toStdString()), 5);
    QCOMPARE(r.displayEdge, edge);
    QCOMPARE(r.supportsShuffle, supportsShuffle);
    QCOMPARE(r.canSourceControl, canSourceControl);
    QCOMPARE(r.state, displayStateFromJson(Json::object(), 5));
}

void TestSessionBodies::acceptReplyWriter() {
    GallerySessionAcceptDto reply;
    reply.sessionId = QStringLiteral("8c0d6a4e2f1b4c7d9e3a5b6c7d8e9f01");
    reply.supportsShuffle = true;
    reply.shuffleReady = true;
    reply.canSourceControl = true;
    reply.state.shuffle = true;
    reply.state.shuffleOrder = {1, 2, 0};
    reply.state.revision = 1;
    reply.displayEdge = 2560;
    const Json j = acceptReplyToJson(reply);
    QCOMPARE(QString::fromStdString(j.begin().key()), QStringLiteral("sessionId"));
    const AcceptReplyFields r = readAcceptReply(j, 3);
    QCOMPARE(r.state, reply.state);
    QCOMPARE(r.displayEdge, 2560);
    QVERIFY(r.supportsShuffle && r.shuffleReady && r.canSourceControl);
    // The shuffle order of the reply must fit the source's items.
    QVERIFY_THROWS_EXCEPTION(WireFormatError, readAcceptReply(j, 4));
    QVERIFY_THROWS_EXCEPTION(WireTypeError, readAcceptReply(Json::parse(R"({"state":[]})"), 3));
}

void TestSessionBodies::commandAndFullscreenBodies() {
    QCOMPARE(dump(galleryCommandToJson(galleryCommand(QStringLiteral("next")))),
             QStringLiteral(R"({"action":"next","value":null})"));
    QCOMPARE(dump(galleryCommandToJson(galleryCommand(QStringLiteral("jump"), 4, 9))),
             QStringLiteral(R"({"action":"jump","value":4,"itemIndex":9})"));
    QCOMPARE(dump(galleryCommandToJson(galleryCommand(QStringLiteral("transition"), "fade"))),
             QStringLiteral(R"({"action":"transition","value":"fade"})"));

    QCOMPARE(dump(galleryCommandToJson(commandFromFullscreenBody(fullscreenBodyToJson(true)))),
             QStringLiteral(R"({"action":"fullscreen","value":true})"));
    QCOMPARE(dump(galleryCommandToJson(commandFromFullscreenBody(Json::object()))),
             QStringLiteral(R"({"action":"fullscreen","value":null})"));
    QVERIFY_THROWS_EXCEPTION(WireTypeError, commandFromFullscreenBody(Json::array()));
}

void TestSessionBodies::receiverState() {
    GalleryDisplayState s;
    s.currentIndex = 3;
    s.revision = 9;
    const Json body = receiverStateToJson(s, true, false);
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral(R"({"state":{"currentIndex":3,"playing":false,"intervalSeconds":5,)"
                            R"("loop":true,"transitionType":"slide","fullscreen":false,)"
                            R"("revision":9,"shuffle":false,"orderRevision":0},)"
                            R"("shuffleReady":true,"canSourceControl":false})"));
    ReceiverStateFields r = readReceiverState(body, 5);
    QCOMPARE(r.state, s);
    QCOMPARE(r.shuffleReady, true);
    QCOMPARE(r.canSourceControl, false);

    // Without a state object the whole body is the state; absent flags
    // stay unknown so the holder keeps its own.
    r = readReceiverState(Json::parse(R"({"currentIndex":2,"revision":4})"), 5);
    QCOMPARE(r.state.currentIndex, 2);
    QCOMPARE(r.state.revision, qint64(4));
    QVERIFY(!r.shuffleReady && !r.canSourceControl);
    QVERIFY_THROWS_EXCEPTION(WireTypeError, readReceiverState(Json::parse(R"({"state":5})"), 5));
}

void TestSessionBodies::itemPage() {
    const auto items = test::sessionItems(3);
    const Json page = itemPageToJson(items, -5);
    QCOMPARE(page["offset"].get<int>(), -5);
    QCOMPARE(page["count"].get<int>(), 3);
    QCOMPARE(itemsOfPage(page), items);
    QVERIFY(itemsOfPage(Json::object()).isEmpty());
    QVERIFY(itemsOfPage(Json::parse(R"({"items":null})")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(WireTypeError, itemsOfPage(Json::parse(R"({"items":[{"id":1}]})")));
    QVERIFY_THROWS_EXCEPTION(WireTypeError, itemsOfPage(Json::parse(R"({"items":{}})")));
}

void TestSessionBodies::errorBodies() {
    QCOMPARE(QString::fromStdString(messageBody(QStringLiteral("Ended")).dump()),
             QStringLiteral(R"({"message":"Ended"})"));
    QCOMPARE(
        QString::fromStdString(createRefusalBody(GallerySessionException::sessionBusy()).dump()),
        QStringLiteral(R"({"message":"session-busy","code":"session-busy"})"));
    const Json state = receiverStateToJson(GalleryDisplayState{}, false, true);
    const Json refused = commandRefusalBody(GallerySessionException::shuffleUnavailable(), state);
    QCOMPARE(QString::fromStdString(refused.begin().key()), QStringLiteral("code"));
    QCOMPARE(refused["code"].get<std::string>(), std::string("shuffle-unavailable"));
    QVERIFY(!refused.contains("message"));
    QCOMPARE(dump(refused["state"]), dump(state["state"]));
    QCOMPARE(refused["canSourceControl"].get<bool>(), true);
    QCOMPARE(
        QString::fromStdString(
            commandRefusalBody(GallerySessionException::sessionNotFound(), std::nullopt).dump()),
        QStringLiteral(R"({"code":"session-not-found"})"));
    // The source reads a refusal like any state reply.
    QCOMPARE(readReceiverState(refused, 3).canSourceControl, true);
}

QTEST_GUILESS_MAIN(TestSessionBodies)
#include "tst_session_bodies.moc"
