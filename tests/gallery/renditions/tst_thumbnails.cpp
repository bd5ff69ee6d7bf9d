// Thumbnails for this device's screens and the preview pictures.
#include <QFile>
#include <QImage>
#include <QTest>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Turns a load into its plain result, so a test can compare it directly. An empty optional means
// no thumbnail came out, as in the test where the file has been moved away.
std::optional<ThumbnailBytes> await(const std::shared_ptr<ThumbnailBytesCache::Load>& load) {
    return test::runTask(load->value());
}

}  // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void largerThumbnailServesSmallerRequests();
    void smallerThumbnailIsReplacedByALargerOne();
    void sixProductionsAtOnceThenInOrder();
    void deletedFileIsAskedAgainOnceItIsBack();
    void warmUpStopsWhenANewerOneStarts();
    void hostAndFallbackQualities_data();
    void hostAndFallbackQualities();
    void previewOfADesktopFileWithoutHost();
    void previewsAreEqualOnKeyEdgeAndQuality();

  private:
    // Encoded once in initTestCase and written under many names, so the photos made from it share
    // the same bytes and the same 4:3 shape.
    QByteArray photo_;
};

void TestThumbnails::initTestCase() {
    photo_ = test::encodeJpeg(test::markedPicture(QSize(1600, 1200)));
}

void TestThumbnails::largerThumbnailServesSmallerRequests() {
    test::RenditionRig rig;
    rig.withHost = true;
    ThumbnailBytesCache cache(*rig.renditions);
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    const auto large = await(cache.loadThumbnailBytes(item, 512));
    QVERIFY(large);
    // The requested size bounds the long edge and the short one follows: 1200 * 512 / 1600 = 384.
    QCOMPARE(QSize(large->width, large->height), QSize(512, 384));
    // Kept as a load instead of being awaited at once, because awaiting it would hide whether it
    // was already done.
    const auto small = cache.loadThumbnailBytes(item, 256);
    QVERIFY(small->isDone());  // answered at once from the map
    // The caller gets the 512 thumbnail itself, not a copy scaled down to 256, so a result may be
    // larger than the size asked for.
    QCOMPARE(await(small), large);
    QCOMPARE(rig.host.calls, 1);
}

// The opposite order: a cached 256 thumbnail is too small for a 512 request, so the host is called
// a second time.
void TestThumbnails::smallerThumbnailIsReplacedByALargerOne() {
    test::RenditionRig rig;
    rig.withHost = true;
    ThumbnailBytesCache cache(*rig.renditions);
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    QCOMPARE(await(cache.loadThumbnailBytes(item, 256))->size, 256);
    const auto large = await(cache.loadThumbnailBytes(item, 512));
    QCOMPARE(rig.host.calls, 2);
    QCOMPARE(large->size, 512);
    QCOMPARE(cache.cachedThumbnailBytes(item)->size, 512);
    // Replacement must also take the old bytes off the running total. If the 256 entry were still
    // counted, the total would exceed the size of the large one.
    QCOMPARE(cache.size(), 1);
    QCOMPARE(cache.totalBytes(), large->bytes.size());
}

void TestThumbnails::sixProductionsAtOnceThenInOrder() {
    test::RenditionRig rig;
    rig.withHost = true;
    // The host keeps its answers back until releaseHeld, so the productions stand still while they
    // are counted.
    rig.host.answer = test::ScriptedHostChannel::Answer::hold;
    ThumbnailBytesCache cache(*rig.renditions);
    QList<GalleryItem> items;
    QList<std::shared_ptr<ThumbnailBytesCache::Load>> loads;
    for (int i = 0; i < 10; ++i) {
        items.append(rig.writePhoto(QStringLiteral("p%1.jpg").arg(i), photo_));
        loads.append(cache.loadThumbnailBytes(items.last(), 256));
    }
    // Ten different photos meet a limit of six: six reach the host during the loads themselves,
    // and 10 - 6 = 4 wait.
    QCOMPARE(rig.host.calls, 6);
    QCOMPARE(cache.runningProductions(), 6);
    QCOMPARE(cache.waitingProductions(), 4);
    // Answering the six frees their places. The waiters move up later, on the event loop, so the
    // next count is polled.
    rig.host.releaseHeld();
    QTRY_COMPARE(rig.host.calls, 10);
    QStringList asked;
    for (const QVariantMap& args : rig.host.arguments) {
        asked.append(args.value(QStringLiteral("path")).toString());
    }
    QStringList expected;
    for (const GalleryItem& item : items) {
        expected.append(*item.path);
    }
    QCOMPARE(asked, expected);  // the waiters started first come, first served
    // The host still holds its answers, so the four that moved up need a release of their own.
    rig.host.releaseHeld();
    for (const auto& load : loads) {
        QTRY_VERIFY(load->isDone());
        QVERIFY(await(load));
    }
    // A place that was not given back after its production would show here.
    QCOMPARE(cache.runningProductions(), 0);
}

void TestThumbnails::deletedFileIsAskedAgainOnceItIsBack() {
    test::RenditionRig rig;
    ThumbnailBytesCache cache(*rig.renditions);
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    // Renamed instead of removed, so that the same item describes the same bytes again once the
    // file is moved back.
    QVERIFY(QFile::rename(*item.path, *item.path + QStringLiteral(".away")));
    QCOMPARE(await(cache.loadThumbnailBytes(item, 256)), std::nullopt);
    QCOMPARE(cache.memoSize(), 0);  // the empty load is forgotten
    QVERIFY(QFile::rename(*item.path + QStringLiteral(".away"), *item.path));
    // If the failed load had been remembered, this request would get its empty answer without
    // looking at the file again.
    const auto back = await(cache.loadThumbnailBytes(item, 256));
    QVERIFY(back);
    QCOMPARE(cache.memoSize(), 1);
}

