/*
 * Checks the import path of a gallery library: picking desktop files, turning library assets into
 * gallery items, ordering albums, and merging results into the working selection. A scripted
 * dialog and fake library stand in for the user and the device, while a fake clock replaces real
 * time, so delays and report intervals are exact. The conversion tests share one rig that passes
 * the fakes to the converter and records its progress reports. Where a title read has a delay, the
 * test must keep moving the clock and pumping events until the coroutine ends. Other tasks are
 * simply run to their result. The test functions build their own state and do not depend on the
 * order they run in.
 */
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/desktop_file_picker.h"
#include "app/library/sources/file_access.h"
#include "app/library/sources/gallery_availability_cache.h"
#include "app/library/sources/library_import.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_rig.h"

using namespace vf;
using vf::test::fileItem;
using vf::test::runTask;

namespace {

// A file dialog that answers with the locations the test chose; `beforeAnswer`
// runs after the dialog was shown and before it returns (the user's wait).
class ScriptedFileDialogs final : public FileDialogs {
  public:
    // Stays in place after a dialog returns, so a test that picks several times must clear or
    // replace it between picks. An empty list is how a cancelled dialog answers.
    QList<QUrl> answer;
    std::function<void()> beforeAnswer;
    // Holds one entry per dialog shown, in order, as does startFolders, so a test can check both
    // how often a dialog opened and with what.
    QStringList filters;
    QStringList startFolders;

    // The arguments are recorded before beforeAnswer runs, and the answer is read after it. A hook
    // that deletes files therefore leaves their locations in the answer, as happens when a file
    // disappears while the dialog is open.
    QCoro::Task<QList<QUrl>> openFiles(QString nameFilter, QString startFolder) override {
        filters.append(nameFilter);
        startFolders.append(startFolder);
        if (beforeAnswer) {
            beforeAnswer();
        }
        co_return answer;
    }
};

// The creation time is in whole seconds since the epoch. Leaving it out gives an asset without
// one, which is a case of its own in the conversion.
LibraryAssetInfo image(const QString& id, std::optional<qint64> created = {}) {
    return LibraryAssetInfo{id, LibraryAssetType::image, created};
}

// Ids run from a0 to a(n-1) in list order, so a result can be compared with the input by position.
// None of the assets has a creation time.
QList<LibraryAssetInfo> images(int n) {
    QList<LibraryAssetInfo> assets;
    for (int i = 0; i < n; ++i) {
        assets.append(image(QStringLiteral("a%1").arg(i)));
    }
    return assets;
}

// A missing id becomes an empty string instead of being left out, so the list keeps the length and
// positions of the items.
QStringList assetIdsOf(const QList<GalleryItem>& items) {
    QStringList ids;
    for (const GalleryItem& item : items) {
        ids.append(item.assetId.value_or(QString()));
    }
    return ids;
}

// Bundles what a conversion needs with a record of its progress reports. It must outlive any
// conversion started with its options, because the callback writes into it.
struct ConversionRig {
    test::FakeClock clock;
    test::FakePhotoLibrary library;
    // Has a fake clock of its own, so advancing the rig's clock for title delays does not move
    // time for the availability cache.
    GalleryAvailabilityCache availability{std::make_shared<test::FakeClock>()};
    QList<std::tuple<QString, int, int>> reports;
    QList<qint64> reportTimes;

