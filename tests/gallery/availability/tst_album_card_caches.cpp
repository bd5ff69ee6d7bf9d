// The album cards' caches: shared pending results, a result kept 60 s, a
// failure forgotten, a late result not brought back, 256 keys at most.
#include <QCoroSignal>
#include <QTest>
#include <algorithm>

#include "app/gallery/availability/album_card_caches.h"
#include "tests/library/library_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gate.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Work that ends when the test opens its gate: with the value, or failing.
struct Work {
    // Tasks wait for the next opened signal, so a run started after one opening needs another.
    // resultIsReusedFor60Seconds opens the same gate twice, once for each run.
    test::Gate gate;
    int started = 0;
    bool fail = false;
    int value = 0;

    // The task reaches its Work through this, so the Work must live until the task has ended. Each
    // test that uses it opens the gate and waits for its results before returning.
    TimedFutureCache<int>::Factory factory() {
        return [this]() -> QCoro::Task<int> {
            // Counted before the first wait, so a test can tell straight after get() whether the
            // factory ran again.
            ++started;
            // Copied before the wait, like fail below: changing the fields later affects only runs
            // started afterwards.
            const int result = value;
            const bool failing = fail;
            co_await qCoro(&gate, &test::Gate::opened);
            if (failing) {
                throw std::runtime_error("count failed");
            }
            co_return result;
        };
    }
};

// Pending and failed both give nullopt, so a comparison with an expected number simply fails
// instead of waiting or throwing.
std::optional<int> valueOf(const std::shared_ptr<SharedResult<int>>& result) {
    if (!result->isDone() || result->failed()) {
        return std::nullopt;
    }
    return test::runTask(result->value());
}

}  // namespace

class TestAlbumCardCaches : public QObject {
    Q_OBJECT
  private slots:
    void pendingResultIsShared();
    void everyReaderGetsTheWholeValue_data();
    void everyReaderGetsTheWholeValue();
    void resultIsReusedFor60Seconds();
    void failureIsForgotten();
    void clearedKeyIsNotBroughtBackByALateResult();
    void the257thKeyEvictsTheLeastRecentlyUsed();
    void keys();
    void resumeClearsEverything_data();
    void resumeClearsEverything();
};

