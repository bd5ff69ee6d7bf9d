/*
 * Checks the rules for the list of recent albums: how a selection is identified, how shows,
 * duplicates and uses add up, which albums a limit drops, and how they are sorted and titled. The
 * functions take their history, times, ids and limits as arguments, so no files, clock or event
 * loop are involved. Small builders make albums with short times, and results are compared as
 * whole lists or fed into the next call. An album is matched by its selection hash, and a target
 * inside it by its fingerprint.
 */
#include <QTest>

#include "app/library/recent_shows.h"
#include "tests/library/library_fakes.h"

using namespace vf;
using vf::test::assetItem;
using vf::test::fileItem;

// Needed to use the list as a test data column in titles(). The macro has to stand at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(QList<vf::GalleryItem>)

namespace {

// The expected titles below, such as "Album" and "Album #2", are the English ones, so the texts
// are fixed here and don't depend on a locale.
const GalleryTexts kTexts = englishGalleryTexts();
// Two displays. A target without a fingerprint stands for this device.
const QString kX = QStringLiteral("fingerprint-x");
const QString kY = QStringLiteral("fingerprint-y");

// Scales seconds by a million, so at(10) holds 10'000'000. Only the order of the times matters to
// most tests.
DateTime at(qint64 seconds) {
    return DateTime{seconds * 1'000'000, false};
}

RecentAlbumTarget target(std::optional<QString> fp, qint64 usedAt, qint64 count = 1,
                         const QString& alias = QStringLiteral("TV")) {
    return RecentAlbumTarget{std::move(fp), alias, DeviceType::Android, at(usedAt), count};
}

// The item's path is built from the id, so albums with different ids get different hashes and
// don't merge unless a test overwrites the hash. The title equals the id, which shows whose title
// survived a merge.
RecentAlbum album(const QString& id, QList<RecentAlbumTarget> targets, bool pinned = false,
                  qint64 createdAt = 0) {
    RecentAlbum a;
    a.id = id;
    a.orderedItems = {fileItem(QStringLiteral("/p/") + id + QStringLiteral(".jpg"))};
    a.selectionHash = selectionHash(a.orderedItems);
    a.generatedTitle = id;
    a.createdAt = at(createdAt);
    a.pinned = pinned;
    a.targets = std::move(targets);
    return a;
}

QStringList idsOf(const QList<RecentAlbum>& albums) {
    QStringList ids;
    for (const RecentAlbum& a : albums) {
        ids << a.id;
    }
    return ids;
}

// The id offered for a new album carries the time, for example "new-10". If the selection is
// already in the history that id goes unused, so the ids in a result tell when each album was
// first recorded.
QList<RecentAlbum> record(const QList<RecentAlbum>& history, const QList<GalleryItem>& items,
                          std::optional<QString> fp, qint64 when,
                          const QString& alias = QStringLiteral("TV"), int maxEntries = 20) {
    return recordShowInHistory(
        history, ShowRecord{items, alias, DeviceType::Android, std::move(fp)}, at(when),
        QStringLiteral("new-") + QString::number(when), maxEntries, kTexts);
}

}  // namespace

class TestRecentShows : public QObject {
    Q_OBJECT
  private slots:
    void hashFollowsKeysAndOrder();
    void recordingTheSameShowCountsItsTarget();
    void recordingOtherOrderOrDisplayOrNothing();
    void showsOnThisDeviceShareOneTarget();
    void mergeByHashKeepsFirstPlaceAndAllTargets();
    void mergeTargetsTakesTheNewerAndAddsCounts();
    void pruneKeepsTheNewestPerDevice_data();
    void pruneKeepsTheNewestPerDevice();
    void pruneDropsOnlyTheTargetOfTheDeviceItFellOutOf();
    void sortOrder();
    void titles_data();
    void titles();
};