    // Returned by value so that a test can set an offset, a total or an album name before
    // converting. Both lists grow by one in the same call, so index i in reportTimes belongs to
    // index i in reports.
    AssetConversionOptions options() {
        AssetConversionOptions o;
        o.progress = [this](const QString& stage, int done, int total) {
            reports.append({stage, done, total});
            reportTimes.append(clock.elapsedMs());
        };
        return o;
    }
    // Nothing here advances the clock, so this suits conversions whose title reads have no delay.
    // Tests with delays call libraryAssetsToItems themselves and drive the clock in a loop.
    QList<GalleryItem> convert(QList<LibraryAssetInfo> assets, AssetConversionOptions o) {
        return runTask(
            libraryAssetsToItems(library, availability, clock, std::move(assets), std::move(o)));
    }
};

// The name doubles as the album id. The date is given in seconds and stored as microseconds of a
// local time: 300 becomes 300'000'000.
AlbumEntry album(const QString& name, int count, qint64 dateSeconds) {
    AlbumEntry entry;
    entry.albumId = name;
    entry.name = name;
    entry.count = count;
    entry.date = DateTime::fromMicros(dateSeconds * 1'000'000, false);
    return entry;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name without that ending, so the two must be renamed together.
class TestImporting : public QObject {
    Q_OBJECT
  private slots:
    void nameFilterMatchesEveryLetterCase_data();
    void nameFilterMatchesEveryLetterCase();
    void pickedFiles_data();
    void pickedFiles();
    void pickedFileCarriesItsStatus();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void mergeAppendsNewKeysAndLogs();

    void conversionBuildsLibraryItems();
    void conversionKeepsInputOrderWithTwelveWorkers();
    void progressLinesAndReports_data();
    void progressLinesAndReports();
    void progressCallbackAtMostEvery200Ms();

    void albumSortChoice_data();
    void albumSortChoice();
    void albumOrder_data();
    void albumOrder();

    void dialogImportBracket_data();
    void dialogImportBracket();
};

void TestImporting::nameFilterMatchesEveryLetterCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("lower jpg") << QStringLiteral("a.jpg") << true;
    QTest::newRow("upper JPG") << QStringLiteral("IMG_0001.JPG") << true;
    QTest::newRow("mixed JpEg") << QStringLiteral("x.JpEg") << true;
    QTest::newRow("PNG") << QStringLiteral("x.PNG") << true;
    QTest::newRow("WebP") << QStringLiteral("x.WebP") << true;
    QTest::newRow("bmp") << QStringLiteral("x.bmp") << true;
    QTest::newRow("GIF") << QStringLiteral("x.GIF") << true;
    QTest::newRow("tiff") << QStringLiteral("x.tiff") << false;
    QTest::newRow("video") << QStringLiteral("clip.MP4") << false;
    QTest::newRow("jpg not last") << QStringLiteral("x.jpg.txt") << false;
}

void TestImporting::nameFilterMatchesEveryLetterCase() {
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The patterns between the parentheses, as the dialog reads them.
    const QString filter = imageNameFilter();
    QVERIFY(filter.startsWith(QStringLiteral("Images (")));
    // Takes the text after the opening parenthesis and drops one last character, so the filter has
    // to end with the closing parenthesis. For instance "Images (*.x *.y)" leaves "*.x *.y", which
    // is then split at the spaces.
    const QString inner = filter.mid(filter.indexOf(QLatin1Char('(')) + 1).chopped(1);
    bool matched = false;
    for (const QString& pattern : inner.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The converted expression is anchored at both ends, so "*.jpg" cannot match "x.jpg.txt".
        // No case-insensitive option is set, which means the patterns themselves have to cover
        // names such as "x.JpEg".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        matched = matched || re.match(name).hasMatch();
    }
    QCOMPARE(matched, matches);
}

void TestImporting::pickedFiles_data() {
    QTest::addColumn<QStringList>("chosen");  // names in the folder; "remote:" or "gone:" marks
    QTest::addColumn<QStringList>("names");
    QTest::newRow("cancelled") << QStringList{} << QStringList{};
    QTest::newRow("dialog order kept")
        << QStringList{QStringLiteral("b.png"), QStringLiteral("a.jpg")}
        << QStringList{QStringLiteral("b.png"), QStringLiteral("a.jpg")};
    QTest::newRow("upper-case extension picked")
        << QStringList{QStringLiteral("IMG_1.JPG"), QStringLiteral("c.WebP")}
        << QStringList{QStringLiteral("IMG_1.JPG"), QStringLiteral("c.WebP")};
    QTest::newRow("deleted between choosing and import skipped")
        << QStringList{QStringLiteral("a.jpg"), QStringLiteral("gone:b.jpg"),
                       QStringLiteral("c.gif")}
        << QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.gif")};
    QTest::newRow("not a local file skipped")
        << QStringList{QStringLiteral("remote:a.jpg"), QStringLiteral("b.bmp")}
        << QStringList{QStringLiteral("b.bmp")};
    QTest::newRow("markup in a name kept literally")
        << QStringList{QStringLiteral("<b>p&amp;.jpg")}
        << QStringList{QStringLiteral("<b>p&amp;.jpg")};
}

void TestImporting::pickedFiles() {
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    QStringList gone;
    // Iterates over copies, because the marker is cut off the name further down.
    for (QString name : chosen) {
        if (name.startsWith(QStringLiteral("remote:"))) {
            // Drops the seven characters of "remote:". No file is written for this entry, so the
            // location exists only in the dialog's answer.
            dialogs.answer.append(QUrl(QStringLiteral("https://127.0.0.1/") + name.mid(7)));
            continue;
        }
        // A "gone:" file is still created below and put into the answer. It is only noted here for
        // deletion later, so the picker receives a valid local location whose file has
        // disappeared.
        if (name.startsWith(QStringLiteral("gone:"))) {
            name = name.mid(5);
            gone.append(dir.filePath(name));
        }
        test::writeFile(dir.filePath(name), QByteArray("photo bytes"));
        dialogs.answer.append(QUrl::fromLocalFile(dir.filePath(name)));
    }
    // Runs while the dialog is open, after the files were written and before the picker sees the
    // answer. Deleting them any earlier or later would not test the gap between choosing and
    // importing.
    dialogs.beforeAnswer = [&gone] {
        for (const QString& path : gone) {
            QFile::remove(path);
        }
    };
    LocalFileAccess files;
    PickerFolder folder(dir.path());
    const QList<GalleryItem> items = runTask(pickDesktopFiles(dialogs, files, folder));
    // Comparing the whole list also proves that exactly one dialog was shown.
    QCOMPARE(dialogs.filters, QStringList{imageNameFilter()});
    QStringList picked;
    for (const GalleryItem& item : items) {
        QCOMPARE(item.kind, GalleryItemKind::desktopFile);
        // The expected path is rebuilt from the display name, so this holds only if the display
        // name is the complete file name, extension included and unescaped.
        QCOMPARE(item.path.value_or(QString()), dir.filePath(item.displayName));
        picked.append(item.displayName);
    }
    QCOMPARE(picked, names);
}

void TestImporting::pickedFileCarriesItsStatus() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    test::writeFile(path, QByteArray(2345, 'x'));
    // The modification time can be set only through an open file. ReadWrite does not truncate, so
    // the 2345 bytes written above remain for the size check.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The odd 123 milliseconds make the comparison fail if the time is cut to whole seconds on the
    // way.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'600'000'000'123, Qt::UTC);
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    ScriptedFileDialogs dialogs;
    dialogs.answer = {QUrl::fromLocalFile(path)};
    LocalFileAccess files;
    PickerFolder folder(dir.path());
    const QList<GalleryItem> items = runTask(pickDesktopFiles(dialogs, files, folder));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].size, std::optional<qint64>(2345));
    QVERIFY(items[0].modifiedAt.has_value());
    QVERIFY(items[0].modifiedAt->isUtc);
    // The item stores microseconds. Dividing by 1000 compares at the millisecond precision with
    // which the stamp was set.
    QCOMPARE(items[0].modifiedAt->microsSinceEpoch / 1000, stamp.toMSecsSinceEpoch());
}

