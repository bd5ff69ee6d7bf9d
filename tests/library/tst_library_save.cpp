/*
 * Drives the gallery library through its public calls and checks what reaches the disk, when, and
 * what is left there after a failure. A test opens the library through the fixture, changes it,
 * then compares the state in memory with the document decoded from the file. Delays run on a clock
 * the tests advance by hand, while the file work happens on a worker, so some checks poll or wait
 * in real time. The beforeOp hook sits in front of a file operation and lets a test hold it or
 * make it throw.
 */
#include <QSemaphore>
#include <QTest>

#include "app/library/gallery_library_notifier.h"
#include "app/library/library_codec.h"
#include "app/library/recent_show_recording.h"
#include "app/library/recent_shows.h"
#include "tests/library/library_fakes.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::fileItem;
using vf::test::LibraryFixture;
using vf::test::readFile;
using vf::test::runTask;
using vf::test::writeFile;

namespace {

// One fingerprint for the shows in these tests, so that they count against the same per-device
// limit.
const QString kX = QStringLiteral("fingerprint-x");
const QString kSaveWarning = QStringLiteral("Could not save the gallery library");

// Counts matching lines, because log.contains() can't tell one warning from two.
int linesWith(const test::LogCapture& log, const QString& text) {
    int n = 0;
    for (const QString& line : log.lines()) {
        n += line.contains(text) ? 1 : 0;
    }
    return n;
}

// Counts from the operation log, which also holds writes that failed. The writes counter moves on
// success only: after one failed and one good save this returns 2 while writes is 1.
int writeAttempts(const test::RecordingFileSystem& files) {
    int n = 0;
    for (const QString& op : files.ops()) {
        n += op.startsWith(QLatin1String("write:")) ? 1 : 0;
    }
    return n;
}

// Decodes the file afresh on every call, so it shows what a save has put in its final place and
// nothing that is still only in memory.
QList<RecentAlbum> storedHistory(const LibraryFixture& f) {
    return decodeGalleryLibrary(readFile(f.paths().file)).history;
}

// Records a show of one photo of its own on X.
void show(GalleryLibraryNotifier& library, const QString& name) {
    // The path comes from the name, so a new name makes a new album instead of another use of an
    // old one. The task is run to its end, which lets callers check the file straight away without
    // polling.
    runTask(library.recordShowInRecent({fileItem(QStringLiteral("/p/") + name)},
                                       QStringLiteral("TV"), DeviceType::Android, kX));
}

QStringList idsOf(const QList<RecentAlbum>& albums) {
    QStringList ids;
    for (const RecentAlbum& a : albums) {
        ids << a.id;
    }
    return ids;
}

}  // namespace

class TestLibrarySave : public QObject {
    Q_OBJECT
  private slots:
    void selectionChangesAreSavedOnce300msAfterTheLast();
    void requestsDuringAWriteCauseExactlyOneMore();
    void failedWriteWarnsOnceAndTheNextChangeTriesAgain();
    void recentOperationsSaveBeforeTheyComplete();
    void recordingNothingWritesNothing();
    void stoppedWritesLeaveTheOldOrTheNewDocument_data();
    void stoppedWritesLeaveTheOldOrTheNewDocument();
    void fileSystemErrorDuringReplacementRestoresTheBackup();
    void showsAreRecordedBesideTheShow();
};

// Changes fall at 0, 30, ... 270 ms and the loop leaves the clock at 300. A delay counted from the
// first change would already have fired there, so finding no write at 569 shows that each change
// restarts the 300 ms.
void TestLibrarySave::selectionChangesAreSavedOnce300msAfterTheLast() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    for (int i = 0; i < 10; ++i) {
        library.setWorkingSelection({fileItem(QStringLiteral("/p/%1.jpg").arg(i))});
        f.clock->advance(30);
    }
    f.clock->advance(299 - 30);  // 299 ms after the last change
    // This waits in real time and leaves the fake clock alone. It gives the worker a chance to
    // start a write that came too early; without it the count could be 0 merely because the worker
    // was slow.
    QTest::qWait(30);
    QCOMPARE(writeAttempts(*f.files), 0);
    f.clock->advance(1);
    QTRY_COMPARE(f.files->writes.load(), 1);
    // The write is counted on the worker; the new file takes its place after.
    QTRY_VERIFY(!QFileInfo::exists(f.paths().tmp()));
    // A second write would need a moment to show up, so wait before checking that the count is
    // still 1.
    QTest::qWait(30);
    QCOMPARE(f.files->writes.load(), 1);
    const DecodedLibrary stored = decodeGalleryLibrary(readFile(f.paths().file));
    QCOMPARE(stored.workingItems, library.state().workingItems);
    QCOMPARE(stored.workingItems.first().path, std::optional(QStringLiteral("/p/9.jpg")));
    QCOMPARE(stored.modifiedAt, library.state().modifiedAt);
    // Once the save is done no timer may stay armed, or a later tick would write again without a
    // change.
    QCOMPARE(f.clock->pendingTimers(), 0);
}

