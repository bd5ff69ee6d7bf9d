// The rendition files of the cache folder: a later show finds them, their
// modification time is their last use, the folder is pruned oldest first.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const QString kId = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
constexpr qint64 kMiB = 1024 * 1024;

qint64 modifiedMs(const QString& path) {
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

// The clock counts microseconds and file times are compared in milliseconds, so the division drops
// the rest.
qint64 clockMs(const test::FakeClock& clock) {
    return clock.now().microsSinceEpoch / 1000;
}

// A file of that logical size (sparse, so it costs no disk) used at that time.
void makeFile(const QString& path, qint64 size, qint64 modifiedAtMs) {
    // A failed QVERIFY returns from this helper only: the test is marked as failed but its body
    // runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(size));
    // Set last and while the file is open: setFileTime needs an open file, and a later change of
    // size would move the time again.
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedAtMs, Qt::UTC),
                             QFileDevice::FileModificationTime));
}

// Sorted by name, so the expected lists in the tests are written in alphabetical order and not by
// age.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Finished renditions only: a temporary name such as x.jpg.99_1.tmp does not end in .jpg and is
// left out.
QStringList renditionsIn(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
}

}  // namespace

class TestRenditionDiskCache : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void aLaterShowIsServedFromDisk();
    void fileNameIsTheDigestOfKeyVariantEdgeQuality();
    void refusedRewriteTouchesTheFile();
    void firstUsePrunesOldestFirst();
    void pruneTimerIsNeverRestarted();
    void diskErrorsAreSwallowed();

  private:
    QByteArray photo_;
};

void TestRenditionDiskCache::initTestCase() {
    // The long side is above 1920, so a display rendition at that edge has to be scaled down.
    photo_ = test::encodeJpeg(test::markedPicture(QSize(2400, 1600)));
}

// Makes a rendition in one show and loads it in the next. The host call count staying at 1 proves
// that the second show did not render again, and the source word tells the disk from the memory
// cache.
void TestRenditionDiskCache::aLaterShowIsServedFromDisk() {
    test::RenditionRig rig;
    rig.withHost = true;
    const GalleryItem item = rig.writePhoto(QStringLiteral("a.jpg"), photo_);
    rig.startOutgoingShow({{kId, item}}, QStringLiteral("11111111111111111111111111111111"));
    const auto first =
        test::runTask(rig.renditions->serveGalleryAsset(kId, GalleryAssetVariant::display, 1920));
    QVERIFY(first);
    QTRY_COMPARE(renditionsIn(rig.renditionFolder()).size(), 1);  // written after the reply
    QTRY_COMPARE(filesIn(rig.renditionFolder()).size(), 1);       // no temporary file left
    const QString file =
        rig.renditionFolder() + QLatin1Char('/') + renditionsIn(rig.renditionFolder()).first();
    // The first show asked the disk, missed, and had the host render once; this is the one disk
    // miss counted at the end.
    QCOMPARE(rig.host.calls, 1);
    rig.endShows();

    // Another day, another show of the same photo.
    rig.clock->advance(24 * 3600 * 1000);
    rig.startOutgoingShow({{kId, item}}, QStringLiteral("22222222222222222222222222222222"));
    QStringList sources;
    const auto second = test::runTask(
        rig.renditions->loadRendition(item, GalleryAssetVariant::display, 1920,
                                      [&sources](const QString& word) { sources.append(word); }));
    QCOMPARE(second, first);
    QCOMPARE(sources, QStringList{QStringLiteral("disk")});
    QCOMPARE(rig.host.calls, 1);
    QCOMPARE(rig.renditions->counters().diskHits, 1);
    QCOMPARE(rig.renditions->counters().diskMisses, 1);
    // The disk hit moved the modification time on by the day the clock advanced, which keeps a
    // file in use away from the old end when the folder is pruned.
    QCOMPARE(modifiedMs(file), clockMs(*rig.clock));
}