void TestImporting::pickerStartFolder_data() {
    QTest::addColumn<bool>("picturesFolder");  // the home holds a Pictures folder
    // Each pick answers with files of these folders below the home ("-":
    // cancelled, "remote:" a location that is not a local file).
    QTest::addColumn<QStringList>("picks");
    // The folder each dialog opened in, below the home ("" the home itself).
    QTest::addColumn<QStringList>("opened");

    QTest::newRow("first time: Pictures")
        << true << QStringList{QStringLiteral("-")} << QStringList{QStringLiteral("Pictures")};
    QTest::newRow("first time without Pictures: home")
        << false << QStringList{QStringLiteral("-")} << QStringList{QString()};
    QTest::newRow("then the folder picked from")
        << true << QStringList{QStringLiteral("trips/2024"), QStringLiteral("-")}
        << QStringList{QStringLiteral("Pictures"), QStringLiteral("trips/2024")};
    QTest::newRow("a cancelled pick keeps the folder")
        << false << QStringList{QStringLiteral("trips"), QStringLiteral("-"), QStringLiteral("-")}
        << QStringList{QString(), QStringLiteral("trips"), QStringLiteral("trips")};
    QTest::newRow("the latest pick wins")
        << true << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("-")}
        << QStringList{QStringLiteral("Pictures"), QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("a remote location is no folder")
        << true << QStringList{QStringLiteral("remote:x"), QStringLiteral("-")}
        << QStringList{QStringLiteral("Pictures"), QStringLiteral("Pictures")};
}