// Holds the first write inside the hook while three more requests arrive. They must share a single
// write that starts after the held one, giving 2 in all, not 4. The clock never moves here, so the
// delayed save plays no part.
void TestLibrarySave::requestsDuringAWriteCauseExactlyOneMore() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    QSemaphore entered;
    QSemaphore mayGo;
    f.files->beforeOp = [&](const QString& op) {
        if (op.startsWith(QLatin1String("write:"))) {
            entered.release();
            mayGo.acquire();
        }
    };
    library.setWorkingSelection({fileItem(QStringLiteral("/p/first.jpg"))});
    QCoro::Task<> first = library.requestGalleryLibrarySave();
    // A QCoro task starts when it is called, so the write is under way before runTask sees it.
    // This wait blocks the test thread without running its event loop; the save must reach the
    // worker without help from that loop. The 5000 ms limit turns a hang into a failure.
    QVERIFY(entered.tryAcquire(1, 5000));  // the first write runs

    library.setWorkingSelection({fileItem(QStringLiteral("/p/last.jpg"))});
    QCoro::Task<> second = library.requestGalleryLibrarySave();
    QCoro::Task<> third = library.requestGalleryLibrarySave();
    QCoro::Task<> fourth = library.requestGalleryLibrarySave();
    // Far more permits than the two expected writes need, so a surplus write would be counted
    // below instead of blocking forever.
    mayGo.release(10);
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(fourth));
    QCOMPARE(f.files->writes.load(), 2);
    // The first write took its content before last.jpg was selected, so only the second can have
    // stored it.
    QCOMPARE(decodeGalleryLibrary(readFile(f.paths().file)).workingItems.first().path,
             std::optional(QStringLiteral("/p/last.jpg")));
}

void TestLibrarySave::failedWriteWarnsOnceAndTheNextChangeTriesAgain() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    test::LogCapture log;
    f.files->readOnly = true;
    library.setWorkingSelection({fileItem(QStringLiteral("/p/a.jpg"))});
    f.clock->advance(300);
    QTRY_COMPARE(linesWith(log, kSaveWarning), 1);
    QVERIFY(log.contains(QStringLiteral("Read-only file system")));
    // Nothing may retry by itself: after this pause there is still one attempt, and the selection
    // stays in memory although it isn't on disk.
    QTest::qWait(30);
    QCOMPARE(writeAttempts(*f.files), 1);
    QCOMPARE(library.state().workingItems.size(), 1);

    f.files->readOnly = false;
    library.setWorkingSelection({fileItem(QStringLiteral("/p/b.jpg"))});
    f.clock->advance(300);
    // The successful save raises writes to 1 and the attempts to 2, and adds no further warning.
    QTRY_COMPARE(f.files->writes.load(), 1);
    QCOMPARE(writeAttempts(*f.files), 2);
    QCOMPARE(linesWith(log, kSaveWarning), 1);
}

