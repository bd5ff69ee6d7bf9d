#include <QTest>

#include "app/session/display_edge.h"
#include "app/session/gallery_commands.h"
#include "tests/session/display_fixture.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;
using test::DisplayRig;
using test::FakeSource;

Q_DECLARE_METATYPE(std::optional<vf::ScreenMetrics>)

namespace {

QList<int> offsetsAsked(const FakeSource& source) {
    QList<int> offsets;
    for (const FakeSource::Sent& s : source.requestsTo(QStringLiteral("/items"))) {
        offsets << s.query.queryItemValue(QStringLiteral("offset")).toInt();
        if (s.query.queryItemValue(QStringLiteral("limit")) != QStringLiteral("200")) {
            offsets << -1;  // a wrong limit shows in the comparison
        }
    }
    return offsets;
}

// Screens whose window manager never answers while the test runs; the
// wait ends when the screens go, so that it does not outlive the test.
class StallingScreens : public test::ScriptedScreens {
  public:
    using ScriptedScreens::ScriptedScreens;
    ~StallingScreens() override { stalled_->finish(); }
    QCoro::Task<> bringWindowForwardOnce() override {
        ++windowForwardedOnce;
        co_await stalled_->wait();
    }

  private:
    std::shared_ptr<AsyncCompletion> stalled_ = AsyncCompletion::create();
};

// The platform wait of a create never answers: the screen saver's, or the
// window manager's.
void stallPlatform(DisplayRig& display, bool wakeLock) {
    display.wakeLock->stall = wakeLock;
    if (!wakeLock) {
        auto stalling = std::make_shared<StallingScreens>(display.app->container);
        display.app->container.override(appScreensProvider, std::shared_ptr<AppScreens>(stalling));
    }
}

}  // namespace

class TestIncomingShow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { test::identities(); }
    void manifest_data();
    void manifest();
    void emptyPageKeepsSourceReachableUntilHealthResumes();
    void overshootingPageIsCutAtItemCount();
    void silentSourceEndsShowWithoutDelete_data();
    void silentSourceEndsShowWithoutDelete();
    void answerBeforePeerLossKeepsShow();
    void deadLinkEndsShowInTime_data();
    void deadLinkEndsShowInTime();
    void controlSwitchedOffPushesThenRefuses();
    void foreground_data();
    void foreground();
    void stalledPlatformWaitsEndAfterTwoSeconds_data();
    void stalledPlatformWaitsEndAfterTwoSeconds();
    void createEndedWhileWaitingIsGone_data();
    void createEndedWhileWaitingIsGone();
    void endFlags_data();
    void endFlags();
    void endNoticeToSilentPeerIsBounded_data();
    void endNoticeToSilentPeerIsBounded();
    void missingNavigatorEndsShow();
    void displayEdge_data();
    void displayEdge();
    void acceptedEdgeIsThePresentedScreens_data();
    void acceptedEdgeIsThePresentedScreens();
    void resultsAfterEndChangeNothing();
};

void TestIncomingShow::manifest_data() {
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("initial");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("all ten in the create") << 10 << 10 << QList<int>{};
    QTest::newRow("500 with 32 in the create") << 500 << 32 << QList<int>{32, 232, 432};
}