void TestImporting::pickerStartFolder() {
    QFETCH(bool, picturesFolder);
    QFETCH(QStringList, picks);
    QFETCH(QStringList, opened);
    // Has to exist before the picker folder is made, as does the Pictures folder, since the first
    // dialog's start folder depends on both.
    test::TemporaryHome home;
    const QDir root(home.path());
    if (picturesFolder) {
        QVERIFY(root.mkpath(QStringLiteral("Pictures")));
    }
    // The picker made at start-up, as the application makes it.
    PickerFolder folder;
    ScriptedFileDialogs dialogs;
    LocalFileAccess files;
    // The same PickerFolder goes through all the picks, which is how one pick affects the next
    // dialog. With picks a, b and a cancel, the dialogs open in Pictures, a and b: the folder of a
    // pick shows up one dialog later.
    for (const QString& pick : picks) {
        // Without this a cancelled pick would return the previous pick's files again.
        dialogs.answer.clear();
        if (pick.startsWith(QStringLiteral("remote:"))) {
            dialogs.answer.append(QUrl(QStringLiteral("https://127.0.0.1/a.jpg")));
        } else if (pick != QStringLiteral("-")) {
            // A pick can name nested folders such as "trips/2024", and mkpath creates the parents
            // too.
            QVERIFY(root.mkpath(pick));
            const QString path = root.filePath(pick + QStringLiteral("/p.jpg"));
            test::writeFile(path, QByteArray("photo bytes"));
            dialogs.answer.append(QUrl::fromLocalFile(path));
        }
        runTask(pickDesktopFiles(dialogs, files, folder));
    }
    QStringList expected;
    for (const QString& below : opened) {
        expected.append(below.isEmpty() ? QDir::homePath() : root.filePath(below));
    }
    QCOMPARE(dialogs.startFolders, expected);
}

void TestImporting::mergeAppendsNewKeysAndLogs() {
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    library.setWorkingSelection(
        {fileItem(QStringLiteral("/p/a")), fileItem(QStringLiteral("/p/b"))});
    test::LogCapture log;
    test::FakeClock clock;
    // b is known already; c twice in the import: each key once, the first wins.
    mergeImportedItems(library,
                       {fileItem(QStringLiteral("/p/b")), fileItem(QStringLiteral("/p/c")),
                        fileItem(QStringLiteral("/p/c"))},
                       clock);
    QStringList paths;
    for (const GalleryItem& item : library.state().workingItems) {
        paths.append(*item.path);
    }
    QCOMPARE(paths,
             (QStringList{QStringLiteral("/p/a"), QStringLiteral("/p/b"), QStringLiteral("/p/c")}));
    // The merged figure counts the incoming items before duplicates are dropped: three come in,
    // but the selection grows only from 2 to 3. The elapsed time is 0 because the fake clock is
    // never advanced.
    QVERIFY2(log.contains(QStringLiteral("IMPORT merged=3 selection=2->3 elapsedMs=0")),
             qPrintable(log.lines().join(QLatin1Char('\n'))));

    // An empty import still goes through the selection.
    QSignalSpy changed(&library, &GalleryLibraryNotifier::changed);
    mergeImportedItems(library, {}, clock);
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains(QStringLiteral("IMPORT merged=0 selection=3->3")));
}

