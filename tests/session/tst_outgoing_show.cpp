#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "app/gallery/renditions/gallery_renditions.h"
#include "app/ui/showcontrols/show_problem_text.h"
#include "tests/session/source_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::FakeSource;
using test::namesOf;
using test::runTask;
using test::SourceRig;

namespace {

QList<QString> opaqueIds(const OpaqueItemMap& map) {
    QList<QString> ids;
    for (const OpaqueItemMap::Entry& e : map.entries()) {
        ids << e.opaqueId;
    }
    return ids;
}

// The edges of the display pictures of the show's photos in the memory
// cache, ascending, once no production is under way.
QList<int> displayPicturesMade(SourceRig& rig, const QString& sessionId) {
    QList<int> edges;
    GalleryRenditions& renditions = rig.app->container.read(galleryRenditionsProvider);
    for (const QString& key : renditions.memoryCache().keys()) {
        if (key.startsWith(sessionId) && key.contains(QStringLiteral(":display:"))) {
            edges << key.section(QLatin1Char(':'), -1).toInt();
        }
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

QList<QString> idsOf(const Json& initialItems) {
    QList<QString> ids;
    for (const Json& item : initialItems) {
        ids << QString::fromStdString(item["id"].get<std::string>());
    }
    return ids;
}

}  // namespace

class TestOutgoingShow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void createCarriesOnlyAvailablePhotos();
    void allPhotosGoneFailsWithoutRequest();
    void showSizeLimit_data();
    void showSizeLimit();
    void refusals_data();
    void refusals();
    void displayEdgeFromReply_data();
    void displayEdgeFromReply();
    void firstDisplayPictureIsMadeWhileTheDisplayIsAsked_data();
    void firstDisplayPictureIsMadeWhileTheDisplayIsAsked();
    void startWhileAnyShowExistsDoesNothing_data();
    void startWhileAnyShowExistsDoesNothing();
    void emptySelectionAsksForPhotos();
    void unpairedTargetIsPairedInstead_data();
    void unpairedTargetIsPairedInstead();
    void availabilityProgressLines();
    void stopWhileConnectingDropsPreparation();
};

void TestOutgoingShow::createCarriesOnlyAvailablePhotos() {
    SourceRig rig;
    rig.selectPhotos(10, {1, 4, 8});
    rig.startOnDisplay();

    QCOMPARE(rig.screens().errors,
             QStringList{QStringLiteral("3 unavailable photos were skipped")});
    QCOMPARE(rig.screens().remoteControlsOpened, 1);
    const QList<FakeSource::Sent> creates = rig.display->requestsTo(QStringLiteral("/session"));
    QCOMPARE(creates.size(), 1);
    const Json& body = *creates.first().body;
    QCOMPARE(body["itemCount"].get<int>(), 7);
    QVERIFY(!creates.first().authorization);  // the token travels in the body only
    QCOMPARE(QString::fromStdString(body["pairId"].get<std::string>()), test::kDisplayPairId);

    const OutgoingGallerySession& show = *rig.show();
    QCOMPARE(show.stage, sessionStage::ready);
    QVERIFY(!show.preparing);
    QVERIFY(show.peerReachable);
    QVERIFY(show.canSourceControl);
    QCOMPARE(show.progressDone, 7);
    QCOMPARE(show.progressTotal, 7);
    QCOMPARE(namesOf(show.items),
             QStringList({QStringLiteral("photo-0.jpg"), QStringLiteral("photo-2.jpg"),
                          QStringLiteral("photo-3.jpg"), QStringLiteral("photo-5.jpg"),
                          QStringLiteral("photo-6.jpg"), QStringLiteral("photo-7.jpg"),
                          QStringLiteral("photo-9.jpg")}));
    QCOMPARE(idsOf(body["initialItems"]), opaqueIds(show.itemsById));
    QCOMPARE(show.itemsById.size(), 7);
    for (qsizetype i = 0; i < show.items.size(); ++i) {
        QCOMPARE(show.itemsById.entries().at(i).item, show.items.at(i));
    }
    QCOMPARE(show.sessionId.size(), 32);
    QCOMPARE(show.token.reveal().size(), 43);
    QCOMPARE(QString::fromStdString(body["token"].get<std::string>()), show.token.reveal());
    QCOMPARE(show.target.alias, test::kDisplayAlias);  // the name given here
    QCOMPARE(rig.wakeLock->acquired, 1);

    // Recorded among the recent shows under the display's name.
    QVERIFY(rig.waitFor([&] { return !rig.library().state().history.isEmpty(); }));
    const RecentAlbum& album = rig.library().state().history.first();
    QCOMPARE(album.orderedItems, show.items);
    QCOMPARE(album.targets.first().alias, test::kDisplayAlias);
    QCOMPARE(album.targets.first().fingerprint, std::optional(rig.paired.fingerprint));
    QVERIFY(
        rig.networkLines().contains(QStringLiteral("[Gallery] START outgoing preparing "
                                                   "device=\"Living room\" items=10")));
}

void TestOutgoingShow::allPhotosGoneFailsWithoutRequest() {
    SourceRig rig;
    rig.selectPhotos(3, {0, 1, 2});
    rig.startOnDisplay();

    QCOMPARE(rig.screens().errors,
             QStringList{QStringLiteral("None of the selected photos are available")});
    QVERIFY(rig.display->sent.isEmpty());
    QVERIFY(rig.show());
    QCOMPARE(rig.show()->stage, sessionStage::failed);
    QCOMPARE(rig.show()->problem, ShowProblem::noPhotosAvailable);
    QCOMPARE(showProblemText(rig.show()->problem),
             std::optional(QStringLiteral("None of the selected photos are available")));
    QVERIFY(!rig.show()->preparing);

    // Stopping it ends it here and tells the display, which holds nothing.
    QVERIFY(runTask(rig.outgoing->endOutgoingShow(rig.show()->sessionId)));
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 1);
}

