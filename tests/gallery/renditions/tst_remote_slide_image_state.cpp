/*
 * Checks how one remote slide asks for its picture and thumbnail, when it shows the loading
 * indicator and when it preloads its neighbours. Each test builds a Rig, calls start() and then
 * plays the other side by hand: give() answers a held fetch, clock.advance() moves time and
 * endFrame() ends a painted frame. An answer carries the waiting load on within the give() call,
 * so the checks follow directly. The picture is asked for before the thumbnail, so in the first
 * load index 0 is the picture and index 1 the thumbnail.
 */
#include <QTest>

#include "app/base/async_completion.h"
#include "app/gallery/renditions/remote_slide_image_state.h"
#include "app/gallery/renditions/remote_slide_source.h"
#include "tests/gallery/renditions/fake_slide_view.h"
#include "tests/support/fake_clock.h"

using namespace vf;

namespace {

// Fetches that wait until the test answers them, a show state the test
// sets, and neighbour preloads counted.
class FakeFetcher final : public RemoteSlideSource {
  public:
    // One fetch held open. The list and the waiting coroutine share it, so bytes set by the test
    // are still there when the coroutine wakes; bytes left unset mean that the fetch brought
    // nothing.
    struct Ask {
        QString opaqueId;
        GalleryAssetVariant variant = GalleryAssetVariant::display;
        qint64 edge = 0;
        std::shared_ptr<AsyncCompletion> done = AsyncCompletion::create();
        std::optional<QByteArray> bytes;
    };
    QList<std::shared_ptr<Ask>> asks;
    std::optional<GalleryDisplayState> state = GalleryDisplayState{};
    QList<int> preloads;  // positions

    // What was never answered ends with nothing, so that no fetch outlives
    // the test.
    ~FakeFetcher() override {
        // The copy keeps this loop valid if finishing an ask wakes code that appends another.
        const QList<std::shared_ptr<Ask>> open = asks;
        for (const auto& ask : open) {
            ask->done->finish();
        }
    }

    // A QCoro task runs at once up to its first suspension, so the ask is in the list before the
    // caller gets the task back.
    QCoro::Task<std::optional<QByteArray>> fetchSessionAsset(QString opaqueId,
                                                             GalleryAssetVariant variant,
                                                             qint64 displayEdge) override {
        auto ask = std::make_shared<Ask>();
        ask->opaqueId = opaqueId;
        ask->variant = variant;
        ask->edge = displayEdge;
        asks << ask;
        co_await ask->done->waitIgnoringFailure();
        co_return ask->bytes;
    }
    std::optional<GalleryDisplayState> incomingDisplayState() const override { return state; }
    QCoro::Task<> preloadRemoteNeighbours(std::shared_ptr<SlideViewContext>, int position,
                                          qint64) override {
        preloads << position;
        co_return;
    }

    void give(int i, std::optional<QByteArray> bytes) {
        // The bytes go in first, because finish() lets the fetch run on and return them.
        asks.at(i)->bytes = std::move(bytes);
        asks.at(i)->done->finish();
    }
    QList<GalleryAssetVariant> variants() const {
        QList<GalleryAssetVariant> out;
        for (const auto& a : asks) {
            out << a->variant;
        }
        return out;
    }
};

constexpr auto kDisplay = GalleryAssetVariant::display;
constexpr auto kThumbnail = GalleryAssetVariant::thumbnail;

// Members are destroyed in reverse order: the slide goes before the view, clock and fetcher it was
// built from. Fetches still open at the end of a test are therefore finished when the slide no
// longer exists.
struct Rig {
    FakeFetcher fetcher;
    test::FakeClock clock;
    std::shared_ptr<test::FakeSlideView> view = std::make_shared<test::FakeSlideView>();
    std::unique_ptr<RemoteSlideImageState> slide =
        std::make_unique<RemoteSlideImageState>(fetcher, clock, view);
    RemoteSlideConfig config;

    Rig() {
        config.position = 3;
        config.opaqueId = QStringLiteral("item-3");
        config.decodeEdge = 2560;
        // Equal to config.position, so this slide is the one on show; the preload checks depend on
        // it.
        fetcher.state->currentIndex = 3;
    }
    void start() { slide->configure(config); }
};

}  // namespace

class TestRemoteSlideImageState : public QObject {
    Q_OBJECT
  private slots:
    void pictureAndThumbnailInParallel();
    void indicator_data();
    void indicator();
    void refusedPictureKeepsTheThumbnailAndRetries();
    void oneLoadAtATime();
    void reloadWhenReachableAgain_data();
    void reloadWhenReachableAgain();
    void neighboursAfterThePaintedFrame_data();
    void neighboursAfterThePaintedFrame();
    void newOrderPreloadsAgain();
    void stateGoneBeforeThePicture();
};