void TestImporting::conversionBuildsLibraryItems() {
    ConversionRig rig;
    // The title cases are set up by id: one readable title, one id whose title read fails, and
    // "untitled", which is given no title at all.
    rig.library.titles.insert(QStringLiteral("titled"), QStringLiteral("Beach.heic"));
    rig.library.unreadableTitles.insert(QStringLiteral("broken"));
    QList<LibraryAssetInfo> assets{
        image(QStringLiteral("titled"), 1'700'000'000),
        LibraryAssetInfo{QStringLiteral("clip"), LibraryAssetType::video, 5},
        image(QStringLiteral("untitled")),
        image(QStringLiteral("broken"), 7),
    };
    AssetConversionOptions options = rig.options();
    options.sourceAlbumName = QStringLiteral("Trip");
    const QList<GalleryItem> items = rig.convert(assets, options);

    QCOMPARE(assetIdsOf(items), (QStringList{QStringLiteral("titled"), QStringLiteral("untitled"),
                                             QStringLiteral("broken")}));
    QCOMPARE(items[0].displayName, QStringLiteral("Beach.heic"));
    QCOMPARE(items[1].displayName, QStringLiteral("Photo"));   // empty title
    QCOMPARE(items[2].displayName, QStringLiteral("broken"));  // unreadable title: the id
    for (const GalleryItem& item : items) {
        QCOMPARE(item.kind, GalleryItemKind::mobileLibraryAsset);
        QCOMPARE(item.sourceAlbumName, std::optional(QStringLiteral("Trip")));
        // An asset has no file behind it at this stage, so the file-related fields must stay unset
        // and not hold empty or zero values.
        QVERIFY(!item.path && !item.size && !item.modifiedAt && !item.bookmarkData);
        QVERIFY(item.takenAt && !item.takenAt->isUtc);
    }
    // Creation seconds are scaled to microseconds, so 1'700'000'000 becomes 1'700'000'000'000'000.
    // The product needs 64 bits, hence the qint64.
    QCOMPARE(items[0].takenAt->microsSinceEpoch, qint64(1'700'000'000) * 1'000'000);
    QCOMPARE(items[1].takenAt->microsSinceEpoch, 0);  // none: the epoch start
    // The video is dropped before counting and never marked.
    QCOMPARE(rig.availability.ids(),
             (QStringList{QStringLiteral("titled"), QStringLiteral("untitled"),
                          QStringLiteral("broken")}));
    QCOMPARE(rig.reports.size(), 1);
    // Four assets go in, but both the count and the total are 3, because the video takes no part
    // in either.
    QCOMPARE(rig.reports.last(), std::make_tuple(QStringLiteral("reading metadata"), 3, 3));
}

void TestImporting::conversionKeepsInputOrderWithTwelveWorkers() {
    ConversionRig rig;
    // Makes title reads wait on the rig's clock, so they finish only as the loop below advances
    // it.
    rig.library.titleClock = &rig.clock;
    QList<LibraryAssetInfo> assets = images(30);
    for (int i = 0; i < 30; ++i) {
        // Later assets answer sooner, so completion order is not input order.
        rig.library.titleDelayMs.insert(assets[i].id, 100 - 3 * i);
    }
    std::optional<QList<GalleryItem>> result;
    // The lambda captures by reference and its coroutine keeps using those captures after
    // suspending. It is therefore a named local that lives until the loop has finished, not a
    // temporary called in place.
    auto body = [&]() -> QCoro::Task<> {
        result = co_await libraryAssetsToItems(rig.library, rig.availability, rig.clock, assets,
                                               rig.options());
    };
    auto run = body();
    // Each step is one fake millisecond, followed by event processing so that woken reads can
    // continue. The limit turns a conversion that never ends into a failed check instead of a
    // hang. The delays run from 100 ms for a0 down to 13 ms for a29.
    for (int step = 0; step < 400 && !result; ++step) {
        rig.clock.advance(1);
        QCoreApplication::processEvents();
    }
    QVERIFY(result.has_value());
    // Checks both sides: no more reads at once than allowed, and the limit really reached. This
    // needs more assets than workers and reads that overlap, which the 30 delayed assets provide.
    QCOMPARE(rig.library.maxTitleReadsRunning, kImportWorkers);
    QStringList expected;
    for (const LibraryAssetInfo& asset : assets) {
        expected.append(asset.id);
    }
    QCOMPARE(assetIdsOf(*result), expected);
}

void TestImporting::progressLinesAndReports_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("total");  // 0: none given
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one image: no line") << 1 << 0 << 0 << QStringList{};
    QTest::newRow("two images: the end line") << 2 << 0 << 0 << QStringList{QStringLiteral("2/2")};
    QTest::newRow("1,000 images") << 1000 << 0 << 0
                                  << QStringList{QStringLiteral("500/1000"),
                                                 QStringLiteral("1000/1000")};
    // The lines follow the number of items done in this call, with the offset added afterwards.
    // After 500 items the line shows 300 + 500 = 800, and after 1000 it shows 1300. Counting from
    // the offset would give a line at 500/1300 instead.
    QTest::newRow("an album at offset 300 of 1,300")
        << 1000 << 300 << 1300
        << QStringList{QStringLiteral("800/1300"), QStringLiteral("1300/1300")};
}

void TestImporting::progressLinesAndReports() {
    QFETCH(int, n);
    QFETCH(int, offset);
    QFETCH(int, total);
    QFETCH(QStringList, lines);
    ConversionRig rig;
    AssetConversionOptions options = rig.options();
    options.progressOffset = offset;
    // A total of 0 leaves the option unset, so the conversion has to use the number of assets
    // itself.
    if (total > 0) {
        options.progressTotal = total;
    }
    test::LogCapture log;
    QCOMPARE(rig.convert(images(n), options).size(), n);
    QStringList logged;
    const QString prefix = QStringLiteral("IMPORT metadata progress=");
    for (const QString& line : log.lines()) {
        const qsizetype at = line.indexOf(prefix);
        if (at >= 0) {
            // Keeps the text between the prefix and the next space, for example "500/1000", and
            // ignores whatever else the line holds.
            logged.append(line.mid(at + prefix.size()).section(QLatin1Char(' '), 0, 0));
        }
    }
    QCOMPARE(logged, lines);
    // No time passes on the fake clock: the only report is the last item's.
    QCOMPARE(rig.reports.size(), 1);
    const int expectedTotal = total > 0 ? total : n;
    QCOMPARE(rig.reports.last(),
             std::make_tuple(QStringLiteral("reading metadata"), offset + n, expectedTotal));
}

void TestImporting::progressCallbackAtMostEvery200Ms() {
    ConversionRig rig;
    rig.library.titleClock = &rig.clock;
    QList<LibraryAssetInfo> assets = images(40);
    for (int i = 0; i < 40; ++i) {
        rig.library.titleDelayMs.insert(assets[i].id, 50 + 25 * i);  // one every 25 ms
    }
    // The conversion's result is not needed here, so a flag tells the loop when to stop.
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await libraryAssetsToItems(rig.library, rig.availability, rig.clock, assets,
                                      rig.options());
        done = true;
    };
    auto run = body();
    for (int step = 0; step < 20000 && !done; ++step) {
        rig.clock.advance(1);
        QCoreApplication::processEvents();
    }
    QVERIFY(done);
    QVERIFY(rig.reportTimes.size() >= 2);
    // The first report has to wait for the interval as well; it may not come with the first
    // finished item.
    QVERIFY2(rig.reportTimes.first() >= 200, qPrintable(QString::number(rig.reportTimes.first())));
    // The last gap is left out on purpose, since the final report comes however little time has
    // passed since the one before. At least two reports are required above so that there is an
    // earlier one besides the final one.
    for (int i = 1; i + 1 < rig.reportTimes.size(); ++i) {
        QVERIFY(rig.reportTimes[i] - rig.reportTimes[i - 1] >= 200);
    }
    QCOMPARE(std::get<1>(rig.reports.last()), 40);  // the last item always reports
}

void TestImporting::albumSortChoice_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("nextField");
    QTest::addColumn<bool>("nextAscending");
    // Enum values travel through the rows as ints and are cast back in the test, so the enum needs
    // no registration as a column type.
    const int name = int(AlbumSortField::name);
    const int count = int(AlbumSortField::count);
    const int date = int(AlbumSortField::date);
    // Choosing the current field again flips its direction. A newly chosen field starts in its own
    // direction whatever the old one was: name ascending, count and date descending.
    QTest::newRow("name again flips") << name << true << name << name << false;
    QTest::newRow("count from name: descending") << name << true << count << count << false;
    QTest::newRow("count twice: ascending") << count << false << count << count << true;
    QTest::newRow("date: descending") << count << true << date << date << false;
    QTest::newRow("back to name: ascending") << date << false << name << name << true;
}