void TestLibrarySave::recentOperationsSaveBeforeTheyComplete() {
    LibraryFixture f(5);
    GalleryLibraryNotifier& library = f.open();
    // Takes the number of writes before the operation and wants exactly one more, with the file
    // already equal to the state. Callers pass writes++, so the first show checks for 0 + 1 and
    // leaves writes at 1 for the next step. There is no polling, because the save must be finished
    // when the task is.
    auto savedOnce = [&](int before) {
        return f.files->writes.load() == before + 1 && storedHistory(f) == library.state().history;
    };
    int writes = 0;
    for (int i = 1; i <= 6; ++i) {
        // A second between shows gives each its own time of use, which decides the order and which
        // album is dropped.
        f.clock->advance(1000);
        show(library, QStringLiteral("%1.jpg").arg(i));
        QVERIFY(savedOnce(writes++));
    }
    // Five per device: the first show is gone.
    QCOMPARE(idsOf(library.state().history),
             QStringList({QStringLiteral("album-6"), QStringLiteral("album-5"),
                          QStringLiteral("album-4"), QStringLiteral("album-3"),
                          QStringLiteral("album-2")}));

    runTask(library.setRecentAlbumsPinned({QStringLiteral("album-2")}, true));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.first().id, QStringLiteral("album-2"));
    f.clock->advance(1000);
    // Shows 7, 6, 5, 4 and 3 now fill the five places, and the pinned album-2 comes on top of
    // them.
    show(library, QStringLiteral("7.jpg"));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.size(), 6);  // the pinned one does not count

    // Unpinned beyond the limit, it goes at once.
    runTask(library.setRecentAlbumsPinned({QStringLiteral("album-2")}, false));
    QVERIFY(savedOnce(writes++));
    QVERIFY(!idsOf(library.state().history).contains(QStringLiteral("album-2")));

    // Renaming must not move an album. The lookups below use positions from this list, and the
    // comparison after them confirms that the order held.
    const QStringList order = idsOf(library.state().history);
    runTask(library.renameRecentAlbum(QStringLiteral("album-4"), QStringLiteral("  Summer  ")));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.at(order.indexOf(QStringLiteral("album-4"))).customTitle,
             std::optional(QStringLiteral("Summer")));
    // A title of nothing but spaces is empty once trimmed and clears the custom title instead of
    // storing an empty one.
    runTask(library.renameRecentAlbum(QStringLiteral("album-4"), QStringLiteral("   ")));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.at(order.indexOf(QStringLiteral("album-4"))).customTitle,
             std::nullopt);
    QCOMPARE(idsOf(library.state().history), order);

    // The unknown id is passed over and doesn't stop the known one from being removed: five albums
    // become four, with one write.
    runTask(library.removeRecentAlbums({QStringLiteral("album-5"), QStringLiteral("nope")}));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.size(), 4);

    runTask(library.setRecentAlbumsPinned({QStringLiteral("album-3")}, true));
    QVERIFY(savedOnce(writes++));
    // Clearing spares pinned albums, which is why album-3 was pinned just before.
    runTask(library.clearRecentHistory());
    QVERIFY(savedOnce(writes++));
    QCOMPARE(idsOf(library.state().history), QStringList({QStringLiteral("album-3")}));

    // A higher stored limit, then the settings page applies a lower one.
    runTask(f.settings.settings->setRecentMaxEntries(20));
    for (int i = 8; i <= 14; ++i) {
        f.clock->advance(1000);
        show(library, QStringLiteral("%1.jpg").arg(i));
        // Only counted here. An extra or lost write among these seven shows would still make the
        // next savedOnce() fail.
        ++writes;
    }
    QCOMPARE(library.state().history.size(), 8);
    // Seven unpinned shows and the pinned album-3 make 8. The limit of 5 drops the two oldest
    // unpinned ones, which leaves 5 + 1 = 6.
    runTask(library.applyRecentLimit(5));
    QVERIFY(savedOnce(writes++));
    QCOMPARE(library.state().history.size(), 6);
}

// An empty selection must return before anything is touched: the state is unchanged and the log
// holds no operation of any kind, not merely no write.
void TestLibrarySave::recordingNothingWritesNothing() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    const GalleryLibraryState before = library.state();
    runTask(library.recordShowInRecent({}, QStringLiteral("TV"), DeviceType::Android, kX));
    QCOMPARE(library.state(), before);
    QTest::qWait(20);
    QCOMPARE(f.files->ops(), QStringList());
}

void TestLibrarySave::stoppedWritesLeaveTheOldOrTheNewDocument_data() {
    QTest::addColumn<bool>("oldLibrary");
    QTest::addColumn<bool>("staleBackup");
    QTest::newRow("first save") << false << false;
    QTest::newRow("over a library") << true << false;
    QTest::newRow("over a library and a stale backup") << true << true;
}

// Repeats the same save in a new fixture, stopped before operation 0, then 1, and so on, until a
// run gets through without being stopped. The number of steps in a save is therefore not fixed
// here, and a step added later is covered too.
void TestLibrarySave::stoppedWritesLeaveTheOldOrTheNewDocument() {
    QFETCH(bool, oldLibrary);
    QFETCH(bool, staleBackup);
    for (int stopAt = 0;; ++stopAt) {
        LibraryFixture f;
        QList<RecentAlbum> oldHistory;
        if (oldLibrary) {
            GalleryLibraryNotifier& library = f.open();
            show(library, QStringLiteral("old.jpg"));
            oldHistory = library.state().history;
            f.close();
        }
        if (staleBackup) {
            // The text is no library document. The open below must still give the old history, so
            // a backup is not preferred to an existing library file.
            writeFile(f.paths().bak(), "stale backup");
        }
        GalleryLibraryNotifier& library = f.open();
        QCOMPARE(library.state().history, oldHistory);

        int mutating = 0;
        bool stopped = false;
        // Reads change nothing on disk, so they don't count as places to stop. With stopAt 1 the
        // first changing operation passes and the second throws before it takes effect.
        f.files->beforeOp = [&](const QString& op) {
            if (op.startsWith(QLatin1String("read:"))) {
                return;
            }
            if (mutating++ == stopAt) {
                stopped = true;
                throw test::SimulatedCrash();
            }
        };
        f.clock->advance(1000);
        show(library, QStringLiteral("new.jpg"));
        // A copy, not a reference, because the library is closed before the comparison.
        const QList<RecentAlbum> newHistory = library.state().history;
        f.close();
        // The hook refers to locals of this pass and would also get in the way of file work done
        // while reopening.
        f.files->beforeOp = nullptr;

        GalleryLibraryNotifier& reopened = f.open();
        const QList<RecentAlbum>& loaded = reopened.state().history;
        QVERIFY2(loaded == oldHistory || loaded == newHistory,
                 qPrintable(QStringLiteral("stopped before operation %1").arg(stopAt)));
        // Only the run that was not stopped must end with the new history and no backup; the
        // stopped ones may end with either history.
        if (!stopped) {
            QCOMPARE(loaded, newHistory);
            QVERIFY(!QFileInfo::exists(f.paths().bak()));
            QVERIFY(stopAt >= 3);  // folder, temporary file, rename at the least
            break;
        }
    }
}