void TestRenditionDiskCache::fileNameIsTheDigestOfKeyVariantEdgeQuality() {
    GalleryItem item;
    item.path = QStringLiteral("/photos/a.jpg");
    item.size = 10;
    item.modifiedAt = DateTime::fromMicros(1'000'000, true);
    // All four parts belong in the name: a change in the photo's key, the variant, the edge or the
    // quality gives another file, so a stale rendition is not found under the new name.
    const QString text = galleryItemKey(item) + QStringLiteral(":display:1920:85");
    const QString expected =
        QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()) +
        QStringLiteral(".jpg");
    QCOMPARE(renditionFileName(item, GalleryAssetVariant::display, 1920, 85), expected);
    // A SHA-256 digest is 32 bytes, so 64 hex digits, and ".jpg" adds 4.
    QCOMPARE(expected.size(), 68);
}

void TestRenditionDiskCache::refusedRewriteTouchesTheFile() {
    test::RenditionRig rig;
    RenditionDiskCache& disk = rig.renditions->diskCache();
    GalleryItem item;
    item.path = QStringLiteral("/photos/a.jpg");
    QVERIFY(disk.writeRendition(QByteArrayLiteral("jpeg-1"), 256, item, 75,
                                GalleryAssetVariant::thumbnail));
    const QString file = rig.renditionFolder() + QLatin1Char('/') +
                         renditionFileName(item, GalleryAssetVariant::thumbnail, 256, 75);
    rig.clock->advance(60'000);
    // Same item, variant, edge and quality, so the same file name. The write is refused and the
    // first bytes stay, but the file counts as used now, a minute later than it was written.
    QVERIFY(!disk.writeRendition(QByteArrayLiteral("jpeg-2"), 256, item, 75,
                                 GalleryAssetVariant::thumbnail));
    QCOMPARE(modifiedMs(file), clockMs(*rig.clock));
    QCOMPARE(disk.readRendition(item, GalleryAssetVariant::thumbnail, 256, 75),
             std::optional<QByteArray>(QByteArrayLiteral("jpeg-1")));
    QCOMPARE(filesIn(rig.renditionFolder()).size(), 1);  // no temporary file left
}

void TestRenditionDiskCache::firstUsePrunesOldestFirst() {
    test::RenditionRig rig;
    const QString dir = rig.renditionFolder();
    QVERIFY(QDir().mkpath(dir));
    // An hour back, so every file made here is older than the clock's present.
    const qint64 base = clockMs(*rig.clock) - 3'600'000;
    // 5 x 150 MiB = 750 MiB; the two oldest (c, a) must go to reach 512 MiB.
    const QStringList names{QStringLiteral("c.jpg"), QStringLiteral("a.jpg"),
                            QStringLiteral("e.jpg"), QStringLiteral("b.jpg"),
                            QStringLiteral("d.jpg")};
    // Ages run in list order, one second apart: c is the oldest and d the newest. Going by name
    // would remove a and b instead of c and a.
    for (int i = 0; i < names.size(); ++i) {
        makeFile(dir + QLatin1Char('/') + names[i], 150 * kMiB, base + i * 1000);
    }
    // Temporary files and other files are never pruned, however old.
    makeFile(dir + QStringLiteral("/x.jpg.99_1.tmp"), 200 * kMiB, base - 10'000);
    makeFile(dir + QStringLiteral("/notes.txt"), 10, base - 10'000);

    RenditionDiskCache& disk = rig.renditions->diskCache();
    // The first use of the folder schedules the prune; the pruning itself waits for a timer with
    // no delay, which advance(0) fires.
    QCOMPARE(disk.folder(), dir);
    QVERIFY(disk.isPruneScheduled());
    QCOMPARE(filesIn(dir).size(), 7);  // not before the timer fires
    rig.clock->advance(0);
    QVERIFY(!disk.isPruneScheduled());
    // The timer only starts the prune, so its end has to be awaited before the folder is listed.
    test::runTask(disk.whenPrunesDone());
    // Without c the renditions take 600 MiB, without a 450 MiB, and pruning stops. The 200 MiB
    // temporary file does not count towards the limit: with it the total would still be 650 MiB
    // and e would go too.
    QCOMPARE(filesIn(dir),
             (QStringList{QStringLiteral("b.jpg"), QStringLiteral("d.jpg"), QStringLiteral("e.jpg"),
                          QStringLiteral("notes.txt"), QStringLiteral("x.jpg.99_1.tmp")}));
    // Later uses do not prune again.
    disk.folder();
    QVERIFY(!disk.isPruneScheduled());
}

void TestRenditionDiskCache::pruneTimerIsNeverRestarted() {
    test::RenditionRig rig;
    RenditionDiskCache& disk = rig.renditions->diskCache();
    disk.folder();
    // Gets the first-use prune out of the way, so that a prune scheduled later can only come from
    // the bytes written.
    rig.clock->advance(0);  // the first-use prune
    test::runTask(disk.whenPrunesDone());
    const QByteArray eightMiB(8 * kMiB, 'j');
    GalleryItem item;
    // Each number gives another path and so a new file; writing the same one again would be
    // refused.
    const auto write = [&](int i) {
        item.path = QStringLiteral("/photos/%1.jpg").arg(i);
        return disk.writeRendition(eightMiB, 1920, item, 85, GalleryAssetVariant::display);
    };
    QVERIFY(write(1));
    QVERIFY(!disk.isPruneScheduled());  // 8 MiB since the last prune
    QVERIFY(write(2));
    QVERIFY(disk.isPruneScheduled());  // 16 MiB
    QCOMPARE(rig.clock->pendingDelays(), QList<int>{5000});
    rig.clock->advance(3000);
    QVERIFY(write(3));
    QVERIFY(write(4));
    QCOMPARE(rig.clock->pendingDelays(), QList<int>{5000});  // neither restarted nor added
    // 3000 + 2000 ms reach the 5000 ms set at the second write. Had the third or fourth write
    // restarted the timer, it would still be pending here, and steady writing could put the prune
    // off without end.
    rig.clock->advance(2000);
    QVERIFY(!disk.isPruneScheduled());
    test::runTask(disk.whenPrunesDone());
    QVERIFY(write(5));
    QVERIFY(!disk.isPruneScheduled());  // the prune set the count back to 0
    // Five files of 8 MiB are 40 MiB, far below the 512 MiB limit, so the prune removed none.
    QCOMPARE(filesIn(rig.renditionFolder()).size(), 5);
}

void TestRenditionDiskCache::diskErrorsAreSwallowed() {
    test::RenditionRig rig;
    // The folder's place is taken by a file: it cannot be made.
    QFile blocker(rig.renditionFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RenditionDiskCache& disk = rig.renditions->diskCache();
    GalleryItem item;
    item.path = QStringLiteral("/photos/a.jpg");
    QVERIFY(!disk.writeRendition(QByteArrayLiteral("jpeg"), 256, item, 75,
                                 GalleryAssetVariant::thumbnail));
    QCOMPARE(disk.readRendition(item, GalleryAssetVariant::thumbnail, 256, 75), std::nullopt);
    // With no folder to prune, the failed uses above must not leave a prune waiting.
    QVERIFY(!disk.isPruneScheduled());

    // A show still serves its photos without the disk.
    const GalleryItem photo = rig.writePhoto(QStringLiteral("p.jpg"), photo_);
    rig.startOutgoingShow({{kId, photo}});
    QVERIFY(
        test::runTask(rig.renditions->serveGalleryAsset(kId, GalleryAssetVariant::thumbnail, 0)));
}

QTEST_GUILESS_MAIN(TestRenditionDiskCache)
#include "tst_rendition_disk_cache.moc"