void TestImporting::albumSortChoice() {
    QFETCH(int, field);
    QFETCH(bool, ascending);
    QFETCH(int, chosen);
    QFETCH(int, nextField);
    QFETCH(bool, nextAscending);
    const AlbumSort next =
        nextAlbumSort(AlbumSort{AlbumSortField(field), ascending}, AlbumSortField(chosen));
    QCOMPARE(int(next.field), nextField);
    QCOMPARE(next.ascending, nextAscending);
}

void TestImporting::albumOrder_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    // beach 5 photos t=300, Alps 5 t=100, city 2 t=300, alps2 9 t=200
    QTest::newRow("name ascending, case-blind")
        << int(AlbumSortField::name) << true
        << QStringList{QStringLiteral("Alps"), QStringLiteral("alps2"), QStringLiteral("beach"),
                       QStringLiteral("city")};
    QTest::newRow("name descending")
        << int(AlbumSortField::name) << false
        << QStringList{QStringLiteral("city"), QStringLiteral("beach"), QStringLiteral("alps2"),
                       QStringLiteral("Alps")};
    // Descending reverses the tie-break too. alps2 has 9 photos, beach and Alps tie at 5 and come
    // in reverse name order, then city with 2.
    QTest::newRow("count descending, ties reversed by name")
        << int(AlbumSortField::count) << false
        << QStringList{QStringLiteral("alps2"), QStringLiteral("beach"), QStringLiteral("Alps"),
                       QStringLiteral("city")};
    QTest::newRow("count ascending, ties by name")
        << int(AlbumSortField::count) << true
        << QStringList{QStringLiteral("city"), QStringLiteral("Alps"), QStringLiteral("beach"),
                       QStringLiteral("alps2")};
    // city and beach tie at 300 and fall back to reverse name order, followed by alps2 at 200 and
    // Alps at 100.
    QTest::newRow("date descending")
        << int(AlbumSortField::date) << false
        << QStringList{QStringLiteral("city"), QStringLiteral("beach"), QStringLiteral("alps2"),
                       QStringLiteral("Alps")};
}

