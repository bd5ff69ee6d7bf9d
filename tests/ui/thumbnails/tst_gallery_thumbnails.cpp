#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/ui/thumbnails/thumbnail_prefetch.h"
#include "app/ui/thumbnails/thumbnail_service.h"
#include "app/ui/thumbnails/thumbnail_sizing.h"
#include "app/ui/thumbnails/thumbnail_source.h"
#include "tests/support/gate.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Prefetches on fakes: one shared generation, loads that record their key
// and wait for the gate while it is held, frames run by the test.
struct PrefetchRig {
    qint64 generation = 0;
    QStringList loaded;
    test::Gate gate;
    bool hold = false;
    QList<std::function<void()>> frame;

    std::unique_ptr<ThumbnailPrefetch> make() {
        ThumbnailPrefetch::Parts parts;
        parts.load = [this](QString key, int size) -> QCoro::Task<> {
            loaded.append(QString::number(size) + QLatin1Char(':') + key);
            if (hold) {
                co_await qCoro(&gate, &test::Gate::opened);
            }
            if (key.startsWith(QStringLiteral("bad"))) {
                throw std::runtime_error("unavailable");
            }
        };
        parts.generation = [this] { return generation; };
        parts.raiseGeneration = [this] { return ++generation; };
        parts.afterFrame = [this](std::function<void()> run) { frame.append(std::move(run)); };
        return std::make_unique<ThumbnailPrefetch>(std::move(parts));
    }
    void endFrame() {
        const auto due = std::exchange(frame, {});
        for (const auto& run : due) {
            run();
        }
    }
    void release() {
        hold = false;
        gate.open();
        QCoreApplication::processEvents();
    }
};

QStringList keyList(int n, const QString& prefix = QStringLiteral("k")) {
    QStringList list;
    for (int i = 0; i < n; ++i) {
        list << prefix + QString::number(i);
    }
    return list;
}

QStringList sized(int size, const QStringList& keys) {
    QStringList list;
    for (const QString& key : keys) {
        list << QString::number(size) + QLatin1Char(':') + key;
    }
    return list;
}

// The service over a real cache of the renditions rig, naming the rig's items.
struct ServiceRig {
    ServiceRig() {
        rig.withHost = true;
        cache = std::make_unique<ThumbnailBytesCache>(*rig.renditions);
        directory = std::make_shared<GalleryItemDirectory>();
        ThumbnailService::Parts parts;
        parts.cache = [this] { return cache.get(); };
        parts.directory = directory;
        service = std::make_unique<ThumbnailService>(std::move(parts));
    }
    GalleryItem photo(const QString& name) {
        const GalleryItem item =
            rig.writePhoto(name, test::encodeJpeg(test::markedPicture(QSize(1600, 1200))));
        directory->remember({item});
        return item;
    }

    test::RenditionRig rig;
    std::unique_ptr<ThumbnailBytesCache> cache;
    std::shared_ptr<GalleryItemDirectory> directory;
    std::unique_ptr<ThumbnailService> service;
};

std::unique_ptr<ThumbnailSource> sourceFor(ThumbnailService& service, const QString& key,
                                           int size) {
    auto source = std::make_unique<ThumbnailSource>();
    source->setService(&service);
    source->setItemKey(key);
    source->setDecodeSize(size);
    source->componentComplete();
    return source;
}

}  // namespace

class TestGalleryThumbnails : public QObject {
    Q_OBJECT
  private slots:
    void decodeSize_data();
    void decodeSize();
    void placeholderIcon_data();
    void placeholderIcon();

    void prefetchSignatureDecidesARun_data();
    void prefetchSignatureDecidesARun();
    void prefetchTakesTheFirst32OneAtATime();
    void newerRunStopsTheOlder();
    void removalStopsTheRun();
    void staleSignatureStartsNothing();

    void cachedThumbnailIsThereAtOnce();
    void uncachedThumbnailLoadsThenShows();
    void missingFileFails();
    void providerDecodesAtTheDecodeSize();
};