void TestOutgoingShow::showSizeLimit_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("gone");
    QTest::addColumn<bool>("sent");  // the display is asked

    QTest::newRow("10,000 photos") << 10000 << QList<int>{} << true;
    QTest::newRow("10,001 photos") << 10001 << QList<int>{} << false;
    QTest::newRow("10,002 selected, 2 of them gone") << 10002 << QList<int>{7, 9001} << true;
}

void TestOutgoingShow::showSizeLimit() {
    QFETCH(int, selected);
    QFETCH(QList<int>, gone);
    QFETCH(bool, sent);
    SourceRig rig;
    rig.selectPhotos(selected, gone);
    test::LogCapture capture(LogLevel::info);
    rig.startOnDisplay();

    const QList<FakeSource::Sent> creates = rig.display->requestsTo(QStringLiteral("/session"));
    if (sent) {
        QCOMPARE(creates.size(), 1);
        QCOMPARE((*creates.first().body)["itemCount"].get<int>(), 10000);
        QVERIFY(rig.show());
        QCOMPARE(rig.show()->stage, sessionStage::ready);
        return;
    }
    // Refused here, before anything reaches the display, and said so; the
    // show is over at once.
    QVERIFY(rig.display->sent.isEmpty());
    QVERIFY(!rig.show());
    QCOMPARE(rig.screens().errors,
             QStringList{QStringLiteral("A show can hold at most 10,000 photos")});
    QCOMPARE(rig.wakeLock->released, 1);
    QVERIFY(
        capture.contains(QStringLiteral("[Gallery] PREP remote refused items=10001 limit=10000")));
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP outgoing")), 1);
}