// Shuffle asked for and autoplay on: the order and the advance wait for the
// whole list, a state is published per page, and without pages nothing is
// loaded or logged.
void TestIncomingShow::manifest() {
    QFETCH(int, itemCount);
    QFETCH(int, initial);
    QFETCH(QList<int>, offsets);
    DisplayRig display;
    display.source->itemCount = itemCount;
    QList<qsizetype> published;
    bool shuffledBeforeComplete = false;
    QObject::connect(&display.sessions(), &GallerySessionNotifier::changed, [&] {
        const auto& in = display.sessions().state().incoming;
        if (in && (published.isEmpty() || published.last() != in->items.size())) {
            published << in->items.size();
        }
        shuffledBeforeComplete |= in && in->state.shuffle && in->items.size() < in->itemCount;
    });
    test::LogCapture log;
    const GallerySessionAcceptDto reply =
        display.accept(test::createBody(itemCount, initial, true, true));
    display.settle();

    QCOMPARE(offsetsAsked(*display.source), offsets);
    const auto& in = display.incoming();
    QVERIFY(in);
    QCOMPARE(in->items, test::sessionItems(itemCount));
    QVERIFY(in->state.shuffle);
    QCOMPARE(in->state.currentIndex, 0);
    QCOMPARE(in->state.shuffleOrder.size(), itemCount);
    QVERIFY(!shuffledBeforeComplete);
    QVERIFY(display.sessions().isAutoAdvanceRunning());
    QVERIFY(!display.shows->pendingShuffle());
    QVERIFY(!display.shows->manifestLoadingSessionId());
    QCOMPARE(reply.shuffleReady, true);
    if (offsets.isEmpty()) {
        QVERIFY(reply.state.shuffle);
        QVERIFY(!log.contains(QStringLiteral("RECEIVE manifest")));
        QCOMPARE(display.source->requestsTo(QStringLiteral("/receiver-state")).size(), 0);
    } else {
        QVERIFY(!reply.state.shuffle);
        QCOMPARE(published, (QList<qsizetype>{32, 232, 432, 500}));
        QVERIFY(log.contains(QStringLiteral("[Gallery] RECEIVE manifest complete items=500")));
        // The completed list reaches the source with its order.
        const auto pushes = display.source->requestsTo(QStringLiteral("/receiver-state"));
        QVERIFY(!pushes.isEmpty());
        QCOMPARE(test::dump(pushes.last().body->at("state").at("shuffle")), test::dump(Json(true)));
        QCOMPARE(test::dump(pushes.last().body->at("shuffleReady")), test::dump(Json(true)));
    }
    for (const FakeSource::Sent& s : display.source->sent) {
        QCOMPARE(s.authorization, QStringLiteral("Bearer ") + test::kToken);
        QVERIFY(s.cancellable);
    }
}

void TestIncomingShow::emptyPageKeepsSourceReachableUntilHealthResumes() {
    DisplayRig display;
    display.source->itemCount = 100;
    bool empty = true;
    display.source->answer = [&](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (empty && s.path.endsWith(QStringLiteral("/items"))) {
            return FakeSource::jsonReply(Json::parse(R"({"items":[],"offset":32,"count":0})"));
        }
        return std::nullopt;
    };
    display.accept(test::createBody(100, 32));
    display.settle();
    QCOMPARE(display.incoming()->problem, ShowProblem::manifestUnavailable);
    QVERIFY(display.incoming()->peerReachable);
    QVERIFY(!display.resources->isPeerLossTimerRunning());
    QCOMPARE(display.incoming()->items.size(), 32);

    empty = false;
    display.clock->advance(kHealthPollMs);
    display.settle();
    QCOMPARE(display.source->requestsTo(QStringLiteral("/health")).size(), 1);
    QCOMPARE(display.incoming()->items.size(), 100);
    QCOMPARE(display.incoming()->problem, ShowProblem::none);
    QCOMPARE(offsetsAsked(*display.source), (QList<int>{32, 32}));
}

void TestIncomingShow::overshootingPageIsCutAtItemCount() {
    DisplayRig display;
    display.source->answer = [](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
        if (s.path.endsWith(QStringLiteral("/items"))) {
            return FakeSource::jsonReply(itemPageToJson(test::sessionItems(200), 32));
        }
        return std::nullopt;
    };
    display.accept(test::createBody(40, 32, false, true));
    display.settle();
    QCOMPARE(display.incoming()->items.size(), 40);
    QVERIFY(display.sessions().canShuffle());
    QVERIFY(display.sessions().isAutoAdvanceRunning());
    QCOMPARE(offsetsAsked(*display.source), QList<int>{32});
}

void TestIncomingShow::silentSourceEndsShowWithoutDelete_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("a page") << "page";
    QTest::newRow("the health check") << "health";
    QTest::newRow("a push") << "push";
}