void TestGalleryThumbnails::decodeSize_data() {
    QTest::addColumn<qreal>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("decode");
    QTest::newRow("48 at 2") << 48.0 << 2.0 << 128;
    QTest::newRow("256 at 3: 768 clamped") << 256.0 << 3.0 << 512;
    QTest::newRow("32 at 1") << 32.0 << 1.0 << 128;
    QTest::newRow("100 at 1.5") << 100.0 << 1.5 << 150;
    QTest::newRow("ceil of 170.5") << 110.0 << 1.55 << 171;
    QTest::newRow("256 at 1.25") << 256.0 << 1.25 << 320;
    QTest::newRow("not a number") << qreal(std::nan("")) << 1.0 << 128;
}

void TestGalleryThumbnails::decodeSize() {
    QFETCH(qreal, logical);
    QFETCH(qreal, ratio);
    QFETCH(int, decode);
    QCOMPARE(thumbnailDecodeSize(logical, ratio), decode);
}

void TestGalleryThumbnails::placeholderIcon_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("icon");
    QTest::newRow("0.8 of the shorter side") << 100.0 << 50.0 << 40.0;
    QTest::newRow("a grid tile") << 136.0 << 136.0 << 108.8;
    QTest::newRow("unbounded") << std::numeric_limits<qreal>::infinity()
                               << std::numeric_limits<qreal>::infinity() << 40.0;
    QTest::newRow("no size yet") << 0.0 << 0.0 << 40.0;
}

void TestGalleryThumbnails::placeholderIcon() {
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    QFETCH(qreal, icon);
    QCOMPARE(placeholderIconSize(width, height), icon);
}

void TestGalleryThumbnails::prefetchSignatureDecidesARun_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("next");
    QTest::addColumn<int>("runs");
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("the same: none") << 128 << abc << 0;
    QTest::newRow("one item changed")
        << 128 << QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")} << 1;
    QTest::newRow("the order changed")
        << 128 << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")} << 1;
    QTest::newRow("the size changed") << 256 << abc << 1;
}

void TestGalleryThumbnails::prefetchSignatureDecidesARun() {
    QFETCH(int, size);
    QFETCH(QStringList, next);
    QFETCH(int, runs);
    PrefetchRig rig;
    auto prefetch = rig.make();
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    prefetch->update(128, abc);
    QCOMPARE(prefetch->lastSignature(), std::optional(QStringLiteral("128:a|b|c")));
    QVERIFY(rig.loaded.isEmpty());  // only after the frame
    rig.endFrame();
    QCOMPARE(rig.loaded, sized(128, abc));
    const qint64 before = rig.generation;
    rig.loaded.clear();
    prefetch->update(size, next);
    rig.endFrame();
    QCOMPARE(rig.generation - before, qint64(runs));
    QCOMPARE(rig.loaded, runs ? sized(size, next) : QStringList{});
}

void TestGalleryThumbnails::prefetchTakesTheFirst32OneAtATime() {
    PrefetchRig rig;
    rig.hold = true;
    auto prefetch = rig.make();
    QStringList items = keyList(40);
    items[3] = QStringLiteral("bad3");  // a failure does not stop the run
    prefetch->update(256, items);
    rig.endFrame();
    QCOMPARE(rig.loaded.size(), 1);  // one at a time
    rig.release();
    QCOMPARE(rig.loaded, sized(256, items.mid(0, 32)));
}

void TestGalleryThumbnails::newerRunStopsTheOlder() {
    PrefetchRig rig;
    rig.hold = true;
    auto first = rig.make();
    auto second = rig.make();
    first->update(128, keyList(5, QStringLiteral("a")));
    rig.endFrame();
    QCOMPARE(rig.loaded, sized(128, {QStringLiteral("a0")}));
    second->update(128, keyList(3, QStringLiteral("b")));
    rig.endFrame();
    rig.release();
    // a0 was under way; the older run stops before a1.
    QCOMPARE(rig.loaded, sized(128, {QStringLiteral("a0"), QStringLiteral("b0"),
                                     QStringLiteral("b1"), QStringLiteral("b2")}));
}