void TestOutgoingShow::refusals_data() {
    QTest::addColumn<int>("status");  // 0: no reply
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("displayAnswersProbe");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<bool>("pairsAgain");

    const QString name = test::kDisplayAlias;
    QTest::newRow("401") << 401 << QString() << false
                         << name + QStringLiteral(": Devices are not paired") << 0 << true;
    QTest::newRow("409") << 409 << QStringLiteral("session-busy") << false
                         << name + QStringLiteral(": Busy with another show") << 0 << false;
    QTest::newRow("busy code") << 400 << QStringLiteral("session-busy") << false
                               << name + QStringLiteral(": Busy with another show") << 0 << false;
    QTest::newRow("403") << 403 << QString() << false
                         << name + QStringLiteral(": No permission to start the show") << 0
                         << false;
    QTest::newRow("no permission code")
        << 400 << QStringLiteral("start-show-not-allowed") << false
        << name + QStringLiteral(": No permission to start the show") << 0 << false;
    QTest::newRow("500") << 500 << QString() << false
                         << QStringLiteral("Could not start the show on ") + name << 1 << false;
    QTest::newRow("other status") << 400 << QStringLiteral("initial-items-invalid") << false
                                  << QStringLiteral("Could not start the show on ") + name << 0
                                  << false;
    QTest::newRow("no reply, gone")
        << 0 << QString() << false << name + QStringLiteral(" is offline") << 1 << false;
    QTest::newRow("no reply, still there")
        << 0 << QString() << true << QStringLiteral("Could not start the show on ") + name << 1
        << false;
}

void TestOutgoingShow::refusals() {
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, displayAnswersProbe);
    QFETCH(QString, text);
    QFETCH(int, deletes);
    QFETCH(bool, pairsAgain);

    // The display's own server answers the recheck when it is still there.
    std::unique_ptr<test::Instance> displayApp;
    int displayPort = 0;
    if (displayAnswersProbe) {
        displayApp = std::make_unique<test::Instance>(test::identities().display);
        displayPort = displayApp->start(QStringLiteral("Display"));
    }
    SourceRig rig({}, displayPort);
    if (status == 0) {
        rig.display->reachable = false;
    } else {
        rig.createStatus = status;
        rig.createReply = code.isEmpty()
                              ? messageBody(QStringLiteral("refused"))
                              : Json{{"message", code.toStdString()}, {"code", code.toStdString()}};
    }
    rig.selectPhotos(2);
    rig.startOnDisplay();
    QVERIFY(rig.waitFor([&] { return !rig.screens().errors.isEmpty(); }, 20000));

    QCOMPARE(rig.screens().errors, QStringList{text});
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), deletes);
    QCOMPARE(rig.quickScans, 1);
    QCOMPARE(rig.linesStarting(QStringLiteral("START ")), 1);
    QCOMPARE(rig.linesStarting(QStringLiteral("STOP outgoing device=\"Living room\"")), 1);
    QCOMPARE(rig.wakeLock->released, 1);

    // A display that no longer knows this device is paired again 2 s later.
    rig.clock->advance(1999);
    QCOMPARE(rig.screens().confirmations, 0);
    rig.clock->advance(1);
    QVERIFY(rig.waitFor([&] { return rig.screens().confirmations > 0 || !pairsAgain; }));
    QCOMPARE(rig.screens().confirmations, pairsAgain ? 1 : 0);
}

void TestOutgoingShow::displayEdgeFromReply_data() {
    QTest::addColumn<std::optional<int>>("replied");
    QTest::addColumn<int>("edge");
    QTest::newRow("none") << std::optional<int>() << 1920;
    QTest::newRow("2000") << std::optional(2000) << 2560;
    QTest::newRow("1280") << std::optional(1280) << 1280;
    QTest::newRow("huge") << std::optional(9000) << 3840;
}

void TestOutgoingShow::displayEdgeFromReply() {
    QFETCH(std::optional<int>, replied);
    QFETCH(int, edge);
    SourceRig rig;
    rig.createReply = test::acceptReply(true, replied);
    rig.startReadyShow(2);
    QCOMPARE(rig.show()->stage, sessionStage::ready);
    QCOMPARE(rig.sessions().displayEdge(), edge);
}

