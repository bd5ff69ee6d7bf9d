// The recent tab's view model on a real library: the chip in force as
// devices come and go, the selection machine, the toolbar's pin, the cards'
// texts and mosaics, and the refresh every 60 s and on resume.
#include <QAbstractItemModelTester>
#include <QFile>
#include <QTest>

#include "app/gallery/availability/album_card_caches.h"
#include "app/gallery/availability/gallery_availability.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/library_codec.h"
#include "app/library/recent_shows.h"
#include "app/ui/recent/recent_tab_view_model.h"
#include "tests/library/library_fakes.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/scripted_screens.h"
#include "tests/support/test_helpers.h"
#include "tests/ui/recent/recent_builders.h"

using namespace vf;

namespace {

// Wraps an object that somebody else owns in a shared_ptr whose deleter does nothing. The pointer
// keeps nothing alive, so the object has to outlive every copy of it.
template <class T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// A recent tab over a library, the availability checks and card caches of
// fake renditions (on the rig's clock, which also drives the refresh
// timer), scripted screens and a record of the home page's calls.
struct TabRig {
    // Starts on a library file that holds the stored albums.
    explicit TabRig(const QList<RecentAlbum>& stored = {}) : stored_(stored) {}

    // The order of the members matters, as each initializer uses members above it. Destruction
    // runs the other way: the tab goes first, while the library, the caches and the lists its
    // callbacks write to still exist.
    test::RenditionRig rig;
    std::shared_ptr<GalleryAvailability> checks =
        std::make_shared<GalleryAvailability>(*rig.renditions);
    std::shared_ptr<AlbumCardCaches> caches = std::make_shared<AlbumCardCaches>(checks, rig.clock);
    test::LibraryFixture fixture;
    QList<RecentAlbum> stored_;
    // Exists only for its side effect: it puts the file in place after the fixture and stored_ are
    // set up and before fixture.open() in the next member reads it. Moved below library, the
    // stored albums would come too late.
    bool written_ = writeStored();
    GalleryLibraryNotifier& library = fixture.open();
    AppContainer container;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    // Both records are declared before tab, because the callbacks set in make() write to them, as
    // late as during the tab's destruction.
    QList<bool> modeChanges;
    int showTabs = 0;
    std::unique_ptr<RecentTabViewModel> tab = make();

    // Without stored albums no file is written and the library starts on none. The returned value
    // carries no result; it only gives written_ something to be initialized with.
    bool writeStored() {
        if (!stored_.isEmpty()) {
            test::writeFile(fixture.paths().file, encodeGalleryLibrary({}, std::nullopt, stored_));
        }
        return true;
    }

    // Builds a tab over the rig's shared parts and brings it to the state of a tab on screen. It
    // can be called again to stand for a tab that was closed and reopened: library, caches and the
    // remembered chip stay the same.
    std::unique_ptr<RecentTabViewModel> make() {
        RecentTabViewModel::Parts parts;
        parts.library = unowned(library);
        parts.availability = checks;
        parts.cards = caches;
        parts.assets = rig.availability;
        parts.screens = screens;
        parts.clock = rig.clock;
        // The callbacks capture the rig's address, so a TabRig must not be copied or moved once it
        // is built.
        parts.openShowTab = [this] { ++showTabs; };
        parts.selectionModeChanged = [this](bool on) { modeChanges << on; };
        parts.thisDeviceName = [] { return QStringLiteral("This Device"); };
        // The tab's "now" is fixed at 15:00 Berlin time and does not follow rig.clock. Advancing
        // that clock drives the refresh but leaves the card texts alone.
        parts.now = [] {
            return QDateTime::fromMSecsSinceEpoch(test::recentTime(6 * 60).millisSinceEpochFloor());
        };
        auto made = std::make_unique<RecentTabViewModel>(std::move(parts));
        // The tester checks the model's signals and indexes on every change and reports a breach
        // as a test failure. It is created before attach() so that it also sees the first filling,
        // and its parent is the model, which deletes it.
        new QAbstractItemModelTester(
            made->cards(), QAbstractItemModelTester::FailureReportingMode::QtTest, made->cards());
        made->attach();
        made->setTabVisible(true);
        return made;
    }

