// Whether picked photos are still there, the split of albums and the
// removal of unavailable photos.
#include <QFile>
#include <QTest>

#include "app/gallery/availability/gallery_availability.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/recent_shows.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Rounds down for times before the epoch too: -1500 becomes -((1500 + 999) / 1000) = -2, where
// plain division would give -1. That keeps each millisecond a full 1000 microseconds wide on both
// sides of zero.
qint64 floorMs(qint64 micros) {
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

}  // namespace

class TestAvailability : public QObject {
    Q_OBJECT
  private slots:
    void desktopFileTable_data();
    void desktopFileTable();
    void recentlyFoundAssetsSkipTheLookUp_data();
    void recentlyFoundAssetsSkipTheLookUp();
    void markingKeepsTheLastIdsAndIgnoresTheEmptyOne();
    void splitTestsGroupsOfEightInOrder();
    void firstAvailableStopsAtEight();
    void removalShortensMergesAndDropsAlbums();
};

void TestAvailability::desktopFileTable_data() {
    QTest::addColumn<qint64>("sizeDelta");
    QTest::addColumn<qint64>("timeDeltaMicros");  // item time minus file time
    QTest::addColumn<bool>("withSize");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<bool>("unopenable");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("available");
    QTest::newRow("unchanged") << 0LL << 0LL << true << true << false << false << true;
    QTest::newRow("size changed") << 1LL << 0LL << true << true << false << false << false;
    // A full 1000 microseconds lands in the next millisecond wherever in its own the file time
    // lies.
    QTest::newRow("time + 1 ms") << 0LL << 1000LL << true << true << false << false << false;
    // -1 marks a change inside the file's own millisecond (see below).
    QTest::newRow("same millisecond") << 0LL << -1LL << true << true << false << false << true;
    // Size and time both match here, so only the failed opening can make the photo unavailable.
    QTest::newRow("cannot be opened") << 0LL << 0LL << true << true << true << false << false;
    // The deltas 5 and 5000 are not applied when the item carries neither value. With nothing to
    // compare, a file that is there is enough.
    QTest::newRow("neither size nor time")
        << 5LL << 5000LL << false << false << false << false << true;
    // A size of 0 is a known size that matches, not a missing one.
    QTest::newRow("empty file") << 0LL << 0LL << true << true << false << true << true;
}

void TestAvailability::desktopFileTable() {
    QFETCH(qint64, sizeDelta);
    QFETCH(qint64, timeDeltaMicros);
    QFETCH(bool, withSize);
    QFETCH(bool, withTime);
    QFETCH(bool, unopenable);
    QFETCH(bool, empty);
    QFETCH(bool, available);
    test::RenditionRig rig;
    GalleryAvailability checks(*rig.renditions);
    GalleryItem item =
        rig.writePhoto(QStringLiteral("p.jpg"), empty ? QByteArray() : QByteArrayLiteral("jpeg"));
    const qint64 fileMicros = item.modifiedAt->microsSinceEpoch;
    item.size = withSize ? std::optional<qint64>(*item.size + sizeDelta) : std::nullopt;
    if (!withTime) {
        item.modifiedAt.reset();
    } else if (timeDeltaMicros == -1) {
        // Another instant of the same millisecond.
        const qint64 within = fileMicros - floorMs(fileMicros) * 1000;
        // For a file time of 1,234,567 the millisecond is 1234 and within is 567, so the item gets
        // 1,234,500. If within were already 500, 400 is used instead, so the instant always
        // differs while the millisecond stays the same.
        item.modifiedAt->microsSinceEpoch =
            floorMs(fileMicros) * 1000 + (within == 500 ? 400 : 500);
        QVERIFY(item.modifiedAt->microsSinceEpoch != fileMicros);
    } else {
        item.modifiedAt->microsSinceEpoch += timeDeltaMicros;
    }
    if (unopenable) {
        rig.files->unopenable.insert(*item.path);
    }
    QCOMPARE(test::runTask(checks.isGalleryItemAvailable(item)), available);

    // Whatever the row, a deleted file is unavailable, even for an item without size and time.
    QFile::remove(*item.path);
    QCOMPARE(test::runTask(checks.isGalleryItemAvailable(item)), false);
}