void TestGalleryThumbnails::removalStopsTheRun() {
    PrefetchRig rig;
    rig.hold = true;
    auto prefetch = rig.make();
    prefetch->update(128, keyList(5));
    rig.endFrame();
    prefetch.reset();  // its view left the screen while k0 loads
    rig.release();
    QCOMPARE(rig.loaded, sized(128, {QStringLiteral("k0")}));

    // Shown again with the same items: a new run from the first item.
    rig.loaded.clear();
    auto again = rig.make();
    again->update(128, keyList(2));
    rig.endFrame();
    QCOMPARE(rig.loaded, sized(128, keyList(2)));
}

void TestGalleryThumbnails::staleSignatureStartsNothing() {
    PrefetchRig rig;
    auto prefetch = rig.make();
    prefetch->update(128, keyList(2, QStringLiteral("old")));
    prefetch->update(128, keyList(2, QStringLiteral("new")));
    rig.endFrame();
    QCOMPARE(rig.generation, qint64(1));
    QCOMPARE(rig.loaded, sized(128, keyList(2, QStringLiteral("new"))));
}

void TestGalleryThumbnails::cachedThumbnailIsThereAtOnce() {
    ServiceRig s;
    const GalleryItem item = s.photo(QStringLiteral("a.jpg"));
    QVERIFY(test::runTask(s.cache->loadThumbnailBytes(item, 256)->value()));
    auto source = sourceFor(*s.service, galleryItemKey(item), 128);
    QCOMPARE(source->status(), ThumbnailSource::Status::ready);
    QVERIFY(source->immediate());  // drawn in the first frame, no fade
    QCOMPARE(source->source(), ThumbnailService::sourceUrl(galleryItemKey(item), 128, 256));
}

void TestGalleryThumbnails::uncachedThumbnailLoadsThenShows() {
    ServiceRig s;
    const GalleryItem item = s.photo(QStringLiteral("a.jpg"));
    auto source = sourceFor(*s.service, galleryItemKey(item), 171);
    QCOMPARE(source->status(), ThumbnailSource::Status::loading);
    QVERIFY(source->source().isEmpty());
    QTRY_COMPARE(source->status(), ThumbnailSource::Status::ready);
    QVERIFY(!source->immediate());
    QCOMPARE(s.cache->cachedThumbnailBytes(item)->size, 171);
}

void TestGalleryThumbnails::missingFileFails() {
    ServiceRig s;
    GalleryItem item = s.photo(QStringLiteral("a.jpg"));
    QFile::remove(*item.path);
    auto source = sourceFor(*s.service, galleryItemKey(item), 128);
    QTRY_COMPARE(source->status(), ThumbnailSource::Status::failed);
    // An unknown key fails at once.
    auto unknown = sourceFor(*s.service, QStringLiteral("file:/nowhere:1:1"), 128);
    QCOMPARE(unknown->status(), ThumbnailSource::Status::failed);
}

void TestGalleryThumbnails::providerDecodesAtTheDecodeSize() {
    ServiceRig s;
    GalleryItem item = s.photo(QStringLiteral("<b>p&amp; 100%.jpg"));
    QVERIFY(test::runTask(s.cache->loadThumbnailBytes(item, 512)->value()));
    const QString key = galleryItemKey(item);
    const QUrl url = ThumbnailService::sourceUrl(key, 128, 512);
    QCOMPARE(url.scheme(), QStringLiteral("image"));
    QCOMPARE(url.host(), ThumbnailService::kProviderId);
    // The provider receives the path after the host.
    const QImage image = s.service->decode(url.path().mid(1));
    QCOMPARE(image.size(), QSize(128, 96));
    QVERIFY(s.service->decode(QStringLiteral("128/512/not-base64!")).isNull());
}

QTEST_MAIN(TestGalleryThumbnails)
#include "tst_gallery_thumbnails.moc"