    // Records a show of photo files written now on a device (an empty
    // fingerprint: this device); the album's id.
    QString show(const QStringList& names, const QString& fingerprint,
                 const QString& alias = QStringLiteral("Hall")) {
        QList<GalleryItem> items;
        for (const QString& name : names) {
            items.append(rig.writePhoto(name, QByteArray("photo ") + name.toUtf8()));
        }
        // Each show gets a later time than the one before, so the newest-first order the tests
        // rely on never hangs on a tie.
        fixture.clock->advance(1000);
        // The album is looked up in the library's state, so the recording has to be finished
        // first. An empty fingerprint is turned into nullopt, which the library takes as this
        // device.
        test::runTask(library.recordShowInRecent(
            items, alias, DeviceType::Android,
            fingerprint.isEmpty() ? std::nullopt : std::optional<QString>(fingerprint)));
        return albumWith(items);
    }
    // Finds an album by its exact items in their order and gives an empty id if there is none. The
    // tests use different file names for each show, so the first match is the only one.
    QString albumWith(const QList<GalleryItem>& items) const {
        for (const RecentAlbum& album : library.state().history) {
            if (album.orderedItems == items) {
                return album.id;
            }
        }
        return QString();
    }
    QString photoPath(const QString& name) const { return QDir(rig.photos.path()).filePath(name); }
    QStringList shownIds() const {
        QStringList ids;
        for (const RecentAlbum& album : tab->shownAlbums()) {
            ids << album.id;
        }
        return ids;
    }
    // Reads a card through the model's data(), the way a view does, so the tests see what the
    // model publishes and not the view model's inner state.
    QVariant card(int row, AlbumCardsModel::Role role) const {
        return tab->cards()->data(tab->cards()->index(row), role);
    }
};

}  // namespace

// Each test builds its own TabRig, drives the view model through its public calls and reads the
// result from the tab, its card model and the recorded callbacks. Time zone, default locale and
// remembered chip belong to the whole process, so initTestCase() and init() set them before a rig
// exists.
class TestRecentTab : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void soleDeviceIsChosenUntilASecondAppears();
    void rememberedFilterOutlivesTheTabUntilItsDeviceGoes();
    void selectionMachine_data();
    void selectionMachine();
    void toolbarPinThenUnpin();
    void cardTexts_data();
    void cardTexts();
    void mosaicKeysAndUnavailableCount_data();
    void mosaicKeysAndUnavailableCount();
    void refreshEveryMinuteAndOnResume_data();
    void refreshEveryMinuteAndOnResume();
    void endingSelectionModeWithTheTabTellsTheHomePage();

  private:
    // Held by the test object and not by a local in initTestCase(), so the zone stays in force for
    // every test.
    std::unique_ptr<test::ZoneScope> zone_;
};