void TestRemoteSlideImageState::pictureAndThumbnailInParallel() {
    Rig rig;
    rig.start();
    QCOMPARE(rig.fetcher.variants(), (QList<GalleryAssetVariant>{kDisplay, kThumbnail}));
    QCOMPARE(rig.fetcher.asks.at(0)->opaqueId, QStringLiteral("item-3"));
    QCOMPARE(rig.fetcher.asks.at(0)->edge, 2560);
    QVERIFY(rig.slide->loadingIndicator());
    rig.fetcher.give(1, QByteArrayLiteral("thumb"));
    QCOMPARE(rig.slide->thumbnailBytes(), QByteArrayLiteral("thumb"));
    QVERIFY(!rig.slide->loadingIndicator());  // a thumbnail arriving first hides it
    QVERIFY(!rig.slide->fetchFinished());
    rig.fetcher.give(0, QByteArrayLiteral("picture"));
    QCOMPARE(rig.slide->displayBytes(), QByteArrayLiteral("picture"));
    QVERIFY(rig.slide->fetchFinished());
    QCOMPARE(rig.clock.pendingTimers(), 0);  // the indicator timer is stopped
}

// The rows sit on both sides of the 180 ms delay: a slide configured before its view is mounted
// shows nothing at 179 ms and the indicator at 180 ms, unless a thumbnail came first.
void TestRemoteSlideImageState::indicator_data() {
    QTest::addColumn<bool>("mountedAtStart");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("thumbnailFirst");
    QTest::addColumn<bool>("indicator");
    QTest::newRow("mounted: on from the start") << true << qint64(0) << false << true;
    QTest::newRow("mounted later: off before 180 ms") << false << qint64(179) << false << false;
    QTest::newRow("mounted later: on at 180 ms") << false << qint64(180) << false << true;
    QTest::newRow("mounted later, a thumbnail came: off") << false << qint64(180) << true << false;
}

void TestRemoteSlideImageState::indicator() {
    QFETCH(bool, mountedAtStart);
    QFETCH(qint64, after);
    QFETCH(bool, thumbnailFirst);
    QFETCH(bool, indicator);
    Rig rig;
    rig.view->isMounted = mountedAtStart;
    rig.start();
    // Set in every row after configure, so the rows differ in what the slide saw at its start and
    // not at the check.
    rig.view->isMounted = true;
    if (thumbnailFirst) {
        rig.fetcher.give(1, QByteArrayLiteral("thumb"));
    }
    rig.clock.advance(after);
    QCOMPARE(rig.slide->loadingIndicator(), indicator);
}

void TestRemoteSlideImageState::refusedPictureKeepsTheThumbnailAndRetries() {
    Rig rig;
    rig.start();
    rig.fetcher.give(1, QByteArrayLiteral("thumb"));
    rig.fetcher.give(0, std::nullopt);  // 404
    QVERIFY(rig.slide->fetchFinished());
    QVERIFY(!rig.slide->displayBytes());
    QCOMPARE(rig.slide->thumbnailBytes(), QByteArrayLiteral("thumb"));
    QVERIFY(!rig.slide->loadingIndicator());
    // The retry asks for the picture again, not for the thumbnail it has.
    auto retry = rig.slide->loadRemoteSlide();
    QCOMPARE(rig.fetcher.variants(), (QList<GalleryAssetVariant>{kDisplay, kThumbnail, kDisplay}));
    // A retry opens the load anew, so finished goes back to false, while the thumbnail still held
    // keeps the indicator off.
    QVERIFY(!rig.slide->fetchFinished());
    QVERIFY(!rig.slide->loadingIndicator());
    rig.fetcher.give(2, QByteArrayLiteral("picture"));
    QVERIFY(retry.isReady());
    QCOMPARE(rig.slide->displayBytes(), QByteArrayLiteral("picture"));
}

void TestRemoteSlideImageState::oneLoadAtATime() {
    Rig rig;
    rig.start();
    auto again = rig.slide->loadRemoteSlide();
    QVERIFY(again.isReady());
    QCOMPARE(rig.fetcher.asks.size(), 2);
}

// A second configure loads again only when the peer went from unreachable to reachable and no
// picture is there yet; the two other rows each break one of these conditions.
void TestRemoteSlideImageState::reloadWhenReachableAgain_data() {
    QTest::addColumn<bool>("wasReachable");
    QTest::addColumn<bool>("pictureCame");
    QTest::addColumn<bool>("reload");
    QTest::newRow("back after a failed load") << false << false << true;
    QTest::newRow("reachable all along") << true << false << false;
    QTest::newRow("back, the picture is there") << false << true << false;
}

