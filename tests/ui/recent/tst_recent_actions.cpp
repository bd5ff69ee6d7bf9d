// The recent tab's actions on the library, against a fake tab: the delete
// questions, the pin rule, renaming, loading the selection, opening one
// album and removing an album's missing photos from its card.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include "app/gallery/availability/gallery_availability.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/recent/recent_actions.h"
#include "tests/library/library_fakes.h"
#include "tests/support/gate.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/scripted_screens.h"
#include "tests/support/test_helpers.h"

using namespace vf;

// A question has three outcomes: true for OK, false for Cancel and no value when it is dismissed.
// Declared so that data rows can hold them.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The view state of a recent tab, as the actions see it.
class FakeTab : public RecentTabView {
  public:
    QStringList selected;
    QSet<QString> opening;
    bool busyFlag = false;
    bool isShown = true;
    int refreshes = 0;
    // Keeps each setBusy call in order, so a test can tell "on, then off again" from "never
    // touched"; the flag alone ends up false in both cases.
    QList<bool> busyChanges;

    QStringList selectedIds() const override { return selected; }
    bool isOpening(const QString& id) const override { return opening.contains(id); }
    void addOpening(const QString& id) override { opening.insert(id); }
    void removeOpening(const QString& id) override { opening.remove(id); }
    bool busy() const override { return busyFlag; }
    void setBusy(bool busy) override {
        busyFlag = busy;
        busyChanges << busy;
    }
    bool shown() const override { return isShown; }
    // Clears the selection as well as counting. A test that finds its selection still there
    // therefore also knows that no refresh took place.
    void refresh() override {
        selected.clear();
        ++refreshes;
    }
};

// Keeps the order and any repeated ids, so the result can serve as an expected list.
QList<GalleryItem> assets(const QStringList& ids) {
    QList<GalleryItem> items;
    for (const QString& id : ids) {
        items.append(test::assetItem(id));
    }
    return items;
}

// A library with albums of photo-library assets, the availability checks
// of fake renditions, scripted screens and the fake tab.
struct ActionsRig {
    // The members are built in the order written and each uses ones above it: the checks need the
    // renditions, the screens the container, and the actions nearly all of them. Moving one up
    // would hand an unbuilt member to another. Destruction runs the other way, so the actions go
    // first.
    test::RenditionRig rig;
    std::shared_ptr<GalleryAvailability> checks =
        std::make_shared<GalleryAvailability>(*rig.renditions);
    test::LibraryFixture fixture;
    GalleryLibraryNotifier& library = fixture.open();
    AppContainer container;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    FakeTab tab;
    int showTabs = 0;
    // The actions want a shared pointer to the library, but here it is only a reference obtained
    // from the fixture; the empty deleter keeps the pointer from deleting it. The last part counts
    // how often the actions ask to show the tabs.
    RecentActions actions{
        RecentActions::Parts{std::shared_ptr<GalleryLibraryNotifier>(&library, [](auto*) {}),
                             checks, screens, [this] { ++showTabs; }},
        tab};