// The expected card times, such as "9:05 AM", hold only for this zone and this locale.
void TestRecentTab::initTestCase() {
    zone_ = std::make_unique<test::ZoneScope>("Europe/Berlin");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestRecentTab::init() {
    // The remembered chip is the process's; every test starts from none.
    rememberedRecentFilter() = RememberedFilter{};
}

void TestRecentTab::soleDeviceIsChosenUntilASecondAppears() {
    TabRig f;
    QVERIFY(f.tab->loaded());
    QVERIFY(f.tab->showAllChip());
    // Without albums the "all" chip carries the message, and selection mode cannot be started as
    // there is nothing to select.
    QCOMPARE(f.tab->allChipLabel(), QStringLiteral("No saved albums yet"));
    QVERIFY(!f.tab->canStartSelection());

    // With a single device its chip is chosen by itself, and the "all" chip, which would show the
    // same albums, is hidden.
    f.show({QStringLiteral("a.jpg")}, QStringLiteral("fp-a"), QStringLiteral("Alice"));
    QCOMPARE(f.tab->filterIndex(), 0);
    QVERIFY(!f.tab->showAllChip());
    QVERIFY(f.tab->canStartSelection());

    // The first chip was never chosen by hand, so a second device sends the tab back to all albums
    // and both are visible.
    f.show({QStringLiteral("b.jpg")}, QStringLiteral("fp-b"), QStringLiteral("Bob"));
    QCOMPARE(f.tab->filterIndex(), -1);
    QVERIFY(f.tab->showAllChip());
    QCOMPARE(f.tab->allChipLabel(), QStringLiteral("All"));
    QCOMPARE(f.tab->visibleCount(), 2);
}

void TestRecentTab::rememberedFilterOutlivesTheTabUntilItsDeviceGoes() {
    TabRig f;
    f.show({QStringLiteral("a.jpg")}, QStringLiteral("fp-a"));
    const QString onB = f.show({QStringLiteral("b.jpg")}, QStringLiteral("fp-b"));
    f.show({QStringLiteral("c.jpg")}, QString());
    // By first occurrence in the history, newest first: b, a, this device.
    QCOMPARE(f.tab->targetFilters().size(), 3);
    QCOMPARE(f.tab->targetFilters().at(0).fingerprint,
             std::optional<QString>(QStringLiteral("fp-b")));
    // The chip at index 2 is this device's, last although its show is the newest.
    QVERIFY(!f.tab->targetFilters().at(2).fingerprint);
    f.tab->chooseFilter(0);
    QCOMPARE(f.tab->filterIndex(), 0);
    QCOMPARE(f.shownIds(), QStringList{onB});

    // A tab built anew comes back to the chosen chip.
    f.tab = f.make();
    // The new tab is built while the old one still exists, and nothing is handed from one to the
    // other. The choice comes from the process-wide rememberedRecentFilter().
    QCOMPARE(f.tab->filterIndex(), 0);
    QCOMPARE(f.shownIds(), QStringList{onB});

    // Its device's albums gone: all albums.
    test::runTask(f.library.removeRecentAlbums({onB}));
    // Two devices with one album each are left. The tab must not stay on index 0, which now
    // belongs to another device.
    QCOMPARE(f.tab->filterIndex(), -1);
    QCOMPARE(f.tab->visibleCount(), 2);
}

void TestRecentTab::selectionMachine_data() {
    // Steps on three albums shown in the order 0, 1, 2 (newest first):
    // "select", "invert", "all", "cancel", "long:N", "tap:N", "chip:N".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<bool>>("reported");
    // Starting from "select" the mode may be on with nothing selected. Inverting none gives all
    // three, in the order shown, and the mode is reported just once.
    QTest::newRow("select gives nothing selected, invert selects all")
        << QStringList{QStringLiteral("select"), QStringLiteral("invert")} << QList<int>{0, 1, 2}
        << QList<bool>{true};
    // The selection grows to 2, 0, 1 in the order of the touches. The second long press on 2 takes
    // it out and leaves 0, 1, and the mode stays on as it is not empty.
    QTest::newRow("taps in selection order, long press toggles")
        << QStringList{QStringLiteral("long:2"), QStringLiteral("tap:0"), QStringLiteral("long:1"),
                       QStringLiteral("long:2")}
        << QList<int>{0, 1} << QList<bool>{true};
    QTest::newRow("a long press on the last selected ends the mode")
        << QStringList{QStringLiteral("long:1"), QStringLiteral("long:1")} << QList<int>{}
        << QList<bool>{true, false};
    // After "all" the invert leaves nothing, and that ends the mode. An empty selection is kept
    // only right after "select".
    QTest::newRow("an invert to nothing ends the mode")
        << QStringList{QStringLiteral("select"), QStringLiteral("all"), QStringLiteral("invert")}
        << QList<int>{} << QList<bool>{true, false};
    // Two devices are in play, so -1 is already the chip in force. Choosing it again still clears
    // the selection, and all three rows stay visible for the checks at the end.
    QTest::newRow("a chip in selection mode clears it")
        << QStringList{QStringLiteral("long:0"), QStringLiteral("tap:1"), QStringLiteral("chip:-1")}
        << QList<int>{} << QList<bool>{true, false};
    QTest::newRow("select twice reports once; cancel ends")
        << QStringList{QStringLiteral("select"), QStringLiteral("select"), QStringLiteral("long:0"),
                       QStringLiteral("cancel"), QStringLiteral("cancel")}
        << QList<int>{} << QList<bool>{true, false};
}

void TestRecentTab::selectionMachine() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, selected);
    QFETCH(QList<bool>, reported);
    TabRig f;
    const QStringList ids{f.show({QStringLiteral("c.jpg")}, QStringLiteral("fp-a")),
                          f.show({QStringLiteral("b.jpg")}, QStringLiteral("fp-b")),
                          f.show({QStringLiteral("a.jpg")}, QStringLiteral("fp-a"))};
    // The ids are in the order of recording; the tab shows the newest first, so they are turned
    // round.
    const QStringList shown{ids[2], ids[1], ids[0]};
    QCOMPARE(f.shownIds(), shown);
    for (const QString& step : steps) {
        // For a step without a colon this is empty, and only the branches with a number read it.
        // "chip:-1" gives -1.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("select")) {
            f.tab->startSelection();
            QCOMPARE(f.tab->selectedCount(), 0);
            // An empty selection does not count as all pinned, although no album in it is
            // unpinned.
            QVERIFY(!f.tab->allSelectedPinned());
        } else if (step == QLatin1String("invert")) {
            f.tab->invertSelection();
        } else if (step == QLatin1String("all")) {
            f.tab->selectAll();
        } else if (step == QLatin1String("cancel")) {
            f.tab->cancelSelection();
        } else if (step.startsWith(QLatin1String("long:"))) {
            f.tab->longPressCard(shown[arg.toInt()]);
        } else if (step.startsWith(QLatin1String("tap:"))) {
            f.tab->tapCard(shown[arg.toInt()]);
        } else if (step.startsWith(QLatin1String("chip:"))) {
            f.tab->chooseFilter(arg.toInt());
        }
    }
    QStringList expected;
    for (int index : selected) {
        expected << shown[index];
    }
    QCOMPARE(f.tab->selectedIds(), expected);
    QCOMPARE(f.modeChanges, reported);
    // The last report must match the mode the tab is in, and no report at all means the mode was
    // never on.
    QCOMPARE(f.tab->selectionMode(), !reported.isEmpty() && reported.last());
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(f.card(row, AlbumCardsModel::SelectedRole).toBool(),
                 expected.contains(shown[row]));
    }
    QCOMPARE(f.showTabs, 0);  // a tap in selection mode opens nothing
}