// Pins the hashed text byte for byte: the parts of a file key are joined by colons, the items by a
// newline, with none at the end.
void TestRecentShows::hashFollowsKeysAndOrder() {
    const GalleryItem a = fileItem(QStringLiteral("/p/a.jpg"));
    const GalleryItem b = assetItem(QStringLiteral("42"));
    // SHA-256 of "file:/p/a.jpg:1024:1700000000123\nasset:42".
    QCOMPARE(
        selectionHash({a, b}),
        QString::fromLatin1(QCryptographicHash::hash("file:/p/a.jpg:1024:1700000000123\nasset:42",
                                                     QCryptographicHash::Sha256)
                                .toHex()));
    // The 32 bytes of a SHA-256 written as hex digits.
    QCOMPARE(selectionHash({a, b}).size(), 64);
    QVERIFY(selectionHash({a, b}) != selectionHash({b, a}));
    GalleryItem renamed = a;
    // The name shown for an item is not part of its key, so renaming it doesn't make another
    // selection.
    renamed.displayName = QStringLiteral("other");
    QCOMPARE(selectionHash({renamed, b}), selectionHash({a, b}));
}

void TestRecentShows::recordingTheSameShowCountsItsTarget() {
    const QList<GalleryItem> items = {fileItem(QStringLiteral("/p/a.jpg")),
                                      fileItem(QStringLiteral("/p/b.jpg"))};
    // Last used at 50, later than any show recorded below, so it has to stay in front throughout.
    const QList<RecentAlbum> older = {album(QStringLiteral("older"), {target(kY, 50)})};
    QList<RecentAlbum> history = record(older, items, kX, 10);
    history = record(history, {fileItem(QStringLiteral("/p/c.jpg"))}, kX, 20);
    // The same items as at 10, so new-10 is used again and no new-30 appears. Its use moves from
    // 10 to 30, which puts it ahead of new-20. The other alias doesn't matter, because the
    // fingerprint decides which target is meant.
    history = record(history, items, kX, 30, QStringLiteral("Living room"));
    QCOMPARE(idsOf(history), QStringList({QStringLiteral("older"), QStringLiteral("new-10"),
                                          QStringLiteral("new-20")}));
    const RecentAlbum& shown = history.at(1);
    QCOMPARE(shown.orderedItems, items);
    // A repeated show keeps the creation time; only the target takes the new time and alias and
    // goes from 1 to 2.
    QCOMPARE(shown.createdAt, at(10));
    // Both files lie in /p, so the folder gives the title.
    QCOMPARE(shown.generatedTitle, QStringLiteral("p"));
    QCOMPARE(shown.targets.size(), 1);
    QCOMPARE(shown.targets.first(), RecentAlbumTarget({kX, QStringLiteral("Living room"),
                                                       DeviceType::Android, at(30), 2}));
}

void TestRecentShows::recordingOtherOrderOrDisplayOrNothing() {
    const GalleryItem a = fileItem(QStringLiteral("/p/a.jpg"));
    const GalleryItem b = fileItem(QStringLiteral("/p/b.jpg"));
    QList<RecentAlbum> history = record({}, {a, b}, kX, 10);
    // The same photos in another order are another selection and get their own album.
    history = record(history, {b, a}, kX, 20);
    QCOMPARE(history.size(), 2);
    QCOMPARE(idsOf(history), QStringList({QStringLiteral("new-20"), QStringLiteral("new-10")}));

    // A known selection on another display adds a target to new-10 and brings the album to the
    // front. Targets are kept newest first, so Y at 30 comes before X at 10.
    history = record(history, {a, b}, kY, 30);
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.first().id, QStringLiteral("new-10"));
    QCOMPARE(history.first().targets.size(), 2);
    QCOMPARE(history.first().targets.at(0).fingerprint, std::optional(kY));
    QCOMPARE(history.first().targets.at(1).fingerprint, std::optional(kX));

    // An empty selection gives the history back unchanged, without an album and without
    // reordering.
    QCOMPARE(record(history, {}, kX, 40), history);
}

void TestRecentShows::showsOnThisDeviceShareOneTarget() {
    const QList<GalleryItem> items = {fileItem(QStringLiteral("/p/a.jpg"))};
    QList<RecentAlbum> history = record({}, items, kX, 10);
    // Two missing fingerprints count as equal, so the second such show raises this target to 2.
    // With the one show on X the total is 3.
    history = record(history, items, std::nullopt, 20, QStringLiteral("This Device"));
    history = record(history, items, std::nullopt, 30, QStringLiteral("This Device"));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().targets.size(), 2);
    QCOMPARE(history.first().targets.first(),
             target(std::nullopt, 30, 2, QStringLiteral("This Device")));
    QCOMPARE(totalUseCount(history.first()), qint64(3));
}