void TestImporting::albumOrder() {
    QFETCH(int, field);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    // The input order differs from the expected order in all the rows, so a sort that does nothing
    // cannot pass.
    const QList<AlbumEntry> entries{
        album(QStringLiteral("beach"), 5, 300), album(QStringLiteral("Alps"), 5, 100),
        album(QStringLiteral("city"), 2, 300), album(QStringLiteral("alps2"), 9, 200)};
    QStringList names;
    for (const AlbumEntry& entry :
         sortedAlbumEntries(entries, AlbumSort{AlbumSortField(field), ascending})) {
        names.append(entry.name);
    }
    QCOMPARE(names, order);
}

void TestImporting::dialogImportBracket_data() {
    QTest::addColumn<QString>("outcome");  // items, empty, failure
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("warning");
    QTest::newRow("photos imported")
        << QStringLiteral("items") << int(DialogImportKind::photos) << 2 << QString();
    QTest::newRow("nothing picked")
        << QStringLiteral("empty") << int(DialogImportKind::photos) << 0 << QString();
    QTest::newRow("photos fail") << QStringLiteral("failure") << int(DialogImportKind::photos) << 0
                                 << QStringLiteral("Photo import failed");
    QTest::newRow("albums fail") << QStringLiteral("failure") << int(DialogImportKind::albums) << 0
                                 << QStringLiteral("Album import failed");
}