void TestRecentTab::toolbarPinThenUnpin() {
    TabRig f;
    const QStringList ids{f.show({QStringLiteral("a.jpg")}, QStringLiteral("fp-a")),
                          f.show({QStringLiteral("b.jpg")}, QStringLiteral("fp-a")),
                          f.show({QStringLiteral("c.jpg")}, QStringLiteral("fp-a"))};
    // Two of the three are pinned, a mixed selection. The toolbar then pins them all first and
    // unpins only when every selected album is pinned.
    test::runTask(f.library.setRecentAlbumsPinned({ids[0], ids[2]}, true));
    f.tab->startSelection();
    f.tab->selectAll();
    QVERIFY(!f.tab->allSelectedPinned());

    f.tab->pinSelected();
    // Pinning goes through the library and finishes later, so the test waits for the state instead
    // of reading it at once.
    QTRY_VERIFY(f.tab->allSelectedPinned());
    for (const RecentAlbum& album : f.library.state().history) {
        QVERIFY(album.pinned);
    }
    QVERIFY(f.tab->selectionMode());  // pinning keeps the mode

    f.tab->pinSelected();
    QTRY_VERIFY(!f.tab->allSelectedPinned());
    for (const RecentAlbum& album : f.library.state().history) {
        QVERIFY(!album.pinned);
    }
    // The selection also outlasts the unpinning, and with it the change of order that pins bring.
    QCOMPARE(f.tab->selectedCount(), 3);
}