void TestThumbnails::warmUpStopsWhenANewerOneStarts() {
    test::RenditionRig rig;
    rig.withHost = true;
    rig.host.answer = test::ScriptedHostChannel::Answer::hold;
    ThumbnailBytesCache cache(*rig.renditions);
    QList<GalleryItem> items;
    for (int i = 0; i < 3; ++i) {
        items.append(rig.writePhoto(QStringLiteral("w%1.jpg").arg(i), photo_));
    }
    bool done = false;
    // Named: the coroutine reads its captures through the closure, which
    // must outlive every resumption.
    const auto warm = [&]() -> QCoro::Task<> {
        // The generation raised here marks this warm-up as the current one; the next raise makes
        // it outdated.
        co_await cache.warmThumbnails(items, 256, cache.raiseWarmUpGeneration());
        done = true;
    };
    // QCoro tasks start running when they are called, so the first photo is already with the host
    // when this line returns.
    auto warming = warm();
    QCOMPARE(rig.host.calls, 1);  // one after another
    rig.host.releaseHeld();
    QTRY_COMPARE(rig.host.calls, 2);
    // Raised while the second photo is with the host. That one still finishes and is cached, but
    // the third is never asked for, which gives two calls and two entries.
    cache.raiseWarmUpGeneration();
    rig.host.releaseHeld();
    QTRY_VERIFY(done);
    QCOMPARE(rig.host.calls, 2);
    QCOMPARE(cache.size(), 2);
}

// The two qualities differ, so the quality read back from the JPEG also tells which of the two
// ways produced it.
void TestThumbnails::hostAndFallbackQualities_data() {
    QTest::addColumn<bool>("withHost");
    QTest::addColumn<int>("quality");
    QTest::newRow("host") << true << 78;
    QTest::newRow("fallback") << false << 75;
}

void TestThumbnails::hostAndFallbackQualities() {
    QFETCH(bool, withHost);
    QFETCH(int, quality);
    test::RenditionRig rig;
    rig.withHost = withHost;
    ThumbnailBytesCache cache(*rig.renditions);
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    test::LogCapture quiet(LogLevel::warning);
    const auto thumbnail = await(cache.loadThumbnailBytes(item, 300));
    QVERIFY(thumbnail);
    QCOMPARE(test::jpegQuality(thumbnail->bytes), std::optional<int>(quality));
    QCOMPARE(thumbnail->width, 300);
}

void TestThumbnails::previewOfADesktopFileWithoutHost() {
    test::RenditionRig rig;
    test::LogCapture quiet(LogLevel::warning);
    const GalleryItem big = rig.writePhoto(
        QStringLiteral("big.jpg"), test::encodeJpeg(test::markedPicture(QSize(3000, 2000))));
    // Without a host the preview comes out 1280 on its long edge although 600 was asked for: 2000
    // * 1280 / 3000 = 853.3, cut to 853.
    const QImage image = test::runTask(loadGalleryPreview(*rig.renditions, {big, 600, 82}));
    QCOMPARE(image.size(), QSize(1280, 853));
    const GalleryItem small = rig.writePhoto(
        QStringLiteral("small.jpg"), test::encodeJpeg(test::markedPicture(QSize(900, 700))));
    // A picture already below 1280 keeps its own size; it is not enlarged.
    QCOMPARE(test::runTask(loadGalleryPreview(*rig.renditions, {small, 600, 82})).size(),
             QSize(900, 700));

    // Only the path differs from the item that has just loaded, so the exception can only come
    // from the missing file.
    GalleryItem gone = big;
    gone.path = QStringLiteral("/nowhere/big.jpg");
    try {
        test::runTask(loadGalleryPreview(*rig.renditions, {gone, 600, 82}));
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and does not count as the expected one.
        QFAIL("a preview of a missing file loaded");
    } catch (const GalleryItemUnavailable& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Gallery item is unavailable: ") + galleryItemKey(gone));
    }
}

void TestThumbnails::previewsAreEqualOnKeyEdgeAndQuality() {
    GalleryItem a;
    a.path = QStringLiteral("/photos/a.jpg");
    a.size = 10;
    GalleryItem renamed = a;
    renamed.displayName = QStringLiteral("Another name");  // not part of the key
    const GalleryPreview first{a, 1920, 85};
    const GalleryPreview second{renamed, 1920, 85};
    QCOMPARE(first, second);
    // Equal previews must hash alike, or a hash container would keep two entries for one picture.
    QCOMPARE(qHash(first), qHash(second));
    // Quality and edge are changed one at a time, so each is shown to count by itself.
    QVERIFY(!(first == GalleryPreview{a, 1920, 82}));
    QVERIFY(!(first == GalleryPreview{a, 1280, 85}));
    QCOMPARE(first.label(),
             QStringLiteral("GalleryPreview(") + galleryItemKey(a) + QLatin1Char(')'));
}

// No GUI application is needed: QImage works without one, and a core application already supplies
// the event loop.
QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
