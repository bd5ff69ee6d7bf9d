#include <QTest>

#include "app/gallery/renditions/local_slide_preloader_state.h"
#include "tests/gallery/renditions/fake_slide_view.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

QList<GalleryItem> photos(int n) {
    QList<GalleryItem> out;
    for (int i = 0; i < n; ++i) {
        GalleryItem item;
        item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
        item.path = QStringLiteral("/photos/photo-%1.jpg").arg(i);
        out << item;
    }
    return out;
}

// A slide of a local show of n photos, the show standing at its position.
struct Rig {
    std::shared_ptr<test::FakeSlideView> view = std::make_shared<test::FakeSlideView>();
    std::optional<GalleryDisplayState> live = GalleryDisplayState{};
    LocalSlidePreloaderState preloader{view, [this] { return live; }};
    LocalSlideConfig config;

    explicit Rig(int position, int n = 8, bool shuffled = false) {
        config.position = position;
        config.items = photos(n);
        config.state.currentIndex = position;
        config.decodeEdge = 2400;
        if (shuffled) {
            for (int i = n - 1; i >= 0; --i) {
                config.state.shuffleOrder << i;
            }
            config.state.shuffle = true;
        }
        live = config.state;
        preloader.configure(config);
    }
    // Lets every held preview go, so that no round outlives the test.
    ~Rig() {
        view->holdPreviews = false;
        for (const auto& held : std::as_const(view->heldPreviews)) {
            held->finish();
        }
    }
    // The photos decoded ahead, by their index in the show.
    QList<int> precachedPhotos() const {
        QList<int> out;
        const QList<GalleryItem> all = photos(static_cast<int>(config.items.size()));
        for (const auto& p : view->precached) {
            out << static_cast<int>(all.indexOf(p.preview.item));
        }
        return out;
    }
};

}  // namespace

class TestLocalSlidePreloader : public QObject {
    Q_OBJECT
  private slots:
    void precacheAtQuality85_data();
    void precacheAtQuality85();
    void neighboursAfterThePaintedFrame_data();
    void neighboursAfterThePaintedFrame();
    void roundStops_data();
    void roundStops();
    void newOrderStartsAgain();
};

void TestLocalSlidePreloader::precacheAtQuality85_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("decoded") << false;
    QTest::newRow("a failure is swallowed") << true;
}

void TestLocalSlidePreloader::precacheAtQuality85() {
    QFETCH(bool, fails);
    auto view = std::make_shared<test::FakeSlideView>();
    view->failDecoding = fails;
    test::runTask(precacheLocalSlide(view, photos(1).first(), 1920));  // does not throw
    QCOMPARE(view->precached.size(), 1);
    QCOMPARE(view->precached.first().preview.quality, 85);
    QCOMPARE(view->precached.first().preview.edge, 1920);
    QCOMPARE(view->precached.first().limit, QSize(1920, 1920));
    QCOMPARE(view->precached.first().preview.item, photos(1).first());
}

void TestLocalSlidePreloader::neighboursAfterThePaintedFrame_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("shuffled");  // order: n-1 .. 0
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QList<int>>("precached");
    QTest::newRow("the next, then the previous") << 4 << false << false << QList<int>{5, 3};
    QTest::newRow("the first slide: only the next") << 0 << false << false << QList<int>{1};
    QTest::newRow("the last slide: no wrap") << 7 << false << false << QList<int>{6};
    QTest::newRow("through the shuffle order") << 1 << true << false << QList<int>{5, 7};
    QTest::newRow("errors are passed over") << 4 << false << true << QList<int>{5, 3};
}

void TestLocalSlidePreloader::neighboursAfterThePaintedFrame() {
    QFETCH(int, position);
    QFETCH(bool, shuffled);
    QFETCH(bool, failing);
    QFETCH(QList<int>, precached);
    Rig rig(position, 8, shuffled);
    rig.view->failDecoding = failing;
    rig.preloader.framePainted();
    rig.preloader.framePainted();  // scheduled once
    QVERIFY(rig.view->precached.isEmpty());
    rig.view->endFrame();
    QCOMPARE(rig.precachedPhotos(), precached);
    QCOMPARE(rig.view->precached.first().preview.edge, 2400);
    rig.preloader.framePainted();  // already done for this order
    QCOMPARE(rig.view->waitingForFrame(), 0);
}

void TestLocalSlidePreloader::roundStops_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("the view is gone") << 0;
    QTest::newRow("the show moved on") << 1;
    QTest::newRow("another order") << 2;
    QTest::newRow("a newer round") << 3;
    QTest::newRow("the show ended") << 4;
}

void TestLocalSlidePreloader::roundStops() {
    QFETCH(int, change);
    Rig rig(4);
    rig.view->holdPreviews = true;
    auto round = rig.preloader.preloadLocalNeighbours();
    QCOMPARE(rig.precachedPhotos(), QList<int>{5});
    switch (change) {
        case 0:
            rig.view->isMounted = false;
            break;
        case 1:
            rig.live->currentIndex = 5;
            break;
        case 2:
            rig.live->orderRevision = 1;
            break;
        case 3: {
            auto newer = rig.preloader.preloadLocalNeighbours();
            QCOMPARE(rig.view->precached.size(), 2);  // the newer round's first
            break;
        }
        default:
            rig.live.reset();
            break;
    }
    const int before = static_cast<int>(rig.view->precached.size());
    rig.view->heldPreviews.first()->finish();
    QVERIFY(round.isReady());
    QCOMPARE(rig.view->precached.size(), before);
}

void TestLocalSlidePreloader::newOrderStartsAgain() {
    Rig rig(4);
    rig.preloader.framePainted();
    rig.view->endFrame();
    const qint64 generation = rig.preloader.generation();
    rig.config.state.orderRevision = 1;
    rig.live = rig.config.state;
    rig.preloader.configure(rig.config);
    QVERIFY(rig.preloader.generation() > generation);
    rig.view->endFrame();
    QCOMPARE(rig.view->precached.size(), 4);
    rig.preloader.configure(rig.config);  // the same order: nothing more
    QCOMPARE(rig.view->waitingForFrame(), 0);
}

QTEST_MAIN(TestLocalSlidePreloader)
#include "tst_local_slide_preloader.moc"