void TestRecentTab::cardTexts_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<qint64>("useCount");
    // Over all devices the uses add up, 2 on Bob and 1 on the other device. The time is the latest
    // of the two, today's.
    QTest::newRow("all albums: where, then when")
        << -1 << QStringLiteral("<i>Bob</i> + 1 • 9:05 AM") << qint64(3);
    // Index 1 is fp-old. With one device chosen its name would say nothing new, so only the time
    // is left, and the count is that device's own.
    QTest::newRow("one device: its last use alone")
        << 1 << QStringLiteral("12/15/26 10:00 AM") << qint64(1);
}

void TestRecentTab::cardTexts() {
    QFETCH(int, filter);
    QFETCH(QString, subtitle);
    QFETCH(qint64, useCount);
    // Shown on Bob today at 09:05 and on another device yesterday at 10:00.
    RecentAlbum album = test::recentAlbum(
        QStringLiteral("trip"),
        {test::target(QStringLiteral("fp-bob"), QStringLiteral("<i>Bob</i>"), 5, 2),
         test::target(QStringLiteral("fp-old"), QStringLiteral("Old"), 60 - 24 * 60, 1)});
    album.customTitle = QStringLiteral("<b>Trip</b>");
    album.orderedItems = {test::fileItem(QStringLiteral("/nowhere/a.jpg"))};
    // The hash is worked out from the items, so it has to be set after them.
    album.selectionHash = selectionHash(album.orderedItems);
    // The album comes in through the library file and not through show(), since only a stored
    // album can carry chosen times and use counts. The texts checked below have therefore been
    // encoded and decoded once.
    TabRig f({album});
    QCOMPARE(f.tab->visibleCount(), 1);
    QCOMPARE(f.tab->filterChips().at(0).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("<i>Bob</i>"));
    f.tab->chooseFilter(filter);

    QCOMPARE(f.card(0, AlbumCardsModel::TitleRole).toString(), QStringLiteral("<b>Trip</b>"));
    QCOMPARE(f.card(0, AlbumCardsModel::SubtitleRole).toString(), subtitle);
    QCOMPARE(f.card(0, AlbumCardsModel::UseCountRole).toLongLong(), useCount);
}

void TestRecentTab::mosaicKeysAndUnavailableCount_data() {
    QTest::addColumn<int>("photos");
    QTest::addColumn<QList<int>>("gone");
    QTest::addColumn<QList<int>>("mosaic");
    // With every photo gone the mosaic ends up empty, but it must still stop being pending.
    QTest::newRow("none available") << 2 << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("one") << 1 << QList<int>{} << QList<int>{0};
    QTest::newRow("two, a gone one skipped") << 3 << QList<int>{1} << QList<int>{0, 2};
    QTest::newRow("three") << 3 << QList<int>{} << QList<int>{0, 1, 2};
    QTest::newRow("six: the first four") << 6 << QList<int>{} << QList<int>{0, 1, 2, 3};
    // The gone photo does not use up a place: the next available ones move up until four are
    // found.
    QTest::newRow("six, the first gone") << 6 << QList<int>{0} << QList<int>{1, 2, 3, 4};
}