// 30 s after the first failed request the display is back at its first
// screen, without a DELETE to the source and with the screen free to sleep.
void TestIncomingShow::silentSourceEndsShowWithoutDelete() {
    QFETCH(QString, failing);
    DisplayRig display;
    display.source->itemCount = 100;
    const bool page = failing == QStringLiteral("page");
    display.source->reachable = !page;
    display.accept(test::createBody(page ? 100 : 10, page ? 32 : 10));
    display.settle();
    if (failing == QStringLiteral("health")) {
        display.source->reachable = false;
        display.clock->advance(kHealthPollMs);
    } else if (failing == QStringLiteral("push")) {
        display.source->reachable = false;
        display.sessions().dispatchLocalCommand(galleryAction::next);
    }
    display.settle();
    QVERIFY(!display.incoming()->peerReachable);
    QVERIFY(display.resources->isPeerLossTimerRunning());
    const int before = display.source->count("DELETE");
    display.clock->advance(kPeerLossMs - kHealthPollMs - 1);
    display.settle();
    QVERIFY(display.incoming());
    display.clock->advance(kHealthPollMs + 1);
    display.settle();
    QVERIFY(!display.incoming());
    QCOMPARE(display.screens().poppedToFirst, 1);
    QCOMPARE(display.source->count("DELETE"), before);
    QCOMPARE(display.wakeLock->released, 1);
    QVERIFY(!display.shows->isHealthPolling());
}

void TestIncomingShow::answerBeforePeerLossKeepsShow() {
    DisplayRig display;
    display.accept(test::createBody(10, 10));
    display.source->reachable = false;
    display.clock->advance(kHealthPollMs);
    display.settle();
    QVERIFY(display.resources->isPeerLossTimerRunning());
    display.source->reachable = true;
    display.clock->advance(kHealthPollMs);
    display.settle();
    QVERIFY(display.incoming()->peerReachable);
    QVERIFY(!display.resources->isPeerLossTimerRunning());
    display.clock->advance(kPeerLossMs);
    display.settle();
    QVERIFY(display.incoming());
}

void TestIncomingShow::deadLinkEndsShowInTime_data() {
    QTest::addColumn<bool>("commandAtSilence");   // a state push leaves as the link dies
    QTest::addColumn<qint64>("unreachableAtMs");  // after the link fell silent

    // The first health check after the silence goes unanswered.
    QTest::newRow("a paused show, its health checks") << false << 2 * kHealthPollMs;
    QTest::newRow("a push at the moment of silence") << true << kSourceAnswerMs;
}

// A link that drops everything: neither the health checks nor the state
// pushes are ever answered. Each counts as failed once the poll interval
// has passed without an answer, so the show ends 30 to 36 s after the link
// fell silent and not only after the client's own time-outs.
void TestIncomingShow::deadLinkEndsShowInTime() {
    QFETCH(bool, commandAtSilence);
    QFETCH(qint64, unreachableAtMs);
    DisplayRig display;
    auto link = std::make_shared<test::HeldTransport>(display.source);
    display.app->container.override(sessionTransportProvider,
                                    std::shared_ptr<SessionTransport>(link));
    display.accept(test::createBody(10, 10));
    display.settle();
    QVERIFY(display.incoming()->peerReachable);

    link->heldTails = {QStringLiteral("/health"), QStringLiteral("/receiver-state")};
    if (commandAtSilence) {
        display.sessions().dispatchLocalCommand(galleryAction::next);
        display.settle();
        QCOMPARE(link->waiting, 1);
    }
    constexpr qint64 stepMs = 100;
    qint64 silentMs = 0;
    std::optional<qint64> unreachableMs;
    while (display.incoming() && silentMs <= 2 * kPeerLossMs) {
        display.clock->advance(stepMs);
        silentMs += stepMs;
        display.settle();
        if (!unreachableMs && display.incoming() && !display.incoming()->peerReachable) {
            unreachableMs = silentMs;
        }
    }
    QVERIFY2(!display.incoming(), "the show outlived a dead link");
    QCOMPARE(unreachableMs.value_or(-1), unreachableAtMs);
    QVERIFY2(silentMs >= kPeerLossMs && silentMs <= kPeerLossMs + 2 * kHealthPollMs,
             qPrintable(QString::number(silentMs)));
    QCOMPARE(silentMs, unreachableAtMs + kPeerLossMs);
    QCOMPARE(display.screens().poppedToFirst, 1);
    link->release();
    display.settle();
}