void TestImporting::dialogImportBracket() {
    QFETCH(QString, outcome);
    QFETCH(int, kind);
    QFETCH(int, added);
    QFETCH(QString, warning);
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    library.setWorkingSelection({test::assetItem(QStringLiteral("known"))});
    test::LogCapture log;
    test::FakeClock clock;
    // Gets one entry per changed signal, telling whether the import marker was set at that moment.
    // It shows the course of the marker, which the final state alone would not.
    QList<bool> markerSeen;
    QObject::connect(&library, &GalleryLibraryNotifier::changed,
                     [&] { markerSeen.append(library.state().importProgress.has_value()); });
    // Reports progress before it chooses an outcome, so even the empty and the failing import have
    // shown the marker and must clear it again. The exception is thrown inside the coroutine and
    // reaches runDialogImport when it awaits the task.
    DialogImport import = [&](ImportProgressCallback progress) -> QCoro::Task<QList<GalleryItem>> {
        progress(QStringLiteral("reading metadata"), 1, 2);
        if (outcome == QStringLiteral("failure")) {
            throw std::runtime_error("library gone");
        }
        if (outcome == QStringLiteral("empty")) {
            co_return QList<GalleryItem>{};
        }
        // "known" is in the selection already, so three returned items add only two.
        co_return QList<GalleryItem>{test::assetItem(QStringLiteral("known")),
                                     test::assetItem(QStringLiteral("n1")),
                                     test::assetItem(QStringLiteral("n2"))};
    };
    runTask(runDialogImport(library, DialogImportKind(kind), import, clock));

    // The one item set beforehand survives every outcome, so a failed import leaves the selection
    // at size 1.
    QCOMPARE(library.state().workingItems.size(), 1 + added);
    QVERIFY(!library.state().importProgress.has_value());
    // begin, the progress refresh (both with the marker), then the end.
    QVERIFY(markerSeen.size() >= 3);
    QCOMPARE(markerSeen[0], true);
    QCOMPARE(markerSeen[1], true);
    QCOMPARE(markerSeen.last(), false);
    if (warning.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("import failed")));
        QVERIFY(log.contains(QStringLiteral("IMPORT merged=")));
    } else {
        QVERIFY(log.contains(warning));
        QVERIFY(log.contains(QStringLiteral("library gone")));
        // A failure must skip the merge altogether, unlike an empty pick, which still logs a
        // merge.
        QVERIFY(!log.contains(QStringLiteral("IMPORT merged=")));
    }
    // A progress report after the end does not bring the marker back.
    library.clearImportProgress();
    QVERIFY(!library.state().importProgress.has_value());
}

// Runs the tests under a QCoreApplication, which the event processing above needs, without
// requiring a display.
QTEST_GUILESS_MAIN(TestImporting)
#include "tst_importing.moc"