// The two rows lie on either side of 300 s; the exact limit is not tested.
void TestAvailability::recentlyFoundAssetsSkipTheLookUp_data() {
    QTest::addColumn<qint64>("agoMs");
    QTest::addColumn<bool>("lookedUp");
    QTest::newRow("299 s ago") << 299'000LL << false;
    QTest::newRow("301 s ago") << 301'000LL << true;
}

void TestAvailability::recentlyFoundAssetsSkipTheLookUp() {
    QFETCH(qint64, agoMs);
    QFETCH(bool, lookedUp);
    test::RenditionRig rig;
    GalleryAvailability checks(*rig.renditions);
    // Since a look-up of A1 would fail, the answer true can come only from the mark. That is why
    // available is the opposite of lookedUp.
    rig.availability->markAssetsVerified({QStringLiteral("A1")});  // not in the library
    rig.clock->advance(agoMs);
    const bool available =
        test::runTask(checks.isGalleryItemAvailable(test::assetItem(QStringLiteral("A1"))));
    QCOMPARE(available, !lookedUp);
    QCOMPARE(rig.library->lookups, lookedUp ? 1 : 0);
    // Past the limit, the id is no longer listed once the check has run.
    QCOMPARE(rig.availability->ids().isEmpty(), lookedUp);
}

void TestAvailability::markingKeepsTheLastIdsAndIgnoresTheEmptyOne() {
    test::RenditionRig rig;
    QStringList ids;
    for (int i = 0; i < 5000; ++i) {
        ids.append(QStringLiteral("id-%1").arg(i));
    }
    rig.availability->markAssetsVerified(ids);
    // Of 5000 ids the first 904 are dropped, which leaves id-904 to id-4999 in the order given.
    QCOMPARE(rig.availability->ids(), ids.mid(5000 - 4096));
    rig.availability->markAssetsVerified({QString()});
    // The size alone would also be 4096 if the empty id had pushed out the oldest one. The first
    // id checked at the end shows that it did not.
    QCOMPARE(rig.availability->ids().size(), 4096);
    QVERIFY(!rig.availability->isRecentlyVerifiedAsset(test::assetItem(QString())));
    // Marking a known id again keeps its place.
    rig.availability->markAssetsVerified({ids[904]});
    // id-904 is the oldest one kept. Had marking it again moved it to the end, id-905 would now be
    // first.
    QCOMPARE(rig.availability->ids().first(), ids[904]);
}

// 17 photos make groups of 8, 8 and 1. One photo is missing from each: A3, A10 and A17, the last
// being a group of its own.
void TestAvailability::splitTestsGroupsOfEightInOrder() {
    test::RenditionRig rig;
    GalleryAvailability checks(*rig.renditions);
    const QList<GalleryItem> items = test::assetItems(17);
    for (const GalleryItem& item : items) {
        if (*item.assetId != QStringLiteral("A3") && *item.assetId != QStringLiteral("A10") &&
            *item.assetId != QStringLiteral("A17")) {
            rig.library->addAsset(*item.assetId);
        }
    }
    test::Gate gate;
    // Look-ups now wait for the gate, which lets the test count those under way between two
    // groups.
    rig.library->hold = &gate;
    // Empty until the coroutine has ended, so a finished split can be told from one still running.
    std::optional<SplitItems> split;
    // Named: the coroutine reads its captures through the closure, which
    // must outlive every resumption.
    const auto splitting = [&]() -> QCoro::Task<> {
        split = co_await checks.splitAvailableItems(items);
    };
    auto running = splitting();
    // The task runs at once up to its first wait, so the first group has started without any event
    // loop.
    QCOMPARE(rig.library->started.size(), 8);
    gate.open();
    // The next eight start only after the first eight are let go. Each group waits for an opening
    // of its own, hence three in all.
    QTRY_COMPARE(rig.library->started.size(), 16);
    QCOMPARE(rig.library->running, 8);
    gate.open();
    QTRY_COMPARE(rig.library->started.size(), 17);
    gate.open();
    QTRY_VERIFY(split.has_value());
    QCOMPARE(rig.library->maxRunning, 8);
    // keysOf() gives asset:A1 and so on, while the library records bare ids. Look-ups must start
    // in the order of the items.
    QCOMPARE(rig.library->started,
             test::keysOf(items).replaceInStrings(QStringLiteral("asset:"), QString()));
    QCOMPARE(test::keysOf(split->unavailable),
             (QStringList{QStringLiteral("asset:A3"), QStringLiteral("asset:A10"),
                          QStringLiteral("asset:A17")}));
    QCOMPARE(split->available.size(), 14);
    QCOMPARE(split->available.first().assetId, QStringLiteral("A1"));
    QCOMPARE(split->available.last().assetId, QStringLiteral("A16"));
}