void TestIncomingShow::controlSwitchedOffPushesThenRefuses() {
    DisplayRig display;
    display.accept(test::createBody(10, 10));
    QVERIFY(display.incoming()->canSourceControl);
    test::runTask(display.app->container.read(favoriteDevicesProvider)
                      .addFavoriteDevice(test::pairedSource(true, false)));
    const qint64 revision = display.incoming()->state.revision;
    try {
        test::runTask(display.shows->applyRemoteCommand(galleryCommand(galleryAction::next)));
        QFAIL("the command was applied");
    } catch (const GallerySessionException& e) {
        QCOMPARE(e, GallerySessionException::controlShowNotAllowed());
    }
    const auto pushes = display.source->requestsTo(QStringLiteral("/receiver-state"));
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(test::dump(pushes.first().body->at("canSourceControl")), test::dump(Json(false)));
    QCOMPARE(display.incoming()->state.revision, revision);
    QVERIFY(!display.incoming()->canSourceControl);
}

void TestIncomingShow::foreground_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");  // JSON
    QTest::addColumn<int>("forwarded");
    QTest::newRow("next") << false << "next"
                          << "null" << 1;
    QTest::newRow("toggleControls") << true << "toggleControls"
                                    << "null" << 1;
    QTest::newRow("playing true while stopped") << false << "playing"
                                                << "true" << 1;
    QTest::newRow("playing true while playing") << true << "playing"
                                                << "true" << 0;
    QTest::newRow("loop") << false << "loop"
                          << "false" << 0;
}

void TestIncomingShow::foreground() {
    QFETCH(bool, playing);
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(int, forwarded);
    DisplayRig display;
    display.accept(test::createBody(10, 10, false, playing));
    QCOMPARE(display.screens().windowForwardedOnce, 1);
    const GalleryDisplayState state = test::runTask(display.shows->applyRemoteCommand(
        galleryCommand(action, Json::parse(value.toStdString()))));
    // Through the shared activation that leaves a window on top (and its
    // full screen) alone; never the plain one.
    QCOMPARE(display.screens().windowForwardedOnce - 1, forwarded);
    QCOMPARE(display.screens().windowForwarded, 0);
    QCOMPARE(state.revision, 1);
    QCOMPARE(display.incoming()->navigationCount, action == QStringLiteral("next") ? 1 : 0);
    QCOMPARE(display.incoming()->toggleControlsCount,
             action == QStringLiteral("toggleControls") ? 1 : 0);
    display.settle();
    QCOMPARE(display.source->requestsTo(QStringLiteral("/receiver-state")).size(), 1);
}

void TestIncomingShow::stalledPlatformWaitsEndAfterTwoSeconds_data() {
    QTest::addColumn<bool>("stallWakeLock");
    QTest::newRow("the screen saver never answers") << true;
    QTest::newRow("the window manager never answers") << false;
}

void TestIncomingShow::stalledPlatformWaitsEndAfterTwoSeconds() {
    QFETCH(bool, stallWakeLock);
    DisplayRig display;
    stallPlatform(display, stallWakeLock);
    std::optional<GallerySessionAcceptDto> reply;
    // No captures: the coroutine keeps only its parameters.
    auto acceptInto = [](IncomingShow* shows,
                         std::optional<GallerySessionAcceptDto>* out) -> QCoro::Task<> {
        const auto request = readCreateSessionRequest(createBodyToJson(test::createBody(10, 10)));
        const QString address = QStringLiteral("127.0.0.1");
        *out = co_await shows->acceptIncomingSession(test::pairedSource(), request, address);
    };
    auto accepting = acceptInto(display.shows.get(), &reply);
    QCoreApplication::processEvents();
    display.clock->advance(kPlatformWaitMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(!reply);
    display.clock->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 1000);
    QCOMPARE(reply->sessionId, test::kSessionId);
    QVERIFY(display.incoming());
}