void TestRecentShows::mergeByHashKeepsFirstPlaceAndAllTargets() {
    RecentAlbum a = album(QStringLiteral("a"), {target(kX, 10)});
    const RecentAlbum b = album(QStringLiteral("b"), {target(kX, 20)});
    RecentAlbum c =
        album(QStringLiteral("c"), {target(kX, 50, 2, QStringLiteral("New name")), target(kY, 30)});
    // Gives c the hash of a although their items differ, because duplicates are found by the
    // stored hash. Album b shares display X but not the hash, and so stays separate.
    c.selectionHash = a.selectionHash;
    c.generatedTitle = QStringLiteral("C title");

    // With no preferred id the first of the duplicates keeps its id, title and place. The X
    // targets become one with the newer time 50, its alias and 1 + 2 = 3 uses; Y is carried over
    // from c.
    const QList<RecentAlbum> merged = mergeRecentAlbumsByHash({a, b, c}, std::nullopt);
    QCOMPARE(idsOf(merged), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(merged.first().generatedTitle, QStringLiteral("a"));
    QCOMPARE(
        merged.first().targets,
        QList<RecentAlbumTarget>({target(kX, 50, 3, QStringLiteral("New name")), target(kY, 30)}));

    // The preferred album supplies id and title, but the merged entry still stands where the first
    // duplicate stood. The uses are the same as before, 3 on X and 1 on Y.
    const QList<RecentAlbum> preferred = mergeRecentAlbumsByHash({a, b, c}, QStringLiteral("c"));
    QCOMPARE(idsOf(preferred), QStringList({QStringLiteral("c"), QStringLiteral("b")}));
    QCOMPARE(preferred.first().generatedTitle, QStringLiteral("C title"));
    QCOMPARE(totalUseCount(preferred.first()), qint64(4));
}

// Targets with the same fingerprint become one: counts are added, time and alias come from the
// newer. This device goes from 10 and 30 to 30, with 1 + 2 = 3 uses. X ties at 40, and then the
// alias from the first list stays. The result is ordered by time: 40, 30, 20.
void TestRecentShows::mergeTargetsTakesTheNewerAndAddsCounts() {
    const QList<RecentAlbumTarget> merged = mergeRecentAlbumTargets(
        {target(std::nullopt, 10, 1, QStringLiteral("Old")), target(kX, 40, 1)},
        {target(std::nullopt, 30, 2, QStringLiteral("Here")), target(kY, 20, 5),
         target(kX, 40, 1, QStringLiteral("Same time"))});
    QCOMPARE(merged, QList<RecentAlbumTarget>({target(kX, 40, 2),
                                               target(std::nullopt, 30, 3, QStringLiteral("Here")),
                                               target(kY, 20, 5)}));
}

// The limit is held between 5 and 100, so 3 acts as 5 and 500 as 100. Each row has more albums
// than the limit in effect, so something is always dropped. The kept column leaves out the pinned
// album.
void TestRecentShows::pruneKeepsTheNewestPerDevice_data() {
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<int>("albums");
    QTest::addColumn<int>("kept");
    QTest::newRow("limit 20") << 20 << 21 << 20;
    QTest::newRow("3 counts as 5") << 3 << 7 << 5;
    QTest::newRow("500 counts as 100") << 500 << 102 << 100;
}

void TestRecentShows::pruneKeepsTheNewestPerDevice() {
    QFETCH(int, maxEntries);
    QFETCH(int, albums);
    QFETCH(int, kept);
    QList<RecentAlbum> list;
    for (int i = 0; i < albums; ++i) {
        // A higher number means a later use. Padding to three digits gives ids such as a007, built
        // the same way again in the check below.
        list << album(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), {target(kX, 100 + i)});
    }
    // The oldest use of all, so only the pin can save it. It takes no place within the limit,
    // hence kept + 1.
    list << album(QStringLiteral("pinned"), {target(kX, 1)}, true);
    std::reverse(list.begin(), list.end());  // not in order: pruning must sort by use

    const QList<RecentAlbum> pruned = pruneRecentAlbums(list, maxEntries);
    QCOMPARE(pruned.size(), kept + 1);
    QCOMPARE(pruned.first().id, QStringLiteral("pinned"));
    // The newest `kept` stay, newest first.
    for (int i = 0; i < kept; ++i) {
        // Index 0 is the pinned album, so the others start at 1. With 21 albums and a limit of 20
        // they run from a020 down to a001, and a000 is gone.
        QCOMPARE(pruned.at(i + 1).id,
                 QStringLiteral("a%1").arg(albums - 1 - i, 3, 10, QLatin1Char('0')));
    }
}

