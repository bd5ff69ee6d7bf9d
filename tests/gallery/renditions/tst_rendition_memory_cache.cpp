/*
 * Checks the limits of the in-memory rendition cache and its tie to live shows. Keys run from
 * least to most recently used, and both put() and a hit in get() move a key to the newest end.
 * Eviction takes from the oldest end until the entry count and the byte total fit. Each test calls
 * showStarted() before it expects an entry to stay, because without a live show the cache holds
 * nothing.
 */
#include <QTest>

#include "app/gallery/renditions/rendition_memory_cache.h"

using namespace vf;

namespace {

QString keyOf(int i) {
    return QStringLiteral("show:item-%1:display:1920").arg(i);
}

}  // namespace

class TestRenditionMemoryCache : public QObject {
    Q_OBJECT
  private slots:
    void entryLimitEvictsTheLeastRecentlyUsed();
    void byteLimitEvictsOldestAndDropsAnOversizedValue();
    void replacingAKeyKeepsTheTotalRight();
    void holdsBytesOnlyWhileAShowIsLive();
};

void TestRenditionMemoryCache::entryLimitEvictsTheLeastRecentlyUsed() {
    RenditionMemoryCache cache;
    cache.showStarted();
    for (int i = 0; i < 120; ++i) {
        cache.put(keyOf(i), QByteArray(10, 'a'));
    }
    // A hit on the oldest moves it to the newest end, so the 121st put
    // evicts the second oldest instead.
    QCOMPARE(cache.get(keyOf(0)), std::optional<QByteArray>(QByteArray(10, 'a')));
    QCOMPARE(cache.keys().last(), keyOf(0));
    cache.put(keyOf(120), QByteArray(10, 'b'));
    QCOMPARE(cache.size(), 120);
    QVERIFY(cache.contains(keyOf(0)));
    QVERIFY(!cache.contains(keyOf(1)));
    QVERIFY(cache.contains(keyOf(120)));
    // Key 0 was moved away by the hit and key 1 evicted, so key 2 is now the oldest.
    QCOMPARE(cache.keys().first(), keyOf(2));
    QCOMPARE(cache.totalBytes(), 120 * 10);
    QCOMPARE(cache.get(keyOf(1)), std::nullopt);
}

void TestRenditionMemoryCache::byteLimitEvictsOldestAndDropsAnOversizedValue() {
    RenditionMemoryCache cache;
    cache.showStarted();
    // The division rounds down by at most 2 bytes, so three of these fit and 10 more bytes do not.
    const qint64 third = RenditionMemoryCache::kMaxBytes / 3;
    cache.put(keyOf(0), QByteArray(third, 'a'));
    cache.put(keyOf(1), QByteArray(third, 'a'));
    cache.put(keyOf(2), QByteArray(third, 'a'));
    QCOMPARE(cache.size(), 3);
    cache.put(keyOf(3), QByteArray(10, 'a'));
    QCOMPARE(cache.keys(), (QList<QString>{keyOf(1), keyOf(2), keyOf(3)}));
    QVERIFY(cache.totalBytes() <= RenditionMemoryCache::kMaxBytes);

    // A value above the whole limit cannot fit even alone, so the entries before it go and it goes
    // too.
    cache.put(keyOf(4), QByteArray(RenditionMemoryCache::kMaxBytes + 1, 'x'));
    QCOMPARE(cache.size(), 0);
    QCOMPARE(cache.totalBytes(), 0);
}

void TestRenditionMemoryCache::replacingAKeyKeepsTheTotalRight() {
    RenditionMemoryCache cache(3, 1000);
    cache.showStarted();
    cache.put(keyOf(0), QByteArray(400, 'a'));
    cache.put(keyOf(1), QByteArray(400, 'a'));
    // The old 400 bytes must be taken off before the new 100 are added: 800 - 400 + 100 = 500.
    cache.put(keyOf(0), QByteArray(100, 'b'));
    QCOMPARE(cache.totalBytes(), 500);
    QCOMPARE(cache.keys(), (QList<QString>{keyOf(1), keyOf(0)}));
    // Lands exactly on both limits, 3 entries and 1000 bytes, and nothing is evicted.
    cache.put(keyOf(2), QByteArray(500, 'c'));
    QCOMPARE(cache.size(), 3);
    QCOMPARE(cache.totalBytes(), 1000);
}

void TestRenditionMemoryCache::holdsBytesOnlyWhileAShowIsLive() {
    RenditionMemoryCache cache;
    cache.put(keyOf(0), QByteArrayLiteral("jpeg"));
    QCOMPARE(cache.size(), 0);

    cache.showStarted();
    // Two shows are live now, so the first showEnded() keeps the entry and the second clears the
    // cache.
    cache.showStarted();
    cache.put(keyOf(0), QByteArrayLiteral("jpeg"));
    cache.showEnded();
    QCOMPARE(cache.get(keyOf(0)), std::optional<QByteArray>(QByteArrayLiteral("jpeg")));
    cache.showEnded();
    QCOMPARE(cache.size(), 0);
    QCOMPARE(cache.totalBytes(), 0);
    cache.showEnded();  // an extra end does not make a later start count twice
    cache.showStarted();
    cache.put(keyOf(1), QByteArrayLiteral("jpeg"));
    // One end is enough to clear it: the extra end above left the count at 0 and not below.
    cache.showEnded();
    QCOMPARE(cache.size(), 0);
}

QTEST_GUILESS_MAIN(TestRenditionMemoryCache)
#include "tst_rendition_memory_cache.moc"