    // Records a show of these assets (present in the photo library unless
    // listed in `gone`) one second after the last one; the album's id.
    QString album(const QStringList& ids, const QStringList& gone = {}) {
        // A gone asset is simply never added to the fake photo library, yet it is still recorded
        // in the album below.
        for (const QString& id : ids) {
            if (!gone.contains(id)) {
                rig.library->addAsset(id);
            }
        }
        // Moves the clock on before recording, so no two albums share a time and "newer first" has
        // a definite order.
        fixture.clock->advance(1000);
        test::runTask(library.recordShowInRecent(assets(ids), QStringLiteral("Hall"),
                                                 DeviceType::Linux, QStringLiteral("fp-hall")));
        // Taken from the fixture's counter after the show is recorded, so a counter of 2 gives
        // "album-2". Tests look albums up by this id.
        return QStringLiteral("album-%1").arg(fixture.albumIds);
    }
    // Records a show of photo files, of which those in `gone` are deleted
    // afterwards; the album's id.
    QString fileAlbum(const QStringList& names, const QStringList& gone) {
        // Unlike album(), the photos here are real files with paths, so a test can remove one or
        // make the look-up of one path fail.
        QList<GalleryItem> items;
        for (const QString& name : names) {
            // Each file gets bytes of its own, "photo P1" for P1, so no two photos have the same
            // content.
            items.append(rig.writePhoto(name, QByteArray("photo ") + name.toUtf8()));
        }
        fixture.clock->advance(1000);
        test::runTask(library.recordShowInRecent(items, QStringLiteral("Hall"), DeviceType::Linux,
                                                 QStringLiteral("fp-hall")));
        // Deleted only after recording, so the album was made from files that existed and lists
        // them still.
        for (const QString& name : gone) {
            QFile::remove(photoPath(name));
        }
        return QStringLiteral("album-%1").arg(fixture.albumIds);
    }
    // The full path within the rig's photo folder; deletions and failing look-ups must both name a
    // photo by it.
    QString photoPath(const QString& name) const { return QDir(rig.photos.path()).filePath(name); }
    // Returns a copy, which stays as it was when the library changes later; call again to see the
    // new state. An unknown id gives no value, so callers dereference only where the album must be
    // listed.
    std::optional<RecentAlbum> find(const QString& id) const {
        for (const RecentAlbum& album : library.state().history) {
            if (album.id == id) {
                return album;
            }
        }
        return std::nullopt;
    }
};

}  // namespace

class TestRecentActions : public QObject {
    Q_OBJECT
  private slots:
    void pinRule_data();
    void pinRule();
    void deleteQuestions_data();
    void deleteQuestions();
    void rename_data();
    void rename();
    void loadTakesEachPhotoOnceInLibraryOrder();
    void loadWhileBusyDoesNothing();
    void loadCancelledChangesNothing();
    void openRunsOnceAndSkipsADeletedAlbum_data();
    void openRunsOnceAndSkipsADeletedAlbum();
    void cardRemoval_data();
    void cardRemoval();
};

// If at least one selected album is unpinned, the whole selection gets pinned; only when all are
// pinned does it get unpinned. Albums outside the selection keep their state. "selected" holds
// indexes into the three albums, with -1 for an id that the library does not list.
void TestRecentActions::pinRule_data() {
    QTest::addColumn<QList<bool>>("pinnedBefore");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<bool>>("pinnedAfter");
    QTest::newRow("two pinned, one unpinned: all pinned")
        << QList<bool>{true, true, false} << QList<int>{0, 1, 2} << QList<bool>{true, true, true};
    QTest::newRow("only pinned ones: all unpinned")
        << QList<bool>{true, true, false} << QList<int>{1, 0} << QList<bool>{false, false, false};
    // Only the middle album is selected and it is unpinned, so it becomes pinned: true, false,
    // false turns into true, true, false.
    QTest::newRow("one unpinned of pinned ones alone: pinned")
        << QList<bool>{true, false, false} << QList<int>{1} << QList<bool>{true, true, false};
    QTest::newRow("no listed album selected: nothing")
        << QList<bool>{true, false, false} << QList<int>{-1} << QList<bool>{true, false, false};
}

void TestRecentActions::pinRule() {
    QFETCH(QList<bool>, pinnedBefore);
    QFETCH(QList<int>, selected);
    QFETCH(QList<bool>, pinnedAfter);
    ActionsRig f;
    const QStringList ids{f.album({QStringLiteral("A1")}), f.album({QStringLiteral("B1")}),
                          f.album({QStringLiteral("C1")})};
    for (int i = 0; i < ids.size(); ++i) {
        // Pinned one at a time, because each album starts with its own value from the row.
        test::runTask(f.library.setRecentAlbumsPinned({ids[i]}, pinnedBefore[i]));
    }
    for (int index : selected) {
        f.tab.selected << (index < 0 ? QStringLiteral("gone") : ids[index]);
    }
    // Read after the setup, whose own writes would otherwise count as the action's.
    const int writes = f.fixture.files->writes;

    test::runTask(f.actions.pinSelectedRecentAlbums());
    for (int i = 0; i < ids.size(); ++i) {
        QCOMPARE(f.find(ids[i])->pinned, pinnedAfter[i]);
    }
    // The library is saved only if a pin really changed. In the last row both lists are equal, so
    // the count must not move.
    QCOMPARE(f.fixture.files->writes > writes, pinnedBefore != pinnedAfter);
    QCOMPARE(f.tab.refreshes, 0);  // selection mode stays on
}