void TestOutgoingShow::firstDisplayPictureIsMadeWhileTheDisplayIsAsked_data() {
    QTest::addColumn<std::optional<int>>("earlier");  // an earlier show's edge on that display
    QTest::addColumn<int>("replied");
    QTest::addColumn<QList<int>>("made");
    QTest::newRow("first show, 1920 asked") << std::optional<int>() << 1920 << QList<int>{1920};
    QTest::newRow("first show, 2560 asked")
        << std::optional<int>() << 2560 << QList<int>{1920, 2560};
    QTest::newRow("2560 again") << std::optional(2560) << 2560 << QList<int>{2560};
    QTest::newRow("3840 before, 1280 now") << std::optional(3840) << 1280 << QList<int>{1280, 3840};
}

void TestOutgoingShow::firstDisplayPictureIsMadeWhileTheDisplayIsAsked() {
    QFETCH(std::optional<int>, earlier);
    QFETCH(int, replied);
    QFETCH(QList<int>, made);
    SourceRig rig;
    GalleryRenditions& renditions = rig.app->container.read(galleryRenditionsProvider);
    if (earlier) {
        rig.createReply = test::acceptReply(true, *earlier);
        rig.startReadyShow(2);
        QVERIFY(runTask(rig.outgoing->endOutgoingShow(rig.show()->sessionId)));
    }
    rig.createReply = test::acceptReply(true, replied);
    rig.transport->heldTails = {QStringLiteral("/gallery/session")};
    rig.selectPhotos(2);
    runTask(rig.outgoing->startShowAction(rig.chosen()));
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    const QString sessionId = rig.show()->sessionId;

    // Before the display answers, the first photo's picture is made at the
    // edge that display last asked for.
    QVERIFY(rig.waitFor([&] { return renditions.inFlightCount() == 0; }));
    QCOMPARE(displayPicturesMade(rig, sessionId), QList<int>{earlier.value_or(1920)});

    rig.transport->release();
    QVERIFY(rig.waitFor([&] { return rig.show() && rig.show()->stage == sessionStage::ready; }));
    QVERIFY(rig.waitFor([&] { return renditions.inFlightCount() == 0; }));
    QCOMPARE(displayPicturesMade(rig, sessionId), made);
    QCOMPARE(rig.sessions().displayEdge(), replied);
}

void TestOutgoingShow::startWhileAnyShowExistsDoesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("incoming") << QStringLiteral("incoming");
    QTest::newRow("local") << QStringLiteral("local");
    QTest::newRow("outgoing") << QStringLiteral("outgoing");
}

void TestOutgoingShow::startWhileAnyShowExistsDoesNothing() {
    QFETCH(QString, kind);
    SourceRig rig;
    rig.selectPhotos(3);
    GallerySessionState held;
    if (kind == QStringLiteral("incoming")) {
        held.incoming = test::incomingShow(4, 4);
    } else if (kind == QStringLiteral("local")) {
        held.local = test::localShow(4);
    } else {
        OutgoingGallerySession other;
        other.sessionId = QStringLiteral("0123456789abcdef0123456789abcdef");
        held.outgoing = other;
    }
    test::publishSessions(rig.sessions(), held);
    runTask(rig.outgoing->startShowAction(rig.chosen()));
    runTask(rig.outgoing->startShowAction(std::nullopt));
    rig.waitFor([] { return true; });

    QCOMPARE(rig.sessions().state(), held);
    QVERIFY(rig.display->sent.isEmpty());
    QCOMPARE(rig.screens().remoteControlsOpened, 0);
    QVERIFY(rig.screens().slideshowsOpened.isEmpty());
    QCOMPARE(rig.wakeLock->acquired, 0);
}