void TestLibrarySave::fileSystemErrorDuringReplacementRestoresTheBackup() {
    LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    show(library, QStringLiteral("old.jpg"));
    const QByteArray old = readFile(f.paths().file);
    test::LogCapture log;
    // Matching the whole operation name limits the error to the step that puts the new file in
    // place. Moving the old file aside and bringing it back are other operations and still work.
    f.files->beforeOp = [](const QString& op) {
        if (op == QLatin1String("rename:gallery_library_v1.json.tmp>gallery_library_v1.json")) {
            throw FileSystemError("Could not rename: Input/output error");
        }
    };
    show(library, QStringLiteral("new.jpg"));
    QCOMPARE(library.state().history.size(), 2);  // the state keeps the change
    QCOMPARE(readFile(f.paths().file), old);
    QVERIFY(!QFileInfo::exists(f.paths().bak()));
    QCOMPARE(linesWith(log, kSaveWarning), 1);
    QVERIFY(log.contains(QStringLiteral("Input/output error")));
}

// maybeRecordShowInRecent() hands back no task, so its outcome is read from the state and the log.
// The three blocks cover recording switched off, recording while the write is held, and recording
// that fails. They share one log, so the first block must leave no "PREP recent" line for the
// second to trip over.
void TestLibrarySave::showsAreRecordedBesideTheShow() {
    test::LogCapture log;
    const QList<GalleryItem> items = {fileItem(QStringLiteral("/p/a.jpg")),
                                      fileItem(QStringLiteral("/p/b.jpg"))};
    {
        LibraryFixture f;
        GalleryLibraryNotifier& library = f.open();
        runTask(f.settings.settings->setSaveToRecent(false));
        maybeRecordShowInRecent(library, *f.settings.settings, items, QStringLiteral("TV"),
                                DeviceType::Android, kX);
        QTest::qWait(20);
        QVERIFY(library.state().history.isEmpty());
        QCOMPARE(f.files->ops(), QStringList());
        QVERIFY(!log.contains(QStringLiteral("PREP recent")));
    }
    {
        LibraryFixture f;
        GalleryLibraryNotifier& library = f.open();
        QSemaphore mayGo;
        f.files->beforeOp = [&](const QString& op) {
            if (op.startsWith(QLatin1String("write:"))) {
                mayGo.acquire();
            }
        };
        maybeRecordShowInRecent(library, *f.settings.settings, items, QStringLiteral("TV"),
                                DeviceType::Android, kX);
        // Back at once, with the show published but its file write still held.
        QCOMPARE(library.state().history.size(), 1);
        QVERIFY(!log.contains(QStringLiteral("PREP recent")));
        // One permit lets exactly one write through, and only then may the completion line appear.
        mayGo.release();
        QTRY_VERIFY(log.contains(QStringLiteral(
            "[GallerySession] [Gallery] PREP recent write completed items=2 elapsedMs=")));
        QCOMPARE(f.files->writes.load(), 1);
    }
    {
        LibraryFixture f;
        GalleryLibraryEnvironment env = f.environment();
        // Fails before an album exists. The exception must end as a log line instead of reaching
        // the caller, and the history stays empty.
        env.newAlbumId = []() -> QString { throw std::runtime_error("no ids left"); };
        GalleryLibraryNotifier library(*f.settings.settings, env);
        // This library is built by hand to get the changed environment, so the test itself has to
        // wait for loading to finish.
        runTask(library.whenLoaded());
        maybeRecordShowInRecent(library, *f.settings.settings, items, QStringLiteral("TV"),
                                DeviceType::Android, kX);
        QTRY_VERIFY(
            log.contains(QStringLiteral("[Gallery] PREP recent write failed error=no ids left")));
        QVERIFY(library.state().history.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestLibrarySave)
#include "tst_library_save.moc"