void TestRemoteSlideImageState::reloadWhenReachableAgain() {
    QFETCH(bool, wasReachable);
    QFETCH(bool, pictureCame);
    QFETCH(bool, reload);
    Rig rig;
    rig.config.peerReachable = wasReachable;
    rig.start();
    // Both asks are answered before the second configure, since a load under way turns another
    // away, as oneLoadAtATime checks.
    rig.fetcher.give(1, std::nullopt);
    rig.fetcher.give(
        0, pictureCame ? std::optional<QByteArray>(QByteArrayLiteral("picture")) : std::nullopt);
    rig.config.peerReachable = true;
    rig.slide->configure(rig.config);
    // Nothing came the first time, so both variants are asked for again; a retry that already
    // holds a thumbnail asks for the picture alone.
    const QList<GalleryAssetVariant> again{kDisplay, kThumbnail, kDisplay, kThumbnail};
    QCOMPARE(rig.fetcher.variants(),
             reload ? again : (QList<GalleryAssetVariant>{kDisplay, kThumbnail}));
}

void TestRemoteSlideImageState::neighboursAfterThePaintedFrame_data() {
    QTest::addColumn<int>("currentIndex");
    QTest::addColumn<qint64>("orderRevision");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<QList<int>>("preloads");
    QTest::newRow("still shown") << 3 << qint64(0) << true << QList<int>{3};
    QTest::newRow("the show moved on") << 4 << qint64(0) << true << QList<int>{};
    QTest::newRow("another order") << 3 << qint64(1) << true << QList<int>{};
    QTest::newRow("the view is gone") << 3 << qint64(0) << false << QList<int>{};
}

void TestRemoteSlideImageState::neighboursAfterThePaintedFrame() {
    QFETCH(int, currentIndex);
    QFETCH(qint64, orderRevision);
    QFETCH(bool, mounted);
    QFETCH(QList<int>, preloads);
    Rig rig;
    rig.start();
    rig.fetcher.give(0, QByteArrayLiteral("picture"));
    rig.slide->displayFramePainted();
    rig.slide->displayFramePainted();  // scheduled once
    QVERIFY(rig.slide->displayShown());
    QCOMPARE(rig.view->waitingForFrame(), 1);
    QVERIFY(rig.fetcher.preloads.isEmpty());  // not before the frame ends
    // The state changes between painting and the end of the frame. The preload is decided from
    // what holds at the end, so a show at index 4 gets none for position 3.
    rig.fetcher.state->currentIndex = currentIndex;
    rig.fetcher.state->orderRevision = orderRevision;
    rig.view->isMounted = mounted;
    rig.view->endFrame();
    QCOMPARE(rig.fetcher.preloads, preloads);
    // A thumbnail arriving after the picture was painted is not shown.
    rig.view->isMounted = true;
    // The view is mounted again in every row, so only the painted picture can be what keeps the
    // thumbnail out.
    rig.fetcher.give(1, QByteArrayLiteral("thumb"));
    QVERIFY(!rig.slide->thumbnailBytes());
}

void TestRemoteSlideImageState::newOrderPreloadsAgain() {
    Rig rig;
    rig.start();
    rig.fetcher.give(0, QByteArrayLiteral("picture"));
    rig.slide->displayFramePainted();
    rig.view->endFrame();
    // Config and show state must carry the same revision; if they differ, the end of the frame
    // preloads nothing, as in the row "another order".
    rig.config.orderRevision = 1;
    rig.fetcher.state->orderRevision = 1;
    // The picture is already painted, so a configure with a new revision schedules the preload
    // without another displayFramePainted().
    rig.slide->configure(rig.config);
    rig.view->endFrame();
    QCOMPARE(rig.fetcher.preloads, (QList<int>{3, 3}));
    rig.slide->configure(rig.config);  // the same order: nothing more
    rig.view->endFrame();
    QCOMPARE(rig.fetcher.preloads.size(), 2);
}

// Destroys the slide while both fetches and its indicator timer may still be open. The late
// answers must find no state to write to, and advancing well past 180 ms must leave no timer
// behind.
void TestRemoteSlideImageState::stateGoneBeforeThePicture() {
    Rig rig;
    rig.start();
    rig.slide.reset();
    rig.fetcher.give(1, QByteArrayLiteral("thumb"));
    rig.fetcher.give(0, QByteArrayLiteral("picture"));
    rig.clock.advance(1000);
    QCOMPARE(rig.clock.pendingTimers(), 0);
}

QTEST_MAIN(TestRemoteSlideImageState)
#include "tst_remote_slide_image_state.moc"