void TestRecentTab::mosaicKeysAndUnavailableCount() {
    QFETCH(int, photos);
    QFETCH(QList<int>, gone);
    QFETCH(QList<int>, mosaic);
    TabRig f;
    QStringList names;
    for (int i = 0; i < photos; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i);
    }
    f.show(names, QStringLiteral("fp-a"));
    const QList<GalleryItem> items = f.library.state().history.first().orderedItems;
    for (int i : gone) {
        QFile::remove(f.photoPath(names[i]));
    }
    // Results found while the files still existed may be cached, and they would hide the
    // deletions. The caches are emptied first and the rebuild then asks for fresh checks.
    f.caches->clear();
    f.tab->rebuild();

    QStringList keys;
    for (int i : mosaic) {
        keys << galleryItemKey(items[i]);
    }
    // The keys are complete only when the card is no longer pending. The count of unavailable
    // photos may arrive later still, so it is waited for separately.
    QTRY_VERIFY(!f.card(0, AlbumCardsModel::MosaicPendingRole).toBool());
    QCOMPARE(f.card(0, AlbumCardsModel::MosaicKeysRole).toStringList(), keys);
    QTRY_COMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), int(gone.size()));
    // The item count includes the photos that are gone.
    QCOMPARE(f.card(0, AlbumCardsModel::ItemCountRole).toInt(), photos);

    // Rebuilt for a selection, the card keeps its mosaic and count.
    f.tab->longPressCard(f.library.state().history.first().id);
    // These checks do not wait, on purpose: a card that fell back to pending on a selection change
    // would flicker, and would fail here.
    QVERIFY(f.card(0, AlbumCardsModel::SelectedRole).toBool());
    QVERIFY(!f.card(0, AlbumCardsModel::MosaicPendingRole).toBool());
    QCOMPARE(f.card(0, AlbumCardsModel::MosaicKeysRole).toStringList(), keys);
    QCOMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), int(gone.size()));
}

void TestRecentTab::refreshEveryMinuteAndOnResume_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("count");
    QTest::newRow("resumed") << QStringLiteral("resume") << 1;
    QTest::newRow("59 s later: still the cached count") << QStringLiteral("59s") << 0;
    QTest::newRow("a minute later on the tab") << QStringLiteral("60s") << 1;
    QTest::newRow("a minute later on another tab") << QStringLiteral("60s hidden") << 0;
    QTest::newRow("a minute later while inactive") << QStringLiteral("60s inactive") << 0;
}

void TestRecentTab::refreshEveryMinuteAndOnResume() {
    QFETCH(QString, how);
    QFETCH(int, count);
    TabRig f;
    f.show({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, QStringLiteral("fp-a"));
    // The first check has to be over and cached with 0 before the file is deleted. Otherwise it
    // might already miss the file, and the rows that expect the old count would fail.
    QTRY_VERIFY(!f.card(0, AlbumCardsModel::MosaicPendingRole).toBool());
    QCOMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), 0);
    QVERIFY(QFile::remove(f.photoPath(QStringLiteral("b.jpg"))));

    if (how == QLatin1String("resume")) {
        f.tab->applicationStateChanged(Qt::ApplicationInactive);
        // Leaving the foreground refreshes nothing; the coming back does.
        QCOMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), 0);
        f.tab->applicationStateChanged(Qt::ApplicationActive);
    } else {
        // Both states are set before the clock moves, because the refresh timer runs on that
        // clock. Plain "60s" contains neither word, so the tab is visible and active.
        f.tab->setTabVisible(!how.contains(QLatin1String("hidden")));
        f.tab->setApplicationActive(!how.contains(QLatin1String("inactive")));
        f.rig.clock->advance(how.startsWith(QLatin1String("59")) ? 59'000 : 60'000);
    }
    QTRY_COMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), count);
    // Where 0 is expected the check above passes at once. The short wait gives an unwanted refresh
    // time to arrive and be caught by the second comparison.
    QTest::qWait(20);
    QCOMPARE(f.card(0, AlbumCardsModel::UnavailableCountRole).toInt(), count);
}

void TestRecentTab::endingSelectionModeWithTheTabTellsTheHomePage() {
    TabRig f;
    const QString id = f.show({QStringLiteral("a.jpg")}, QStringLiteral("fp-a"));
    f.tab->longPressCard(id);
    QCOMPARE(f.modeChanges, QList<bool>{true});
    // Destroying the tab in selection mode must still report the end of the mode, or the home page
    // would stay in it. The report lands in modeChanges, which outlives the tab.
    f.tab.reset();
    QCOMPARE(f.modeChanges, (QList<bool>{true, false}));
}

QTEST_MAIN(TestRecentTab)
#include "tst_recent_tab.moc"