// The limit is applied to each device by itself. On X the albums x1 to x5 (11 to 15) are newer
// than "both" (10), which comes sixth and loses that target. On Y it leads with 100 and y1 to y4
// follow, so it stays. That leaves 1 + 5 + 4 = 10 albums.
void TestRecentShows::pruneDropsOnlyTheTargetOfTheDeviceItFellOutOf() {
    QList<RecentAlbum> list;
    list << album(QStringLiteral("both"), {target(kY, 100), target(kX, 10)});
    for (int i = 1; i <= 5; ++i) {
        list << album(QStringLiteral("x%1").arg(i), {target(kX, 10 + i)});
    }
    for (int i = 1; i <= 4; ++i) {
        list << album(QStringLiteral("y%1").arg(i), {target(kY, 10 + i)});
    }
    const QList<RecentAlbum> pruned = pruneRecentAlbums(list, 5);
    QCOMPARE(pruned.size(), 10);
    const RecentAlbum& both = pruned.first();
    QCOMPARE(both.id, QStringLiteral("both"));
    QCOMPARE(both.targets, QList<RecentAlbumTarget>({target(kY, 100)}));

    // One more show on Y pushes "both"'s last target out: the album goes.
    list << album(QStringLiteral("y5"), {target(kY, 200)});
    list << album(QStringLiteral("y6"), {target(kY, 201)});
    list << album(QStringLiteral("y7"), {target(kY, 202)});
    list << album(QStringLiteral("y8"), {target(kY, 203)});
    list << album(QStringLiteral("y9"), {target(kY, 204)});
    // This prunes the full list again, not the earlier result. On Y the uses at 204 to 200 fill
    // the five places and "both" at 100 is out; on X it is still sixth. With no target left, the
    // album itself goes.
    QVERIFY(!idsOf(pruneRecentAlbums(list, 5)).contains(QStringLiteral("both")));
}

// Pinned albums come first, even with the oldest use. Then the latest use over all targets
// decides: "newest" counts as 90 although its first target says 10. Among the three at 50 the
// later creation wins, which puts a last, and b comes before c by id.
void TestRecentShows::sortOrder() {
    QList<RecentAlbum> list = {
        album(QStringLiteral("a"), {target(kX, 50)}, false, 1),
        album(QStringLiteral("c"), {target(kX, 50)}, false, 2),
        album(QStringLiteral("b"), {target(kX, 50)}, false, 2),
        album(QStringLiteral("newest"), {target(kX, 10), target(kY, 90)}, false, 0),
        album(QStringLiteral("pinned"), {target(kX, 5)}, true, 0),
    };
    sortRecentAlbums(list);
    QCOMPARE(idsOf(list),
             QStringList({QStringLiteral("pinned"), QStringLiteral("newest"), QStringLiteral("b"),
                          QStringLiteral("c"), QStringLiteral("a")}));
}