// "dialog" is the expected title and message joined by a bar. The message says "1 album" but "2
// albums", and a single album is named by its title. The rows for one album select nothing, so
// their selectedCount is 0.
void TestRecentActions::deleteQuestions_data() {
    QTest::addColumn<bool>("ofSelection");
    QTest::addColumn<int>("selectedCount");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("removed");
    QTest::newRow("two selected, OK")
        << true << 2 << std::optional<bool>(true)
        << QStringLiteral("Delete selected albums?|2 albums will be removed from Recent.") << 2;
    QTest::newRow("one selected, Cancel")
        << true << 1 << std::optional<bool>(false)
        << QStringLiteral("Delete selected albums?|1 album will be removed from Recent.") << 0;
    QTest::newRow("one album, OK") << false << 0 << std::optional<bool>(true)
                                   << QStringLiteral(
                                          "Delete album?|“<b>Trip</b>” will be "
                                          "removed from Recent.")
                                   << 1;
    // Dismissing the question counts as Cancel: nothing is removed.
    QTest::newRow("one album, dismissed") << false << 0 << std::optional<bool>()
                                          << QStringLiteral(
                                                 "Delete album?|“<b>Trip</b>” will "
                                                 "be removed from Recent.")
                                          << 0;
}

void TestRecentActions::deleteQuestions() {
    QFETCH(bool, ofSelection);
    QFETCH(int, selectedCount);
    QFETCH(std::optional<bool>, answer);
    QFETCH(QString, dialog);
    QFETCH(int, removed);
    ActionsRig f;
    const QStringList ids{f.album({QStringLiteral("A1")}), f.album({QStringLiteral("B1")}),
                          f.album({QStringLiteral("C1")})};
    // The blanks around the name are gone in the expected dialog, while the tags inside it are
    // shown as typed.
    test::runTask(f.library.renameRecentAlbum(ids[2], QStringLiteral("  <b>Trip</b> ")));
    f.tab.selected = ids.mid(0, selectedCount);
    f.screens->questionAnswer = answer;

    if (ofSelection) {
        test::runTask(f.actions.deleteSelectedRecentAlbums());
    } else {
        test::runTask(f.actions.deleteRecentAlbum(*f.find(ids[2])));
    }
    QCOMPARE(f.screens->dialogs, QStringList{dialog});
    QCOMPARE(f.library.state().history.size(), 3 - removed);
    // The selection always starts at the first album and the single delete takes the third. With
    // removed at 2 the first gives albums 0 and 1; with removed at 0 both forms give an empty
    // list, so all three must remain.
    const QStringList gone = ofSelection ? ids.mid(0, removed) : ids.mid(2, removed);
    for (const QString& id : ids) {
        // Checks the albums one by one, since the right number left over could still be the wrong
        // ones.
        QCOMPARE(f.find(id).has_value(), !gone.contains(id));
    }
    // A confirmed delete of the selection leaves selection mode.
    QCOMPARE(f.tab.refreshes, ofSelection && removed > 0 ? 1 : 0);
}

// An entirely empty text is treated like a cancel and leaves "Old". Text made of blanks is
// different: it trims to nothing and removes the custom title.
void TestRecentActions::rename_data() {
    QTest::addColumn<std::optional<QString>>("entered");
    QTest::addColumn<std::optional<QString>>("customTitle");
    const std::optional<QString> old = QStringLiteral("Old");
    QTest::newRow("cancel") << std::optional<QString>() << old;
    QTest::newRow("empty text") << std::optional<QString>(QString()) << old;
    QTest::newRow("blanks clear the custom title")
        << std::optional<QString>(QStringLiteral("   ")) << std::optional<QString>();
    QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral("  Trip  "))
                             << std::optional<QString>(QStringLiteral("Trip"));
}

void TestRecentActions::rename() {
    QFETCH(std::optional<QString>, entered);
    QFETCH(std::optional<QString>, customTitle);
    ActionsRig f;
    const QString id = f.album({QStringLiteral("A1"), QStringLiteral("A2")});
    test::runTask(f.library.renameRecentAlbum(id, QStringLiteral("Old")));
    f.screens->textAnswer = entered;

    test::runTask(f.actions.renameRecentAlbumAction(*f.find(id)));
    // The dialog starts out with the current name, "Old", in its middle part.
    QCOMPARE(f.screens->dialogs, QStringList{QStringLiteral("Rename|Old|Album name")});
    QCOMPARE(f.find(id)->customTitle, customTitle);
}