void TestIncomingShow::createEndedWhileWaitingIsGone_data() {
    QTest::addColumn<bool>("stallWakeLock");
    QTest::newRow("the DELETE comes while the screen saver answers") << true;
    QTest::newRow("the DELETE comes while the window comes forward") << false;
}

// The source's DELETE ends a show whose create still waits on the platform:
// the create then answers as for a show that is gone, and the show it made
// neither starts (no START line, no screen, no polls) nor comes back.
void TestIncomingShow::createEndedWhileWaitingIsGone() {
    QFETCH(bool, stallWakeLock);
    DisplayRig display;
    stallPlatform(display, stallWakeLock);
    display.source->itemCount = 100;  // a manifest the create would load
    std::optional<GallerySessionAcceptDto> reply;
    std::optional<GallerySessionException> refused;
    bool done = false;
    // No captures: the coroutine keeps only its parameters.
    auto acceptInto = [](IncomingShow* shows, std::optional<GallerySessionAcceptDto>* out,
                         std::optional<GallerySessionException>* error,
                         bool* finished) -> QCoro::Task<> {
        const auto request = readCreateSessionRequest(createBodyToJson(test::createBody(100, 32)));
        const QString address = QStringLiteral("127.0.0.1");
        try {
            *out = co_await shows->acceptIncomingSession(test::pairedSource(), request, address);
        } catch (const GallerySessionException& e) {
            *error = e;
        }
        *finished = true;
    };
    auto accepting = acceptInto(display.shows.get(), &reply, &refused, &done);
    QCoreApplication::processEvents();
    QVERIFY(display.incoming());
    QVERIFY(!done);
    // What the DELETE route does.
    test::runTask(display.shows->endIncomingSession(false, true));
    QVERIFY(!display.incoming());
    display.clock->advance(kPlatformWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(done, 1000);
    display.settle();

    QVERIFY2(!reply, "a create whose show ended meanwhile answered as accepted");
    QVERIFY(refused);
    QCOMPARE(*refused, GallerySessionException::sessionNotFound());
    QVERIFY(!display.incoming());
    QVERIFY(display.networkLines().filter(QStringLiteral("[Gallery] START")).isEmpty());
    QCOMPARE(display.screens().slideshowsOpened, QList<bool>{});
    QVERIFY(display.source->requestsTo(QStringLiteral("/items")).isEmpty());
    QVERIFY(!display.shows->isHealthPolling());
    QVERIFY(!display.shows->manifestLoadingSessionId());
    display.clock->advance(kHealthPollMs);
    display.settle();
    QVERIFY(display.source->sent.isEmpty());
}

void TestIncomingShow::endFlags_data() {
    QTest::addColumn<bool>("notifySource");
    QTest::addColumn<bool>("returnHome");
    QTest::addColumn<bool>("scan");
    QTest::newRow("the source's DELETE, peer loss") << false << true << true;
    QTest::newRow("leaving the slideshow, closing the window") << true << false << true;
    QTest::newRow("quitting, terminating") << true << false << false;
    QTest::newRow("the server stops") << true << true << true;
}

void TestIncomingShow::endFlags() {
    QFETCH(bool, notifySource);
    QFETCH(bool, returnHome);
    QFETCH(bool, scan);
    DisplayRig display;
    display.accept(test::createBody(10, 10));
    display.settle();
    test::runTask(display.shows->endIncomingSession(notifySource, returnHome, scan));
    QVERIFY(!display.incoming());
    const auto deletes = display.source->count("DELETE");
    QCOMPARE(deletes, notifySource ? 1 : 0);
    if (notifySource) {
        const FakeSource::Sent& sent = display.source->sent.last();
        QCOMPARE(sent.path, QStringLiteral("/tarnwell/lumora/gallery/session/") + test::kSessionId);
        QCOMPARE(sent.authorization, QStringLiteral("Bearer ") + test::kToken);
        QVERIFY(!sent.cancelledOnArrival);  // not cancelled with the show
    }
    QCOMPARE(display.screens().poppedToFirst, returnHome ? 1 : 0);
    QCOMPARE(display.quickScans, scan ? 1 : 0);
    QCOMPARE(display.wakeLock->acquired, 1);
    QCOMPARE(display.wakeLock->released, 1);
    QVERIFY(!display.resources->sessionCancel());
    QVERIFY(!display.sessions().isAutoAdvanceRunning());
    const QStringList lines = display.networkLines();
    QCOMPARE(lines
                 .filter(QStringLiteral("[Gallery] START incoming device=\"Source\" items=10 "
                                        "display@2560"))
                 .size(),
             1);
    QCOMPARE(lines.filter(QStringLiteral("[Gallery] STOP incoming device=\"Source\"")).size(), 1);
    // A second end finds no show and writes nothing.
    test::runTask(display.shows->endIncomingSession(notifySource, returnHome, scan));
    QCOMPARE(display.networkLines().size(), lines.size());
}

void TestIncomingShow::endNoticeToSilentPeerIsBounded_data() {
    QTest::addColumn<bool>("incoming");
    QTest::newRow("the display ends its show") << true;
    QTest::newRow("the source ends its show") << false;
}

// Quitting ends the shows and tells each peer; a peer that never answers
// the DELETE (a link gone dead, a pooled connection from an address this
// device no longer has) holds the end, and so the quit, for no longer than
// the notice's bound, and the DELETE is cancelled then.
void TestIncomingShow::endNoticeToSilentPeerIsBounded() {
    QFETCH(bool, incoming);
    DisplayRig display;
    auto link = std::make_shared<test::HeldTransport>(display.source);
    display.app->container.override(sessionTransportProvider,
                                    std::shared_ptr<SessionTransport>(link));
    if (incoming) {
        display.accept(test::createBody(10, 10));
    } else {
        OutgoingGallerySession show;
        show.sessionId = test::kSessionId;
        show.token = SessionToken(test::kToken);
        show.target.ip = QStringLiteral("127.0.0.1");
        show.target.port = 41287;
        show.preparing = false;
        show.stage = sessionStage::ready;
        test::publishSessions(display.sessions(),
                              GallerySessionState{show, std::nullopt, std::nullopt});
    }
    display.settle();
    link->heldTails = {test::kSessionId};  // the DELETE of the show
    bool ended = false;
    auto ending = [&]() -> QCoro::Task<> {
        if (incoming) {
            co_await display.shows->endIncomingSession(true, false, false);
        } else {
            co_await display.outgoing->endOutgoingSession(true, false);
        }
        ended = true;
    };
    [[maybe_unused]] auto running = ending();
    display.settle();
    QCOMPARE(link->waiting, 1);
    display.clock->advance(kEndNoticeMs - 1);
    display.settle();
    QVERIFY(!ended);
    display.clock->advance(1);
    display.settle();
    QVERIFY(ended);
    link->release();
    display.settle();
    const FakeSource::Sent& sent = display.source->sent.last();
    QCOMPARE(sent.method, QByteArray("DELETE"));
    QVERIFY(sent.cancelledOnArrival);
}

void TestIncomingShow::missingNavigatorEndsShow() {
    DisplayRig display;
    display.screens().stackAvailable = false;
    const GallerySessionAcceptDto reply = display.accept(test::createBody(10, 10));
    QCOMPARE(reply.displayEdge, 1280);
    QVERIFY(display.incoming());  // the reply comes first
    display.settle();
    QVERIFY(!display.incoming());
    QCOMPARE(display.screens().slideshowsOpened, QList<bool>{});
    QCOMPARE(display.source->count("DELETE"), 1);
    QCOMPARE(display.quickScans, 1);
}

void TestIncomingShow::displayEdge_data() {
    QTest::addColumn<std::optional<ScreenMetrics>>("metrics");
    QTest::addColumn<int>("edge");
    QTest::newRow("no context") << std::optional<ScreenMetrics>() << 1280;
    QTest::newRow("1600 x 900 at 1.5 is 2400")
        << std::optional(ScreenMetrics{1600, 900, 1.5}) << 2560;
    QTest::newRow("1920 x 1080 at 1") << std::optional(ScreenMetrics{1920, 1080, 1}) << 1920;
    QTest::newRow("a half rounds up") << std::optional(ScreenMetrics{1280.5, 10, 1}) << 1920;
    QTest::newRow("just below a half rounds down")
        << std::optional(ScreenMetrics{1280.49, 10, 1}) << 1280;
    QTest::newRow("portrait counts the height")
        << std::optional(ScreenMetrics{900, 1600, 2}) << 3840;
    QTest::newRow("larger than every edge") << std::optional(ScreenMetrics{5120, 2880, 2}) << 3840;
}

void TestIncomingShow::displayEdge() {
    QFETCH(std::optional<ScreenMetrics>, metrics);
    QFETCH(int, edge);
    QCOMPARE(displayEdgeForScreen(metrics), edge);
}

// A show accepted while the window is not full screen but that will play
// full screen is made for the screen the window fills then.
void TestIncomingShow::acceptedEdgeIsThePresentedScreens_data() {
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<int>("edge");
    const QSizeF window(820, 680);
    const QSizeF hd(1920, 1080);
    QTest::newRow("full screen on 1920 x 1080") << window << hd << true << 1920;
    QTest::newRow("in the window") << window << hd << false << 1280;
    QTest::newRow("already full screen") << hd << hd << true << 1920;
    QTest::newRow("full screen, screen not known") << window << QSizeF() << true << 1280;
}

void TestIncomingShow::acceptedEdgeIsThePresentedScreens() {
    QFETCH(QSizeF, window);
    QFETCH(QSizeF, screen);
    QFETCH(bool, fullscreen);
    QFETCH(int, edge);
    DisplayRig display;
    display.screens().metrics =
        ScreenMetrics{window.width(), window.height(), 1, screen.width(), screen.height()};
    GallerySessionCreateDto body = test::createBody(10, 10);
    body.initialPresentation.fullscreen = fullscreen;
    const GallerySessionAcceptDto reply = display.accept(body);
    QCOMPARE(reply.displayEdge, edge);
    QCOMPARE(display.sessions().displayEdge(), edge);
}

// A page and a push that come back after the show ended find no show; the
// next show is not touched by them.
void TestIncomingShow::resultsAfterEndChangeNothing() {
    DisplayRig display;
    display.source->itemCount = 100;
    auto gate = AsyncCompletion::create();
    class HoldingSource : public SessionTransport {
      public:
        HoldingSource(std::shared_ptr<AsyncCompletion> gate, FakeSource& inner)
            : gate_(std::move(gate)), inner_(inner) {}
        QCoro::Task<PeerResponse> send(PeerRequest request) override {
            auto gate = gate_;
            co_await gate->wait();
            co_return co_await inner_.send(std::move(request));
        }

      private:
        std::shared_ptr<AsyncCompletion> gate_;
        FakeSource& inner_;
    };
    display.app->container.override(
        sessionTransportProvider,
        std::shared_ptr<SessionTransport>(std::make_shared<HoldingSource>(gate, *display.source)));
    display.accept(test::createBody(100, 32));
    display.settle();
    QCOMPARE(display.shows->manifestLoadingSessionId(), test::kSessionId);
    test::runTask(display.shows->endIncomingSession(false, true, false));
    QVERIFY(!display.shows->manifestLoadingSessionId());
    const int changes = display.changes;
    gate->finish();
    display.settle();
    QVERIFY(!display.incoming());
    QCOMPARE(display.changes, changes);
    QVERIFY(!display.resources->isPeerLossTimerRunning());
}

QTEST_MAIN(TestIncomingShow)
#include "tst_incoming_show.moc"