void TestAvailability::firstAvailableStopsAtEight() {
    test::RenditionRig rig;
    GalleryAvailability checks(*rig.renditions);
    const QList<GalleryItem> items = test::assetItems(20);
    for (int i = 3; i < 20; ++i) {
        rig.library->addAsset(*items[i].assetId);
    }
    const QList<GalleryItem> first = test::runTask(checks.firstAvailableItems(items));
    // Three misses and eight hits make 11 look-ups, and the last nine photos are not looked up.
    // Whole groups of eight would have taken 16.
    QCOMPARE(rig.library->lookups, 11);
    QCOMPARE(first, items.mid(3, 8));
}

// Without its third photo the Kitchen album holds the same photos as the Hall one, so the two
// become one and the history goes from 3 albums to 2. The Den album shares no photo with them and
// stays.
void TestAvailability::removalShortensMergesAndDropsAlbums() {
    test::LibraryFixture fixture;
    GalleryLibraryNotifier& library = fixture.open();
    const QList<GalleryItem> photos = test::assetItems(3, QStringLiteral("P"));
    test::runTask(library.recordShowInRecent(photos, QStringLiteral("Kitchen"), DeviceType::Linux,
                                             QStringLiteral("fp-kitchen")));
    fixture.clock->advance(1000);
    test::runTask(library.recordShowInRecent(photos.mid(0, 2), QStringLiteral("Hall"),
                                             DeviceType::Linux, QStringLiteral("fp-hall")));
    fixture.clock->advance(1000);
    test::runTask(library.recordShowInRecent(test::assetItems(1, QStringLiteral("Q")),
                                             QStringLiteral("Den"), DeviceType::Linux,
                                             QStringLiteral("fp-den")));
    // The removed photo is selected too, so the test can see that removal also shortens the
    // working selection.
    library.setWorkingSelection({photos[2], photos[0]});
    QCOMPARE(library.state().history.size(), 3);
    // Only the Kitchen album has three photos, so its size finds it without relying on the order
    // of the history.
    const QString fullId = [&] {
        for (const RecentAlbum& album : library.state().history) {
            if (album.orderedItems.size() == 3) {
                return album.id;
            }
        }
        return QString();
    }();
    // Moves past the time of the last show, so that modifiedAt can match removalTime only if the
    // removal set it.
    fixture.clock->advance(1000);
    const DateTime removalTime = fixture.clock->now();

    test::runTask(library.removeUnavailableFromAlbums(fullId, {photos[2]}));
    const GalleryLibraryState& state = library.state();
    QCOMPARE(state.history.size(), 2);
    const auto merged = std::find_if(state.history.begin(), state.history.end(),
                                     [&](const RecentAlbum& a) { return a.id == fullId; });
    // The merged album keeps the id of the album that was shortened, so a caller holding that id
    // still finds it.
    QVERIFY(merged != state.history.end());
    QCOMPARE(merged->orderedItems, photos.mid(0, 2));
    // The hash must follow the photos that are left, not those the album was recorded with.
    QCOMPARE(merged->selectionHash, selectionHash(photos.mid(0, 2)));
    // One target comes from each of the two shows, so merging loses neither.
    QCOMPARE(merged->targets.size(), 2);
    QCOMPARE(state.workingItems, QList<GalleryItem>{photos[0]});
    QCOMPARE(state.modifiedAt, std::optional<DateTime>(removalTime));

    // Removing every photo of an album removes the album; nothing given, nothing changes.
    const QString denId = state.history.last().orderedItems.size() == 1 ? state.history.last().id
                                                                        : state.history.first().id;
    // denId is a copy of the id, so it does not depend on the album this call removes.
    test::runTask(
        library.removeUnavailableFromAlbums(denId, test::assetItems(1, QStringLiteral("Q"))));
    QCOMPARE(library.state().history.size(), 1);
    // Taken as a copy: a reference would follow the library and compare the state with itself.
    const GalleryLibraryState before = library.state();
    test::runTask(library.removeUnavailableFromAlbums(fullId, {}));
    QCOMPARE(library.state(), before);
}

QTEST_GUILESS_MAIN(TestAvailability)
#include "tst_availability.moc"
