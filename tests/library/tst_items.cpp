/*
 * Pins down the small rules that identify and describe gallery items and recent albums: item keys,
 * detection of photo library exports, path splitting, album titles and device targets. The
 * expected keys are written out as complete strings, so a change in their format shows up at once.
 * The tests mostly call plain functions on values built in memory. The exception sets a real
 * file's time through the system call and reads it back.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>

#include "app/library/gallery_item.h"
#include "app/library/recent_album.h"
#include "tests/library/library_fakes.h"

using namespace vf;
using vf::test::fileItem;

// Lets test rows carry a whole GalleryItem as a column. It stands outside any namespace, as the
// macro requires.
Q_DECLARE_METATYPE(vf::GalleryItem)

class TestItems : public QObject {
    Q_OBJECT
  private slots:
    void keys_data();
    void keys();
    void namesTakeNoPartInTheKey();
    void photoLibraryExports_data();
    void photoLibraryExports();
    void pathPieces_data();
    void pathPieces();
    void albumTitleAndTargets();
    void fileModificationTimeIsUtcWithMicroseconds();
};

// A file key is "file:" followed by path, size and modification time in milliseconds, separated by
// colons. A missing size or time is written as -1 and a missing path as nothing, so the number of
// fields stays the same.
void TestItems::keys_data() {
    QTest::addColumn<GalleryItem>("item");
    QTest::addColumn<QString>("key");
    const QString photo = QStringLiteral("C:\\Photos\\a.jpg");
    QTest::newRow("size and time in milliseconds")
        << fileItem(photo) << QStringLiteral("file:C:\\Photos\\a.jpg:1024:1700000000123");
    QTest::newRow("no size, no time") << fileItem(photo, std::nullopt, std::nullopt)
                                      << QStringLiteral("file:C:\\Photos\\a.jpg:-1:-1");
    GalleryItem noPath = fileItem(photo, std::nullopt, std::nullopt);
    noPath.path.reset();
    QTest::newRow("no path") << noPath << QStringLiteral("file::-1:-1");
    QTest::newRow("1 us before the epoch")
        << fileItem(QStringLiteral("/p/a.jpg"), 5, -1) << QStringLiteral("file:/p/a.jpg:5:-1");
    // Microseconds are rounded down to milliseconds, not towards zero: -1001 gives -2 and the -1
    // of the row above gives -1. Plain integer division would give -1 and 0.
    QTest::newRow("1001 us before the epoch")
        << fileItem(QStringLiteral("/p/a.jpg"), 5, -1001) << QStringLiteral("file:/p/a.jpg:5:-2");
    GalleryItem local = fileItem(photo);
    // Changes how the time is expressed but not the instant, so the key has to stay the same as in
    // the first row.
    local.modifiedAt = local.modifiedAt->toLocal();
    QTest::newRow("a local time names the same instant")
        << local << QStringLiteral("file:C:\\Photos\\a.jpg:1024:1700000000123");
    // Path, size and time stay set from the file item, which shows that an asset's key ignores
    // them and uses the id alone.
    GalleryItem asset = fileItem(photo);
    asset.kind = GalleryItemKind::mobileLibraryAsset;
    asset.assetId = QStringLiteral("42");
    QTest::newRow("asset, whatever its path and size") << asset << QStringLiteral("asset:42");
    asset.assetId.reset();
    QTest::newRow("asset without id") << asset << QStringLiteral("asset:");
}

void TestItems::keys() {
    QFETCH(GalleryItem, item);
    QFETCH(QString, key);
    QCOMPARE(galleryItemKey(item), key);
}

void TestItems::namesTakeNoPartInTheKey() {
    const GalleryItem a = fileItem(QStringLiteral("/p/a.jpg"));
    GalleryItem b = a;
    // These fields can change while the photo stays the same, so they must not change its key. The
    // size below differs by a single byte and must.
    b.displayName = QStringLiteral("Other");
    b.takenAt = DateTime{42, false};
    b.sourceAlbumName = QStringLiteral("Trip");
    b.bookmarkData = QStringLiteral("bm");
    QCOMPARE(galleryItemKey(b), galleryItemKey(a));
    GalleryItem c = a;
    c.size = 1025;
    QVERIFY(galleryItemKey(c) != galleryItemKey(a));
}

void TestItems::photoLibraryExports_data() {
    QTest::addColumn<GalleryItem>("item");
    QTest::addColumn<bool>("isExport");
    // Contains all five markers. The negative rows each spoil one thing: a marker left out, or the
    // letter case of one.
    const QString name = QStringLiteral("uuid=1&code=2&library=3&type=4&mode=5");
    GalleryItem byName = fileItem(QStringLiteral("/p/x.jpg"));
    byName.displayName = QStringLiteral("  ") + name + QStringLiteral(".jpg ");
    QTest::newRow("display name, trimmed") << byName << true;
    QTest::newRow("file name") << fileItem(QStringLiteral("/p/") + name) << true;
    // The file's own name is ordinary here; the match comes from the folder that holds it.
    QTest::newRow("folder name") << fileItem(QStringLiteral("/p/") + name +
                                             QStringLiteral("/a.jpg"))
                                 << true;
    QTest::newRow("a marker missing")
        << fileItem(QStringLiteral("/p/uuid=1&code=2&library=3&type=4.jpg")) << false;
    QTest::newRow("case matters") << fileItem(
                                         QStringLiteral("/p/UUID=1&code=2&library=3&type=4&mode=5"))
                                  << false;
    // Has a display name that would match on a file, so it is the kind that rules it out.
    GalleryItem asset = vf::test::assetItem(QStringLiteral("1"));
    asset.displayName = name;
    QTest::newRow("assets never") << asset << false;
}

void TestItems::photoLibraryExports() {
    QFETCH(GalleryItem, item);
    QFETCH(bool, isExport);
    QCOMPARE(isPhotoLibraryUrlItem(item), isExport);
}

void TestItems::pathPieces_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dirname");
    QTest::addColumn<QString>("basename");
    QTest::newRow("nested") << QStringLiteral("/home/u/Pictures/a.jpg")
                            << QStringLiteral("/home/u/Pictures") << QStringLiteral("a.jpg");
    QTest::newRow("in the root") << QStringLiteral("/a.jpg") << QStringLiteral("/")
                                 << QStringLiteral("a.jpg");
    QTest::newRow("bare name") << QStringLiteral("a.jpg") << QStringLiteral(".")
                               << QStringLiteral("a.jpg");
    // The root is its own folder and its own name, so neither part is ever empty here.
    QTest::newRow("the root") << QStringLiteral("/") << QStringLiteral("/") << QStringLiteral("/");
    // The trailing separator is dropped before splitting, so the last part is "u" and not an empty
    // name.
    QTest::newRow("trailing separator")
        << QStringLiteral("/home/u/") << QStringLiteral("/home") << QStringLiteral("u");
}

void TestItems::pathPieces() {
    QFETCH(QString, path);
    QFETCH(QString, dirname);
    QFETCH(QString, basename);
    QCOMPARE(pathDirname(path), dirname);
    QCOMPARE(pathBasename(path), basename);
}

void TestItems::albumTitleAndTargets() {
    RecentAlbum album;
    album.generatedTitle = QStringLiteral("Trip");
    QCOMPARE(recentAlbumTitle(album), QStringLiteral("Trip"));
    // A custom title of nothing but spaces counts as none and the generated title is used.
    // Otherwise the custom title wins, with the spaces around it removed.
    album.customTitle = QStringLiteral("   ");
    QCOMPARE(recentAlbumTitle(album), QStringLiteral("Trip"));
    album.customTitle = QStringLiteral("  Summer  ");
    QCOMPARE(recentAlbumTitle(album), QStringLiteral("Summer"));

    const RecentAlbumTarget tv{QStringLiteral("ab12"), QStringLiteral("TV"), DeviceType::Android,
                               DateTime{300, false}, 2};
    // A target without an id stands for this device, and looking up nullopt finds it. In the
    // lookup nullopt is therefore a value to match, not a request for any target.
    const RecentAlbumTarget here{std::nullopt, QStringLiteral("This Device"), DeviceType::Linux,
                                 DateTime{500, false}, 3};
    album.targets = {tv, here};
    QCOMPARE(findRecentAlbumTarget(album, std::nullopt), std::optional(here));
    QCOMPARE(findRecentAlbumTarget(album, QStringLiteral("ab12")), std::optional(tv));
    // Ids are compared with their letter case, so "AB12" does not find "ab12".
    QCOMPARE(findRecentAlbumTarget(album, QStringLiteral("AB12")), std::nullopt);
    // The latest use is the greater of 300 and 500, and the total is 2 + 3. Neither depends on
    // which device the target is.
    QCOMPARE(latestTargetUse(album), here.lastUsedAt);
    QCOMPARE(totalUseCount(album), qint64(5));
}

void TestItems::fileModificationTimeIsUtcWithMicroseconds() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    vf::test::writeFile(path, "x");
    // The first entry is the access time and the second the modification time. Nanoseconds are
    // given so that the result shows the cut to microseconds: 123'456'789 ns becomes 123'456 us.
    const struct timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QCOMPARE(readFileModifiedAt(path), std::optional(DateTime{1'700'000'000'123'456, true}));
    // A file that does not exist yields no time at all, not the epoch or an error.
    QCOMPARE(readFileModifiedAt(dir.filePath(QStringLiteral("missing.jpg"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestItems)
#include "tst_items.moc"