// The newer album comes first and gives P3 and P4; the older one then adds P1 and P2, its P3 being
// there already.
void TestRecentActions::loadTakesEachPhotoOnceInLibraryOrder() {
    ActionsRig f;
    const QString older =
        f.album({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")});
    const QString newer = f.album({QStringLiteral("P3"), QStringLiteral("P4")});
    f.album({QStringLiteral("X1")});                      // not selected
    // Index 1 and not 0, because the unselected album with X1 was recorded last and heads the
    // list.
    QCOMPARE(f.library.state().history.at(1).id, newer);  // the newer one is listed first
    f.library.setWorkingSelection(assets({QStringLiteral("W1")}));
    // Selected in the opposite order to the library's, so a load that followed the selection would
    // give P1, P2, P3, P4 and fail below.
    f.tab.selected = {older, newer};

    test::runTask(f.actions.loadSelectedRecentAlbums());
    // W1 is absent from the expected list: loading replaces the working selection instead of
    // adding to it.
    QCOMPARE(test::keysOf(f.library.state().workingItems),
             test::keysOf(assets({QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("P1"),
                                  QStringLiteral("P2")})));
    QVERIFY(f.screens->dialogs.isEmpty());  // nothing missing: no question
    QCOMPARE(f.showTabs, 1);
    QCOMPARE(f.tab.refreshes, 1);
    QVERIFY(f.tab.selected.isEmpty());
    QCOMPARE(f.tab.busyChanges, (QList<bool>{true, false}));
}

void TestRecentActions::loadWhileBusyDoesNothing() {
    ActionsRig f;
    const QString id = f.album({QStringLiteral("P1")});
    f.tab.selected = {id};
    // Set directly and not through setBusy, so busyChanges stays empty unless the action itself
    // adds to it.
    f.tab.busyFlag = true;
    const GalleryLibraryState before = f.library.state();

    test::runTask(f.actions.loadSelectedRecentAlbums());
    QCOMPARE(f.library.state(), before);
    QCOMPARE(f.showTabs, 0);
    QVERIFY(f.tab.busyChanges.isEmpty());
    // No look-up at all means that the action stops before it starts testing photos.
    QCOMPARE(f.rig.library->lookups, 0);
}

// P2 is missing, so the load has to ask, and the scripted answer is Cancel. The album, the working
// selection and the tab's selection must all come through unchanged.
void TestRecentActions::loadCancelledChangesNothing() {
    ActionsRig f;
    const QString id =
        f.album({QStringLiteral("P1"), QStringLiteral("P2")}, {QStringLiteral("P2")});
    f.library.setWorkingSelection(assets({QStringLiteral("W1")}));
    f.tab.selected = {id};
    f.screens->questionAnswer = false;
    const GalleryLibraryState before = f.library.state();

    test::runTask(f.actions.loadSelectedRecentAlbums());
    QCOMPARE(f.screens->dialogs,
             QStringList{QStringLiteral(
                 "Remove unavailable photos?|This album contains 1 unavailable photo.")});
    QCOMPARE(f.library.state(), before);
    QCOMPARE(f.showTabs, 0);
    QCOMPARE(f.tab.selected, QStringList{id});  // selection mode stays on
    // Busy must be cleared on the cancel path too, or every later load would be ignored as in the
    // test above.
    QCOMPARE(f.tab.busyChanges, (QList<bool>{true, false}));
}

void TestRecentActions::openRunsOnceAndSkipsADeletedAlbum_data() {
    QTest::addColumn<bool>("deleteWhileTesting");
    QTest::newRow("opened twice") << false;
    QTest::newRow("deleted while its photos are tested") << true;
}

void TestRecentActions::openRunsOnceAndSkipsADeletedAlbum() {
    QFETCH(bool, deleteWhileTesting);
    ActionsRig f;
    const QString id = f.album({QStringLiteral("P1"), QStringLiteral("P2")});
    // A copy taken before any deletion; both opens below are handed this value, and it provides
    // the expected photos at the end.
    const RecentAlbum album = *f.find(id);
    f.library.setWorkingSelection(assets({QStringLiteral("W1")}));
    const QList<GalleryItem> working = f.library.state().workingItems;
    test::Gate gate;
    // Look-ups now wait at the gate, which holds the first open in the middle of its photo tests.
    f.rig.library->hold = &gate;

    auto opening = f.actions.openRecentAlbum(album);
    // The id is marked before the first wait, so a second open cannot slip in between.
    QVERIFY(f.tab.opening.contains(id));
    const int lookups = f.rig.library->lookups;
    test::runTask(f.actions.openRecentAlbum(album));  // ignored: already opening
    // The second open finished while the gate was still closed and started no look-up of its own.
    QCOMPARE(f.rig.library->lookups, lookups);
    if (deleteWhileTesting) {
        test::runTask(f.library.removeRecentAlbums({id}));
    }
    // Cleared before the gate opens, so further look-ups do not wait at it, and no pointer to the
    // local gate is left behind in the rig.
    f.rig.library->hold = nullptr;
    gate.open();
    test::runTask(std::move(opening));

    // The mark goes in both rows, also when the album vanished meanwhile; otherwise that id would
    // count as opening for good.
    QVERIFY(f.tab.opening.isEmpty());
    QCOMPARE(f.showTabs, deleteWhileTesting ? 0 : 1);
    // Opening replaces W1 with the album's photos. If the album was deleted during the tests, the
    // photos found are dropped and W1 stays.
    QCOMPARE(f.library.state().workingItems, deleteWhileTesting ? working : album.orderedItems);
}

// The removal is all or nothing. In the last row P1 is known to be gone, but the look-up of P3
// fails, so all three photos stay and an error is shown instead of an info.
void TestRecentActions::cardRemoval_data() {
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("infos");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("kept");
    const QStringList all{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    QTest::newRow("all there") << QStringList() << QStringList()
                               << QStringList{QStringLiteral("All photos are available")}
                               << QStringList() << all;
    QTest::newRow("one gone") << QStringList{QStringLiteral("P2")} << QStringList()
                              << QStringList{QStringLiteral("Unavailable photos removed")}
                              << QStringList() << QStringList{all[0], all[2]};
    QTest::newRow("a look-up fails after a gone one")
        << QStringList{QStringLiteral("P1")} << QStringList{QStringLiteral("P3")} << QStringList()
        << QStringList{QStringLiteral("Could not remove unavailable photos")} << all;
}

void TestRecentActions::cardRemoval() {
    QFETCH(QStringList, gone);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, infos);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, kept);
    ActionsRig f;
    const QString id =
        f.fileAlbum({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")}, gone);
    for (const QString& name : failing) {
        // A failing look-up differs from a missing file: the photo is still on disk, but asking
        // about it gives an error.
        f.rig.files->failing.insert(f.photoPath(name));
    }
    // Both the count of writes and the log capture start after the setup, so they cover the action
    // alone.
    const int writes = f.fixture.files->writes;
    test::LogCapture log;

    test::runTask(f.actions.removeUnavailableFromAlbumCard(*f.find(id)));
    QCOMPARE(f.screens->infos, infos);
    QCOMPARE(f.screens->errors, errors);
    QStringList keptNames;
    const RecentAlbum after = *f.find(id);
    for (const GalleryItem& item : after.orderedItems) {
        // Reading the path relies on the album having been made by fileAlbum, whose items are
        // files.
        keptNames << QFileInfo(*item.path).fileName();
    }
    QCOMPARE(keptNames, kept);
    // Saved only when photos were dropped: two of three left means a write, all three left means
    // none.
    QCOMPARE(f.fixture.files->writes > writes, kept.size() < 3);
    // The log line must appear in the failing row and in no other. It names the album's id and its
    // full count of 3 photos, not the number missing.
    QCOMPARE(log.contains(QStringLiteral("Could not remove unavailable photos from album card: "
                                         "entryId=") +
                          id + QStringLiteral(" itemCount=3")),
             !failing.isEmpty());
}

QTEST_GUILESS_MAIN(TestRecentActions)
#include "tst_recent_actions.moc"