void TestRecentShows::titles_data() {
    QTest::addColumn<QList<GalleryItem>>("items");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");
    // The spaces around the name are trimmed, and the item without an album name is skipped. The
    // first name found gives the title. Because the items come from two albums, a taken title gets
    // a number.
    const QList<GalleryItem> tripFamily = {
        assetItem(QStringLiteral("1"), QStringLiteral(" Trip ")), assetItem(QStringLiteral("2")),
        assetItem(QStringLiteral("3"), QStringLiteral("Family"))};
    QTest::newRow("two albums") << tripFamily << QStringList() << QStringLiteral("Trip");
    QTest::newRow("two albums, taken")
        << tripFamily << QStringList({QStringLiteral("Trip")}) << QStringLiteral("Trip #2");
    // The search goes on to the first free number, whatever the order of the existing titles.
    QTest::newRow("two albums, #2 taken too")
        << tripFamily << QStringList({QStringLiteral("Trip #2"), QStringLiteral("Trip")})
        << QStringLiteral("Trip #3");
    // Items from a single album keep its plain name even when it is taken; the same holds for a
    // single file and a single folder below.
    QTest::newRow("one album, taken")
        << QList<GalleryItem>({assetItem(QStringLiteral("1"), QStringLiteral("Trip")),
                               assetItem(QStringLiteral("2"), QStringLiteral("Trip"))})
        << QStringList({QStringLiteral("Trip")}) << QStringLiteral("Trip");
    QTest::newRow("one file") << QList<GalleryItem>(
                                     {fileItem(QStringLiteral("/home/u/Pictures/a.jpg"))})
                              << QStringList({QStringLiteral("a.jpg")}) << QStringLiteral("a.jpg");
    const QList<GalleryItem> twoFolders = {fileItem(QStringLiteral("/home/u/Pictures/a.jpg")),
                                           fileItem(QStringLiteral("/home/u/Downloads/b.jpg")),
                                           fileItem(QStringLiteral("/home/u/Pictures/c.jpg"))};
    QTest::newRow("two folders") << twoFolders << QStringList() << QStringLiteral("Pictures");
    // A taken title from several folders is marked with "+ 2", not with "#2" as for albums.
    QTest::newRow("two folders, taken") << twoFolders << QStringList({QStringLiteral("Pictures")})
                                        << QStringLiteral("Pictures + 2");
    QTest::newRow("one folder, taken")
        << QList<GalleryItem>({fileItem(QStringLiteral("/home/u/Pictures/a.jpg")),
                               fileItem(QStringLiteral("/home/u/Pictures/b.jpg"))})
        << QStringList({QStringLiteral("Pictures")}) << QStringLiteral("Pictures");
    // A file in the root, a bare file name and an item without an album name: none yields a name,
    // so the general "Album" is used, and numbered when taken.
    const QList<GalleryItem> noNames = {fileItem(QStringLiteral("/a.jpg")),
                                        fileItem(QStringLiteral("b.jpg")),
                                        assetItem(QStringLiteral("3"))};
    QTest::newRow("no usable name") << noNames << QStringList() << QStringLiteral("Album");
    QTest::newRow("no usable name, taken")
        << noNames << QStringList({QStringLiteral("Album")}) << QStringLiteral("Album #2");
    QTest::newRow("no usable name, #2 taken")
        << noNames << QStringList({QStringLiteral("Album"), QStringLiteral("Album #2")})
        << QStringLiteral("Album #3");
    QList<GalleryItem> exports = twoFolders;
    // One such display name is enough to set the folder names aside. The title is then plain
    // "Album", without a number even when that is taken.
    exports[1].displayName = QStringLiteral("uuid=1&code=2&library=3&type=4&mode=5");
    QTest::newRow("an export, taken")
        << exports << QStringList({QStringLiteral("Album")}) << QStringLiteral("Album");
}

void TestRecentShows::titles() {
    QFETCH(QList<GalleryItem>, items);
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QList<RecentAlbum> albums;
    for (const QString& t : existing) {
        RecentAlbum a = album(t, {target(kX, 1)});
        a.generatedTitle = t;
        albums << a;
    }
    // Custom titles never count as taken.
    RecentAlbum custom = album(QStringLiteral("custom"), {target(kX, 1)});
    // Uses the very title the row expects. If custom titles counted, the first row would give
    // "Trip #2" instead of "Trip" and fail.
    custom.customTitle = title;
    albums << custom;
    QCOMPARE(generateRecentAlbumTitle(items, albums, kTexts), title);
}

QTEST_GUILESS_MAIN(TestRecentShows)
#include "tst_recent_shows.moc"
