#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <ctime>

#include "app/base/package_info.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/library_codec.h"
#include "app/library/recent_shows.h"
#include "tests/library/library_fakes.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::fileItem;
using vf::test::LibraryFixture;
using vf::test::readFile;
using vf::test::runTask;
using vf::test::writeFile;
using vf::test::ZoneScope;

namespace {

const QString kX = QStringLiteral("fingerprint-x");

// A history of `count` albums shown on X, one photo each, the newest first.
QList<RecentAlbum> historyOf(int count, const QString& folder = QStringLiteral("/p")) {
    QList<RecentAlbum> history;
    for (int i = 0; i < count; ++i) {
        history =
            recordShowInHistory(history,
                                ShowRecord{{fileItem(folder + QStringLiteral("/%1.jpg").arg(i))},
                                           QStringLiteral("TV"),
                                           DeviceType::Android,
                                           kX},
                                DateTime{qint64(1'700'000'000 + i) * 1'000'000, false},
                                QStringLiteral("id-%1").arg(i), 100, englishGalleryTexts());
    }
    return history;
}

QByteArray documentOf(const QList<RecentAlbum>& history, const QList<GalleryItem>& items = {}) {
    return encodeGalleryLibrary(items, DateTime{1'700'000'000'000'000, false}, history);
}

QStringList setAsideFiles(const QString& folder) {
    return QDir(folder).entryList({kGalleryLibraryFileName + QStringLiteral(".unreadable-*")},
                                  QDir::Files);
}

int linesWith(const test::LogCapture& log, const QString& text) {
    int n = 0;
    for (const QString& line : log.lines()) {
        n += line.contains(text) ? 1 : 0;
    }
    return n;
}

}  // namespace

class TestLibraryLoad : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void providerCreatesOneLibraryThatLoadsByItself();
    void selectionAndRecentShowsSurviveARestart();
    void missingFileIsANewLibrary();
    void loneBackupIsRestored();
    void temporaryFileIsNeverRead();
    void exportTitlesAreReplacedAndSavedOnce();
    void loweredLimitPrunesAndSavesAtLoad();
    void storedDuplicatesLoadAsStored();
    void unusableFilesAreSetAside_data();
    void unusableFilesAreSetAside();
    void unnamedSupportFolderStillLoads();
    void nothingIsWrittenBeforeTheLoadPublished();
    void keysSurviveAZoneSwitch();
    void localTimesOfOlderFilesReadAsBefore();
};

void TestLibraryLoad::initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationName(QStringLiteral("Vistafold"));
}

void TestLibraryLoad::providerCreatesOneLibraryThatLoadsByItself() {
    test::TemporaryHome home;
    test::SettingsFixture settings;
    AppContainer container;
    container.override(settingsProvider,
                       std::shared_ptr<SettingsNotifier>(settings.settings.get(), [](auto*) {}));
    QVERIFY(!container.contains(galleryLibraryProvider));
    GalleryLibraryNotifier& library = container.read(galleryLibraryProvider);
    QCOMPARE(&container.read(galleryLibraryProvider), &library);
    QVERIFY(library.state().workingItems.isEmpty());
    QTRY_VERIFY(library.state().loaded);
    QCOMPARE(library.libraryFilePath(),
             std::optional(applicationSupportDir() + QStringLiteral("/gallery_library_v1.json")));
}

void TestLibraryLoad::selectionAndRecentShowsSurviveARestart() {
    test::TemporaryHome home;
    test::SettingsFixture settings;
    const GalleryItem a = fileItem(QStringLiteral("/home/u/Pictures/a.jpg"));
    const GalleryItem b = test::assetItem(QStringLiteral("42"), QStringLiteral("Trip"));
    GalleryLibraryState saved;
    {
        GalleryLibraryNotifier library(*settings.settings);
        runTask(library.whenLoaded());
        QVERIFY(library.state().loaded);
        QVERIFY(library.state().workingItems.isEmpty());
        library.setWorkingSelection({a, b, a});
        runTask(library.recordShowInRecent({a, b}, QStringLiteral("TV"), DeviceType::Android, kX));
        runTask(library.recordShowInRecent({b}, QStringLiteral("This Device"), DeviceType::Linux,
                                           std::nullopt));
        const QString first = library.state().history.last().id;
        runTask(library.setRecentAlbumsPinned({first}, true));
        runTask(library.renameRecentAlbum(first, QStringLiteral("  Summer ")));
        runTask(library.requestGalleryLibrarySave());
        saved = library.state();
        QCOMPARE(saved.history.size(), 2);
        QCOMPARE(saved.history.first().customTitle, std::optional(QStringLiteral("Summer")));

        const QString path = applicationSupportDir() + QStringLiteral("/gallery_library_v1.json");
        QCOMPARE(library.libraryFilePath(), std::optional(path));
        QVERIFY(path.startsWith(home.path()));
        QCOMPARE(readFile(path),
                 encodeGalleryLibrary(saved.workingItems, saved.modifiedAt, saved.history));
    }
    GalleryLibraryNotifier library(*settings.settings);
    runTask(library.whenLoaded());
    QCOMPARE(library.state().workingItems, saved.workingItems);
    QCOMPARE(library.state().modifiedAt, saved.modifiedAt);
    QCOMPARE(library.state().history, saved.history);
}

void TestLibraryLoad::missingFileIsANewLibrary() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    QVERIFY(library.state().loaded);
    QVERIFY(library.state().history.isEmpty());
    QTest::qWait(20);
    QCOMPARE(f.files->ops(), QStringList());
    QVERIFY(!QFileInfo::exists(f.paths().file));

    library.setWorkingSelection({fileItem(QStringLiteral("/p/a.jpg"))});
    f.clock->advance(300);
    QTRY_COMPARE(f.files->writes.load(), 1);
    // The write is counted on the worker; the new file takes its place after.
    QTRY_VERIFY(!QFileInfo::exists(f.paths().tmp()));
    QVERIFY(QFileInfo::exists(f.paths().file));
}

void TestLibraryLoad::loneBackupIsRestored() {
    LibraryFixture f;
    const QByteArray document = documentOf(historyOf(2));
    writeFile(f.paths().bak(), document);
    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(library.state().history, historyOf(2));
    QCOMPARE(readFile(f.paths().file), document);
    QVERIFY(!QFileInfo::exists(f.paths().bak()));
}

void TestLibraryLoad::temporaryFileIsNeverRead() {
    LibraryFixture f;
    writeFile(f.paths().tmp(), documentOf(historyOf(2)));
    f.open();
    QVERIFY(f.library->state().loaded);
    QVERIFY(f.library->state().history.isEmpty());
    f.close();

    writeFile(f.paths().file, documentOf(historyOf(1)));
    f.open();
    QCOMPARE(f.library->state().history, historyOf(1));
    for (const QString& op : f.files->ops()) {
        QVERIFY2(!op.endsWith(QLatin1String(".tmp")) || op.startsWith(QLatin1String("write:")),
                 qPrintable(op));
    }
}

void TestLibraryLoad::exportTitlesAreReplacedAndSavedOnce() {
    LibraryFixture f;
    QList<RecentAlbum> history = historyOf(2);
    history[0].orderedItems = {
        fileItem(QStringLiteral("/p/uuid=1&code=2&library=3&type=4&mode=5/IMG_1.jpg"))};
    history[0].generatedTitle = QStringLiteral("Trip");
    writeFile(f.paths().file, documentOf(history));

    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(library.state().history.at(0).generatedTitle, QStringLiteral("Album"));
    QCOMPARE(library.state().history.at(1).generatedTitle, history.at(1).generatedTitle);
    QTRY_COMPARE(f.files->writes.load(), 1);
    // The write is counted on the worker; the new file takes its place after.
    QTRY_VERIFY(!QFileInfo::exists(f.paths().tmp()));
    const DecodedLibrary stored = decodeGalleryLibrary(readFile(f.paths().file));
    QCOMPARE(stored.history.at(0).generatedTitle, QStringLiteral("Album"));

    f.close();
    f.open();
    QTest::qWait(20);
    QCOMPARE(f.files->writes.load(), 1);
    QCOMPARE(f.library->state().history.at(0).generatedTitle, QStringLiteral("Album"));
}

void TestLibraryLoad::loweredLimitPrunesAndSavesAtLoad() {
    LibraryFixture f(5);
    writeFile(f.paths().file, documentOf(historyOf(8)));
    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(library.state().history, historyOf(8).mid(0, 5));
    QTRY_COMPARE(f.files->writes.load(), 1);
    // The write is counted on the worker; the new file takes its place after.
    QTRY_VERIFY(!QFileInfo::exists(f.paths().tmp()));
    QCOMPARE(decodeGalleryLibrary(readFile(f.paths().file)).history, historyOf(8).mid(0, 5));
    f.close();
    f.open();
    QTest::qWait(20);
    QCOMPARE(f.files->writes.load(), 1);
}

void TestLibraryLoad::storedDuplicatesLoadAsStored() {
    LibraryFixture f;
    const GalleryItem a = fileItem(QStringLiteral("/p/a.jpg"));
    writeFile(f.paths().file, documentOf({}, {a, a}));
    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(library.state().workingItems.size(), 2);
    QCOMPARE(library.state().modifiedAt, std::optional(DateTime{1'700'000'000'000'000, false}));
    library.setWorkingSelection(library.state().workingItems);
    QCOMPARE(library.state().workingItems, QList<GalleryItem>({a}));
}

void TestLibraryLoad::unusableFilesAreSetAside_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("invalid JSON") << QByteArray("{\"version\":1,") << false;
    QTest::newRow("version 2") << documentOf(historyOf(1)).replace("\"version\":1", "\"version\":2")
                               << false;
    QTest::newRow("album without targets")
        << documentOf(historyOf(1))
               .replace(QByteArray("\"targets\":[{"), QByteArray("\"targets\":[],\"x\":[{"))
        << false;
    QTest::newRow("createdAt a word")
        << documentOf(historyOf(1))
               .replace(QByteArray("\"createdAt\":\""),
                        QByteArray("\"createdAt\":\"Tuesday\",\"y\":\""))
        << false;
    QTest::newRow("unreadable") << documentOf(historyOf(1)) << true;
    // Deep enough to exhaust the stack of a recursive reader.
    QTest::newRow("version 60,000 deep") << R"({"version":)" + QByteArray("[").repeated(60000) +
                                                QByteArray("]").repeated(60000) + "}"
                                         << false;
    QTest::newRow("a key 65 deep")
        << documentOf(historyOf(1))
               .replace(QByteArray("\"version\":1"),
                        "\"version\":1,\"deep\":" + QByteArray("[").repeated(64) +
                            QByteArray("]").repeated(64))
        << false;
}

void TestLibraryLoad::unusableFilesAreSetAside() {
    QFETCH(QByteArray, document);
    QFETCH(bool, unreadable);
    LibraryFixture f;
    writeFile(f.paths().file, document);
    f.files->failReads = unreadable;
    test::LogCapture log;
    GalleryLibraryNotifier& library = f.open();
    f.files->failReads = false;
    QVERIFY(library.state().loaded);
    QVERIFY(library.state().history.isEmpty());

    const QStringList aside = setAsideFiles(f.folder());
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(f.folder() + QLatin1Char('/') + aside.first()), document);
    QVERIFY(!QFileInfo::exists(f.paths().file));
    QCOMPARE(linesWith(log, QStringLiteral("[WARNING] [GalleryLibrary]")), 1);
    QCOMPARE(linesWith(log, QStringLiteral("kept it as ") + f.folder() + QLatin1Char('/') +
                                aside.first()),
             1);

    library.setWorkingSelection({fileItem(QStringLiteral("/p/a.jpg"))});
    f.clock->advance(300);
    QTRY_COMPARE(f.files->writes.load(), 1);
    // The write is counted on the worker; the new file takes its place after.
    QTRY_VERIFY(!QFileInfo::exists(f.paths().tmp()));
    QCOMPARE(decodeGalleryLibrary(readFile(f.paths().file)).workingItems.size(), 1);
    QCOMPARE(readFile(f.folder() + QLatin1Char('/') + aside.first()), document);

    f.close();
    f.open();
    QCOMPARE(f.library->state().workingItems.size(), 1);
    QCOMPARE(setAsideFiles(f.folder()), aside);
}

void TestLibraryLoad::unnamedSupportFolderStillLoads() {
    LibraryFixture f;
    test::LogCapture log;
    GalleryLibraryEnvironment env = f.environment();
    env.supportFolder = [] { return QString(); };
    GalleryLibraryNotifier library(*f.settings.settings, env);
    runTask(library.whenLoaded());
    QVERIFY(library.state().loaded);
    QCOMPARE(library.libraryFilePath(), std::nullopt);
    library.setWorkingSelection({fileItem(QStringLiteral("/p/a.jpg"))});
    f.clock->advance(300);
    runTask(library.recordShowInRecent({fileItem(QStringLiteral("/p/a.jpg"))}, QStringLiteral("TV"),
                                       DeviceType::Android, kX));
    QCOMPARE(library.state().history.size(), 1);
    QCOMPARE(f.files->ops(), QStringList());
    QCOMPARE(linesWith(log, QStringLiteral("[WARNING] [GalleryLibrary]")), 1);
}

void TestLibraryLoad::nothingIsWrittenBeforeTheLoadPublished() {
    LibraryFixture f;
    const QByteArray document = documentOf(historyOf(3), {fileItem(QStringLiteral("/p/kept.jpg"))});
    writeFile(f.paths().file, document);
    QSemaphore readMayGo;
    f.files->beforeOp = [&](const QString& op) {
        if (op.startsWith(QLatin1String("read:"))) {
            readMayGo.acquire();
        }
    };
    GalleryLibraryNotifier& library = f.create();
    QVERIFY(!library.state().loaded);
    library.setWorkingSelection({fileItem(QStringLiteral("/p/changed-during-load.jpg"))});
    f.clock->advance(300);
    QCoro::Task<> save = library.requestGalleryLibrarySave();
    QTest::qWait(50);
    QVERIFY(!f.files->ops().join(QLatin1Char(' ')).contains(QLatin1String("write:")));
    QCOMPARE(readFile(f.paths().file), document);

    readMayGo.release();
    runTask(std::move(save));
    QVERIFY(library.state().loaded);
    QCOMPARE(library.state().history, historyOf(3));
    QCOMPARE(readFile(f.paths().file), document);  // the loaded state, written again
    QCOMPARE(f.files->ops().first(), QStringLiteral("read:gallery_library_v1.json"));
}

void TestLibraryLoad::keysSurviveAZoneSwitch() {
    LibraryFixture f;
    QStringList keys;
    QString hash;
    {
        ZoneScope zone("AAA-2");
        GalleryLibraryNotifier& library = f.open();
        GalleryItem local = fileItem(QStringLiteral("/p/a.jpg"));
        local.modifiedAt = local.modifiedAt->toLocal();
        const QList<GalleryItem> items = {local, fileItem(QStringLiteral("/p/b.jpg"), 5, 42)};
        library.setWorkingSelection(items);
        runTask(library.recordShowInRecent(items, QStringLiteral("TV"), DeviceType::Android, kX));
        keys = test::keysOf(items);
        hash = library.state().history.first().selectionHash;
        QCOMPARE(hash, selectionHash(items));
        QVERIFY(
            readFile(f.paths().file).contains("\"modifiedAt\":\"2023-11-14T22:13:20.123456Z\""));
        f.close();
    }
    ZoneScope zone("BBB+5");
    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(test::keysOf(library.state().workingItems), keys);
    const RecentAlbum& album = library.state().history.first();
    QCOMPARE(test::keysOf(album.orderedItems), keys);
    QCOMPARE(selectionHash(album.orderedItems), hash);
    QCOMPARE(album.selectionHash, hash);
}

void TestLibraryLoad::localTimesOfOlderFilesReadAsBefore() {
    ZoneScope zone("AAA-2");
    LibraryFixture f;
    writeFile(f.paths().file,
              R"({"version":1,"workingSelection":{"orderedItems":[{"kind":"desktopFile",)"
              R"("displayName":"a.jpg","path":"/p/a.jpg","size":7,)"
              R"("modifiedAt":"2024-05-01T14:03:07.250"}],"modifiedAt":null}})");
    GalleryLibraryNotifier& library = f.open();
    QCOMPARE(galleryItemKey(library.state().workingItems.first()),
             QStringLiteral("file:/p/a.jpg:7:1714564987250"));
}

QTEST_GUILESS_MAIN(TestLibraryLoad)
#include "tst_library_load.moc"