// The gate is still shut at the second get(), so the entry has no value yet. It must hand out the
// same pointer and leave the second factory uncalled.
void TestAlbumCardCaches::pendingResultIsShared() {
    auto clock = std::make_shared<test::FakeClock>();
    TimedFutureCache<int> cache(clock, 256, 60'000);
    Work work;
    work.value = 3;
    const auto first = cache.get(QStringLiteral("k"), work.factory());
    const auto second = cache.get(QStringLiteral("k"), work.factory());
    QCOMPARE(work.started, 1);
    QCOMPARE(first, second);
    work.gate.open();
    QTRY_VERIFY(first->isDone());
    QCOMPARE(valueOf(second), std::optional<int>(3));
}

// The age counts from the end of the work. Started at 0 and done at 10,000 ms, the result is
// reused at 69,999 (age 59,999) and replaced at 70,000 (age 60,000), so the limit itself is
// already too old.
void TestAlbumCardCaches::resultIsReusedFor60Seconds() {
    auto clock = std::make_shared<test::FakeClock>();
    TimedFutureCache<int> cache(clock, 256, 60'000);
    Work work;
    const auto first = cache.get(QStringLiteral("k"), work.factory());
    clock->advance(10'000);  // pending time does not count
    work.gate.open();
    QTRY_VERIFY(first->isDone());
    clock->advance(59'999);
    // This hit must not renew the entry: if it did, the single millisecond added below would not
    // be enough to expire it.
    QCOMPARE(cache.get(QStringLiteral("k"), work.factory()), first);
    QCOMPARE(work.started, 1);
    clock->advance(1);
    const auto fresh = cache.get(QStringLiteral("k"), work.factory());
    // first still holds the old result, so its address cannot be reused and different pointers do
    // mean different results.
    QVERIFY(fresh != first);
    QCOMPARE(work.started, 2);
    work.gate.open();
    QTRY_VERIFY(fresh->isDone());
}

void TestAlbumCardCaches::failureIsForgotten() {
    auto clock = std::make_shared<test::FakeClock>();
    TimedFutureCache<int> cache(clock, 256, 60'000);
    Work work;
    work.fail = true;
    const auto failed = cache.get(QStringLiteral("k"), work.factory());
    work.gate.open();
    QTRY_VERIFY(failed->isDone());
    QVERIFY(failed->failed());
    // The clock has not moved, so the entry is gone because of the failure and not its age.
    // Whoever holds the pointer can still see that it failed.
    QVERIFY(!cache.contains(QStringLiteral("k")));
    work.fail = false;
    const auto again = cache.get(QStringLiteral("k"), work.factory());
    QCOMPARE(work.started, 2);
    QVERIFY(again != failed);
    work.gate.open();
    QTRY_VERIFY(again->isDone());
}

void TestAlbumCardCaches::clearedKeyIsNotBroughtBackByALateResult() {
    auto clock = std::make_shared<test::FakeClock>();
    TimedFutureCache<int> cache(clock, 256, 60'000);
    Work work;
    const auto late = cache.get(QStringLiteral("k"), work.factory());
    // Clearing drops the entry but does not stop the work: late still finishes for those who hold
    // it, without entering the cache again.
    cache.clear();
    work.gate.open();
    QTRY_VERIFY(late->isDone());
    QVERIFY(!cache.contains(QStringLiteral("k")));
    QCOMPARE(cache.size(), 0);

    // Nor does it replace a newer pending result of the same key.
    Work newer;
    const auto older = cache.get(QStringLiteral("j"), work.factory());
    cache.clear();
    const auto current = cache.get(QStringLiteral("j"), newer.factory());
    work.gate.open();
    QTRY_VERIFY(older->isDone());
    // The same pointer shows that the end of older neither replaced nor removed the entry of
    // current, and started shows that this get() was a hit.
    QCOMPARE(cache.get(QStringLiteral("j"), newer.factory()), current);
    QCOMPARE(newer.started, 1);
    newer.gate.open();
    QTRY_VERIFY(current->isDone());
}

// Keys 0 to 255 fill the cache. Reading 0 again leaves 1 as the least recently used, so adding 256
// drops 1 and keeps 0. Nothing has finished at that point, so pending entries are evicted as well.
void TestAlbumCardCaches::the257thKeyEvictsTheLeastRecentlyUsed() {
    auto clock = std::make_shared<test::FakeClock>();
    TimedFutureCache<int> cache(clock, 256, 60'000);
    Work work;
    QList<std::shared_ptr<SharedResult<int>>> results;
    for (int i = 0; i < 256; ++i) {
        results << cache.get(QString::number(i), work.factory());
    }
    cache.get(QStringLiteral("0"), work.factory());  // asked again: now the newest
    QCOMPARE(work.started, 256);
    results << cache.get(QStringLiteral("256"), work.factory());
    QCOMPARE(cache.size(), 256);
    QVERIFY(cache.contains(QStringLiteral("0")));
    QVERIFY(!cache.contains(QStringLiteral("1")));
    QVERIFY(cache.contains(QStringLiteral("256")));
    // The evicted key's work ends too.
    work.gate.open();
    // results holds all 257 pointers, including that of the evicted key 1. All must be done before
    // work goes away, since their tasks still use its gate.
    QTRY_VERIFY(std::all_of(results.cbegin(), results.cend(),
                            [](const auto& result) { return result->isDone(); }));
}

void TestAlbumCardCaches::keys() {
    RecentAlbum a;
    a.id = QStringLiteral("album-a");
    a.orderedItems = {test::assetItem(QStringLiteral("1")), test::assetItem(QStringLiteral("2"))};
    RecentAlbum b = a;
    b.id = QStringLiteral("album-b");
    RecentAlbum reordered = a;
    // The list is shared with a until it is written to; the non-const access detaches it, so a
    // keeps its own order.
    std::swap(reordered.orderedItems[0], reordered.orderedItems[1]);
    QVERIFY(recentAlbumCardKey(a).startsWith(QStringLiteral("album-a:")));
    QVERIFY(recentAlbumCardKey(a) != recentAlbumCardKey(b));
    QVERIFY(recentAlbumCardKey(a) != recentAlbumCardKey(reordered));
    // The mosaic key is the photos alone.
    QCOMPARE(albumMosaicKey(a.orderedItems), albumMosaicKey(b.orderedItems));
    // Order counts here too: the same two photos swapped need another mosaic.
    QVERIFY(albumMosaicKey(a.orderedItems) != albumMosaicKey(reordered.orderedItems));
}

void TestAlbumCardCaches::resumeClearsEverything_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("active") << int(Qt::ApplicationActive) << true;
    QTest::newRow("inactive") << int(Qt::ApplicationInactive) << false;
    QTest::newRow("hidden") << int(Qt::ApplicationHidden) << false;
}

void TestAlbumCardCaches::resumeClearsEverything() {
    QFETCH(int, state);
    QFETCH(bool, cleared);
    test::RenditionRig rig;
    auto availability = std::make_shared<GalleryAvailability>(*rig.renditions);
    AlbumCardCaches cards(availability, rig.clock);
    RecentAlbum album;
    album.id = QStringLiteral("album");
    album.orderedItems = {test::assetItem(QStringLiteral("gone"))};
    const auto count = cards.recentAlbumUnavailableCount(album);
    // No event loop has run since the call, so the count must be done already. The photo was never
    // added to the library, hence 1 unavailable.
    QCOMPARE(valueOf(count), std::optional<int>(1));
    QCOMPARE(cards.recentAlbumUnavailableCount(album), count);  // computed once
    cards.albumMosaic(album.orderedItems);
    // Gives the availability marks something to lose, so that an empty list afterwards proves they
    // were cleared.
    rig.availability->markAssetsVerified({QStringLiteral("x")});
    int rebuilt = 0;
    refreshGalleryCachesOnResume(
        Qt::ApplicationState(state), *rig.availability, cards, [] { return true; },
        [&rebuilt] { ++rebuilt; });
    // The sizes are checked before the last line asks for the count again, because that call fills
    // the counts cache anew.
    QCOMPARE(cards.counts().size(), cleared ? 0 : 1);
    QCOMPARE(cards.mosaics().size(), cleared ? 0 : 1);
    QCOMPARE(rig.availability->ids().isEmpty(), cleared);
    QCOMPARE(rebuilt, cleared ? 1 : 0);
    QCOMPARE(cards.recentAlbumUnavailableCount(album) != count, cleared);
}

void TestAlbumCardCaches::everyReaderGetsTheWholeValue_data() {
    QTest::addColumn<bool>("readBeforeTheEnd");
    QTest::newRow("waiting while pending") << true;
    QTest::newRow("read once done") << false;
}

void TestAlbumCardCaches::everyReaderGetsTheWholeValue() {
    QFETCH(bool, readBeforeTheEnd);
    // A mosaic's photos are read by every card of the album and by every
    // rebuild: none may take them away from the next reader.
    auto result = std::make_shared<SharedResult<QList<GalleryItem>>>();
    const QList<GalleryItem> items{test::assetItem(QStringLiteral("A")),
                                   test::assetItem(QStringLiteral("B"))};
    QList<QList<GalleryItem>> read;
    // Named because the coroutine uses its captures through the closure, which has to outlive the
    // wait. The returned tasks are dropped, and the waiting readers still carry on once finish()
    // is called.
    auto reader = [&]() -> QCoro::Task<> { read.append(co_await result->value()); };
    if (readBeforeTheEnd) {
        reader();
        reader();
    }
    result->finish(items);
    reader();
    reader();
    // The expected list is cut to the number of reads, so this line checks contents only. It would
    // accept no reads at all, which is why the count is checked separately.
    QCOMPARE(read, (QList<QList<GalleryItem>>{items, items, items, items}).mid(0, read.size()));
    QCOMPARE(read.size(), readBeforeTheEnd ? 4 : 2);
}

QTEST_GUILESS_MAIN(TestAlbumCardCaches)
#include "tst_album_card_caches.moc"