void TestOutgoingShow::emptySelectionAsksForPhotos() {
    SourceRig rig;
    runTask(rig.outgoing->startShowAction(rig.chosen()));
    runTask(rig.outgoing->startShowAction(std::nullopt));

    QCOMPARE(rig.screens().infos,
             QStringList(2, QStringLiteral("Add photos before starting a show")));
    QCOMPARE(rig.screens().infoActions, QStringList(2, QStringLiteral("Add")));
    QVERIFY(!rig.sessions().state().hasAnyShow());
    QVERIFY(rig.display->sent.isEmpty());
}

void TestOutgoingShow::unpairedTargetIsPairedInstead_data() {
    QTest::addColumn<bool>("known");  // known but without a pairing id
    QTest::newRow("not paired") << false;
    QTest::newRow("paired without pairing id") << true;
}

void TestOutgoingShow::unpairedTargetIsPairedInstead() {
    QFETCH(bool, known);
    SourceRig rig;
    rig.selectPhotos(2);
    Device stranger = rig.chosen();
    stranger.fingerprint = test::identities().stranger.certificateHash.toLower();
    if (known) {
        FavoriteDevice record = SourceRig::pairedDisplay(rig.paired.port);
        record.id = QStringLiteral("bbbb0000bbbb1111cccc2222dddd3333");
        record.fingerprint = stranger.fingerprint;
        record.pairId.reset();
        runTask(rig.app->container.read(favoriteDevicesProvider).addFavoriteDevice(record));
    }
    runTask(rig.outgoing->startShowAction(stranger));

    QCOMPARE(rig.screens().confirmations, 1);  // the pairing question
    QVERIFY(!rig.sessions().state().hasAnyShow());
    QVERIFY(rig.display->sent.isEmpty());
}

void TestOutgoingShow::availabilityProgressLines() {
    SourceRig rig;
    test::LogCapture log;
    rig.selectPhotos(1000);
    rig.startOnDisplay();
    QCOMPARE(rig.show()->stage, sessionStage::ready);
    QStringList progress;
    const QRegularExpression token(QStringLiteral("PREP availability (progress=\\d+/\\d+)"));
    for (const QString& line : log.lines()) {
        const QRegularExpressionMatch m = token.match(line);
        if (m.hasMatch()) {
            progress << m.captured(1);
        }
    }
    QCOMPARE(progress, QStringList({QStringLiteral("progress=500/1000"),
                                    QStringLiteral("progress=1000/1000")}));
    QVERIFY(log.contains(QStringLiteral(
        "PREP availability completed items=1000 available=1000 unavailable=0 cacheHits=0 "
        "validated=1000")));
}

void TestOutgoingShow::stopWhileConnectingDropsPreparation() {
    SourceRig rig;
    test::LogCapture log;
    rig.transport->heldTails = {QStringLiteral("/gallery/session")};
    rig.selectPhotos(4);
    runTask(rig.outgoing->startShowAction(rig.chosen()));
    QVERIFY(rig.waitFor([&] { return rig.transport->waiting == 1; }));
    QCOMPARE(rig.show()->stage, sessionStage::connecting);

    // A stop while the display has not answered yet: it may hold the show.
    QVERIFY(runTask(rig.outgoing->endOutgoingShow(rig.show()->sessionId)));
    QVERIFY(!rig.show());
    QCOMPARE(rig.display->count("DELETE"), 1);
    rig.transport->release();
    QVERIFY(rig.waitFor([&] {
        return log.contains(QStringLiteral("PREP remote cancelled after session request"));
    }));
    rig.clock->advance(kRemoteStatePollMs * 2);
    QCOMPARE(rig.display->sent.size(), 2);  // the create and the DELETE only
    QVERIFY(!rig.sessions().state().hasAnyShow());
}

QTEST_MAIN(TestOutgoingShow)
#include "tst_outgoing_show.moc"
