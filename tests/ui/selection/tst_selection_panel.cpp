/*
 * Checks how the selection panel lays out, pages, reorders, clears and fills the working selection
 * of a gallery library. Photos are numbered by path, so an order can be compared as a plain list
 * of ints. Panel tests build a rig in which the library holds the selection: an edit made through
 * the panel goes to the library, whose change signal brings the new state back to the panel. The
 * table tests for the strip and for hidden photos call the layout functions directly, without a
 * panel. File picker, dialog and preview are replaced by callbacks that count or record their
 * calls.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "app/library/gallery_library_notifier.h"
#include "app/ui/selection/selection_layout.h"
#include "app/ui/selection/selection_panel_model.h"
#include "tests/library/library_fakes.h"

using namespace vf;
namespace sl = vf::selection_layout;
using vf::test::fileItem;

namespace {

// Photo i gets the path /p/i, so its number equals its starting index; the reorder tests rely on
// that to name a photo by where it was.
QList<GalleryItem> numbered(int n) {
    QList<GalleryItem> items;
    for (int i = 0; i < n; ++i) {
        items << fileItem(QStringLiteral("/p/%1").arg(i));
    }
    return items;
}

// Reads the number back from the path.
QList<int> orderOf(const QList<GalleryItem>& items) {
    QList<int> order;
    for (const GalleryItem& item : items) {
        // Skips the three characters of "/p/", so /p/12 gives 12. The path is dereferenced
        // unchecked: pass only items that have one. Text that is no number would read as 0.
        order << item.path->mid(3).toInt();
    }
    return order;
}

// A panel over a loaded library on fakes, fed as start-up feeds it.
struct PanelRig {
    // The selection is set before the panel exists, so the panel has to take its first state from
    // the library it is given; the connection made at the end carries only later changes. The
    // callbacks capture this, so a rig must stay at its address as long as its panel lives.
    explicit PanelRig(int photos, bool desktop = true) {
        library.open();
        // The empty deleter leaves ownership with the fixture; a normal shared_ptr would delete
        // the same object a second time.
        notifier = std::shared_ptr<GalleryLibraryNotifier>(library.library.get(),
                                                           [](GalleryLibraryNotifier*) {});
        notifier->setWorkingSelection(numbered(photos));
        SelectionPanelModel::Parts parts;
        parts.library = notifier;
        parts.desktop = desktop;
        parts.pickFiles = [this]() -> QCoro::Task<QList<GalleryItem>> {
            ++pickerOpened;
            // There is no co_await before this, so the fake picker answers at once with whatever
            // picked holds at the time of the call.
            co_return picked;
        };
        parts.openAddPhotosDialog = [this] { ++dialogOpened; };
        parts.openPreview = [this](QList<GalleryItem> items, int index) {
            previewItems = items;
            previewIndex = index;
        };
        panel = std::make_unique<SelectionPanelModel>(std::move(parts));
        // The panel is the context object, so the connection ends with it and the lambda cannot
        // run on a destroyed panel.
        QObject::connect(notifier.get(), &GalleryLibraryNotifier::changed, panel.get(),
                         [this] { panel->setLibraryState(notifier->state()); });
    }
    QList<int> order() const { return orderOf(notifier->state().workingItems); }

    // Declared first and therefore destroyed last: the notifier pointer does not own its object,
    // and the panel holds a copy of that pointer, so both must go before the fixture.
    test::LibraryFixture library;
    std::shared_ptr<GalleryLibraryNotifier> notifier;
    std::unique_ptr<SelectionPanelModel> panel;
    QList<GalleryItem> picked;
    int pickerOpened = 0;
    int dialogOpened = 0;
    QList<GalleryItem> previewItems;
    // Stays at -1 until a preview opens, so a call with index 0 can be told from no call.
    int previewIndex = -1;
};

}  // namespace

class TestSelectionPanel : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs a slot with the _data slot of the same name and runs it once for each row, so
    // the two must be renamed together.
    void strip_data();
    void strip();
    void keysCoverWhatTheViewsName();
    void listPages();
    void layoutFollowsTheSelection_data();
    void layoutFollowsTheSelection();
    void hiddenCount_data();
    void hiddenCount();
    void gridDrop_data();
    void gridDrop();
    void listDrop_data();
    void listDrop();
    void prefetchRanges();
    void clearCollapsesWithoutAQuestion();
    void addOnDesktopOpensTheFilePickerAtOnce();
    void addDoesNothingWhileImporting();
    void addElsewhereOpensTheDialog();
    void rowsAndPreview();
};

void TestSelectionPanel::strip_data() {
    // A streamed value must have exactly the type of its column, which Qt Test checks at run time;
    // hence 192.0 and not 192 for a qreal.
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("overflow");
    // 5 slots: (W + 8) / 40 = 5 for W in [192, 232).
    QTest::newRow("5 slots, 12 photos: 4 and +8") << 192.0 << 12 << 5 << 4 << 8 << true;
    QTest::newRow("5 slots, 5 photos: all") << 231.0 << 5 << 5 << 5 << 0 << false;
    // An overflowing strip gives one slot to the count, so 6 photos in 5 slots show 4 and hide 2,
    // not 5 and 1.
    QTest::newRow("5 slots, 6 photos: 4 and +2") << 200.0 << 6 << 5 << 4 << 2 << true;
    QTest::newRow("5 slots, 1 photo") << 200.0 << 1 << 5 << 1 << 0 << false;
    QTest::newRow("1 slot, 3 photos: only the icon") << 32.0 << 3 << 1 << 0 << 3 << true;
    // 31 + 8 = 39 falls short of one slot of 40. With no room even for the count, nothing is
    // reported as hidden although there are 3 photos.
    QTest::newRow("no slot") << 31.0 << 3 << 0 << 0 << 0 << false;
}

void TestSelectionPanel::strip() {
    QFETCH(qreal, width);
    QFETCH(int, count);
    QFETCH(int, slotCount);
    QFETCH(int, shown);
    QFETCH(int, hidden);
    QFETCH(bool, overflow);
    const sl::Strip s = sl::strip(width, count);
    QCOMPARE(s.slotCount, slotCount);
    QCOMPARE(s.shown, shown);
    QCOMPARE(s.hidden, hidden);
    QCOMPARE(s.overflow, overflow);
}

// A list page is 5 rows and each showMore adds one, cut off at the number of photos: 5, 10, then
// 12 rather than 15.
void TestSelectionPanel::listPages() {
    PanelRig rig(12);
    rig.panel->setContentWidth(468);
    rig.panel->toggleExpanded();
    QCOMPARE(rig.panel->listShown(), 5);
    QCOMPARE(rig.panel->hiddenCount(), 7);
    rig.panel->showMore();
    QCOMPARE(rig.panel->listShown(), 10);
    QCOMPARE(rig.panel->hiddenCount(), 2);
    rig.panel->showMore();
    QCOMPARE(rig.panel->listShown(), 12);
    QCOMPARE(rig.panel->hiddenCount(), 0);
    // Collapsing hides nothing; expanding again starts at one page.
    rig.panel->toggleExpanded();
    QCOMPARE(rig.panel->hiddenCount(), 0);
    rig.panel->toggleExpanded();
    QCOMPARE(rig.panel->rowFactor(), 1);
    QCOMPARE(rig.panel->hiddenCount(), 7);
}

void TestSelectionPanel::layoutFollowsTheSelection_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("before");  // photos
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("stripShown");  // after the change, strip 192 wide: 5 slots
    QTest::addColumn<int>("stripHidden");
    QTest::addColumn<int>("shown");  // of the list or the grid, content 512 wide: 4 columns
    QTest::addColumn<int>("hidden");
    QTest::newRow("list: 3 photos become 12") << false << 3 << 12 << 4 << 8 << 5 << 7;
    QTest::newRow("list: 6 photos become 5") << false << 6 << 5 << 5 << 0 << 5 << 0;
    // The grid shows two rows to a page: 4 columns make 8 cells, leaving 4 of 12 photos hidden.
    // The strip counts for itself: 4 shown and 8 hidden.
    QTest::newRow("grid: 3 photos become 12") << true << 3 << 12 << 4 << 8 << 8 << 4;
    QTest::newRow("grid: 9 photos become 8") << true << 9 << 8 << 4 << 4 << 8 << 0;
    QTest::newRow("grid: 1 photo, then none") << true << 1 << 0 << 0 << 0 << 0 << 0;
}

// The views lay out what these properties say: each change of the
// selection is told through layoutChanged, the widths staying as they are.
void TestSelectionPanel::layoutFollowsTheSelection() {
    QFETCH(bool, grid);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, stripShown);
    QFETCH(int, stripHidden);
    QFETCH(int, shown);
    QFETCH(int, hidden);
    PanelRig rig(before);
    rig.panel->setStripWidth(192);
    rig.panel->setContentWidth(512);
    rig.panel->toggleExpanded();
    if (grid) {
        rig.panel->toggleLayout();
    }
    QCOMPARE(rig.panel->gridColumns(), 4);
    // The spy is created after the widths, the expanding and the layout are set, so that signals
    // from the set-up are not counted.
    QSignalSpy told(rig.panel.get(), &SelectionPanelModel::layoutChanged);
    rig.notifier->setWorkingSelection(numbered(after));
    QCOMPARE(told.count(), 1);
    QCOMPARE(rig.panel->stripShown(), stripShown);
    QCOMPARE(rig.panel->stripHidden(), stripHidden);
    QCOMPARE(rig.panel->stripOverflow(), stripHidden > 0);
    QCOMPARE(grid ? rig.panel->gridShown() : rig.panel->listShown(), shown);
    QCOMPARE(rig.panel->hiddenCount(), hidden);
    // A width that changes nothing tells nothing.
    rig.panel->setStripWidth(193);
    // 193 + 8 = 201 still gives 5 slots, just as 200 did for a width of 192.
    QCOMPARE(told.count(), 1);
}

void TestSelectionPanel::hiddenCount_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rowFactor");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("hidden");
    QTest::newRow("grid 560 wide, 20 photos: 4 columns, 8 shown")
        << true << 560.0 << 20 << 1 << 4 << 12;
    QTest::newRow("grid 560, two pages") << true << 560.0 << 20 << 2 << 4 << 4;
    // The grid keeps at least one column however narrow it is: two rows of one cell show 2 of 5
    // photos and hide 3.
    QTest::newRow("grid narrower than a cell: one column") << true << 100.0 << 5 << 1 << 1 << 3;
    QTest::newRow("grid 500: 484 inside, 3 columns") << true << 500.0 << 20 << 1 << 3 << 14;
    QTest::newRow("grid 512: 496 inside, 4 columns") << true << 512.0 << 20 << 1 << 4 << 12;
    // The 0 columns are a filler, as the column check runs for grid rows only.
    QTest::newRow("list of 3") << false << 560.0 << 3 << 1 << 0 << 0;
}

void TestSelectionPanel::hiddenCount() {
    QFETCH(bool, grid);
    QFETCH(qreal, width);
    QFETCH(int, count);
    QFETCH(int, rowFactor);
    QFETCH(int, columns);
    QFETCH(int, hidden);
    if (grid) {
        // gridColumns expects the width inside the padding, while hiddenCount takes the full width
        // and the padding is taken off here by hand: 512 becomes 496.
        QCOMPARE(sl::gridColumns(width - 2 * sl::kGridPadding), columns);
    }
    QCOMPARE(sl::hiddenCount(true, grid, width, count, rowFactor), hidden);
    // A collapsed panel reports nothing hidden, whatever the layout, width or page.
    QCOMPARE(sl::hiddenCount(false, grid, width, count, rowFactor), 0);
}

void TestSelectionPanel::gridDrop_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("0 onto 3") << 0 << 3 << QList<int>{1, 2, 3, 0, 4, 5};
    QTest::newRow("3 onto 0") << 3 << 0 << QList<int>{3, 0, 1, 2, 4, 5};
    QTest::newRow("4 onto 5, the last") << 4 << 5 << QList<int>{0, 1, 2, 3, 5, 4};
    QTest::newRow("onto itself: nothing") << 2 << 2 << QList<int>{0, 1, 2, 3, 4, 5};
}

void TestSelectionPanel::gridDrop() {
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QList<int>, order);
    PanelRig rig(6);
    // A drop takes the photo out and puts it back at the index of the target cell: 0 onto 3 moves
    // 1, 2 and 3 one place forward, and 0 ends at index 3.
    rig.panel->gridDrop(from, onto);
    QCOMPARE(rig.order(), order);
    if (from != onto) {
        QCOMPARE(rig.order().indexOf(from), onto);  // the photo lands on the cell
    }
}

void TestSelectionPanel::listDrop_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<qreal>("offset");  // in rows of 72
    QTest::addColumn<QList<int>>("order");
    // The row of 0 let go over row 2 is reported as new index 3: it lands at 2.
    QTest::newRow("0 down over 2: lands at 2") << 0 << 2.0 << QList<int>{1, 2, 0, 3, 4};
    // Upwards no correction is needed: row 3 moved by -2 rows lands at index 1, and the rows it
    // passed move down by one.
    QTest::newRow("3 up over 1") << 3 << -2.0 << QList<int>{0, 3, 1, 2, 4};
    QTest::newRow("less than half a row: stays") << 1 << 0.4 << QList<int>{0, 1, 2, 3, 4};
    // The target is clamped to the list: row 1 moved by 9 rows ends at index 4, the last of five.
    QTest::newRow("beyond the end: the last") << 1 << 9.0 << QList<int>{0, 2, 3, 4, 1};
}

void TestSelectionPanel::listDrop() {
    QFETCH(int, from);
    QFETCH(qreal, offset);
    QFETCH(QList<int>, order);
    // A reported index still counts the dragged row at its old place, so moving down it is one too
    // high: from 0 to 3 means 2 once the row is taken out.
    QCOMPARE(sl::listFinalIndex(0, 3), 2);
    PanelRig rig(5);
    // Must exist before the drop, since it checks the model's signals and indexes while the move
    // takes place.
    QAbstractItemModelTester tester(rig.panel->items());
    rig.panel->toggleExpanded();
    rig.panel->listDrop(from, offset * 72, 72);
    QCOMPARE(rig.order(), order);
    // The library and the row model must agree after the move, so the order is checked in both.
    QCOMPARE(orderOf(rig.panel->items()->items()), order);
}

// The views read keys and names by index for the photos they show and
// prefetch; a large selection makes none beyond those.
void TestSelectionPanel::keysCoverWhatTheViewsName() {
    PanelRig rig(2000);
    QSignalSpy keysChanged(rig.panel.get(), &SelectionPanelModel::keysChanged);
    // True when keys and names are equally long and match the start of the current selection, item
    // by item. The sizes are compared first because the loop indexes both lists by the length of
    // keys.
    const auto firstOfTheSelection = [&rig] {
        const QStringList keys = rig.panel->keys();
        const QStringList names = rig.panel->names();
        const QList<GalleryItem>& items = rig.notifier->state().workingItems;
        if (names.size() != keys.size()) {
            return false;
        }
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i) != galleryItemKey(items.at(i)) ||
                names.at(i) != items.at(i).displayName) {
                return false;
            }
        }
        return true;
    };
    rig.panel->setStripWidth(200);
    const qsizetype few = rig.panel->keys().size();
    QVERIFY(firstOfTheSelection());
    QVERIFY(few >= rig.panel->stripShown());
    QVERIFY(few >= rig.panel->gridShown());
    QVERIFY(few >= rig.panel->listShown());
    QVERIFY(few < 100);

    // 4000 + 8 = 4008 gives 100 slots, 99 of them for photos, which is more than the keys made so
    // far; the lists have to grow with the strip.
    rig.panel->setStripWidth(4000);
    QVERIFY(rig.panel->stripShown() > few);
    QVERIFY(rig.panel->keys().size() >= rig.panel->stripShown());
    QVERIFY(!keysChanged.isEmpty());
    QVERIFY(firstOfTheSelection());

    keysChanged.clear();
    // Both places lie within the keyed start of the selection, so the keys change in order but not
    // in number, and this must be told exactly once.
    rig.notifier->moveWorkingItem(0, 2);
    QCOMPARE(keysChanged.size(), 1);
    QVERIFY(firstOfTheSelection());
}

void TestSelectionPanel::prefetchRanges() {
    PanelRig rig(12);
    rig.panel->setContentWidth(512);  // 4 columns
    rig.panel->toggleExpanded();
    // The range to prefetch is the page after the shown one: list rows 5 to 9, and for the grid
    // the 4 photos left after the first 8. Both are available whichever layout is active.
    QCOMPARE(rig.panel->listPrefetchKeys(), rig.panel->keys().mid(5, 5));
    QCOMPARE(rig.panel->gridPrefetchKeys(), rig.panel->keys().mid(8, 4));
    rig.panel->showMore();
    QCOMPARE(rig.panel->listPrefetchKeys(), rig.panel->keys().mid(10, 2));
    // Two grid pages would hold 16, so all 12 photos are shown and nothing is left to prefetch.
    QCOMPARE(rig.panel->gridPrefetchKeys(), QStringList());
    // The arguments are count, shown and columns; the result is a start and an end that is not
    // included. Two more rows of 4 reach from 8 to 16, or only to 10 when there are 10 photos.
    QCOMPARE(sl::gridPrefetchRange(20, 8, 4), std::make_pair(8, 16));
    QCOMPARE(sl::gridPrefetchRange(10, 8, 4), std::make_pair(8, 10));
}

void TestSelectionPanel::clearCollapsesWithoutAQuestion() {
    PanelRig rig(3);
    rig.panel->toggleExpanded();
    rig.panel->clear();
    QVERIFY(rig.notifier->state().workingItems.isEmpty());
    QCOMPARE(rig.panel->count(), 0);
    QVERIFY(!rig.panel->expanded());
}

void TestSelectionPanel::addOnDesktopOpensTheFilePickerAtOnce() {
    PanelRig rig(0);
    rig.panel->toggleExpanded();
    // Has to be filled before the task starts, because the fake picker returns what it finds here.
    rig.picked = {fileItem(QStringLiteral("/p/7")), fileItem(QStringLiteral("/p/8"))};
    test::runTask(rig.panel->addTask());
    QCOMPARE(rig.pickerOpened, 1);
    QCOMPARE(rig.dialogOpened, 0);
    // The parentheses keep the comma in the braces from splitting the macro's argument.
    QCOMPARE(rig.order(), (QList<int>{7, 8}));
    QVERIFY(!rig.panel->expanded());  // empty and expanded: collapsed first
}

void TestSelectionPanel::addDoesNothingWhileImporting() {
    PanelRig rig(1);
    rig.notifier->beginImportProgress();
    QVERIFY(rig.panel->importing());
    test::runTask(rig.panel->addTask());
    QCOMPARE(rig.pickerOpened, 0);
    rig.notifier->endImportProgress();
    QVERIFY(!rig.panel->importing());
}

void TestSelectionPanel::addElsewhereOpensTheDialog() {
    PanelRig rig(1, false);
    test::runTask(rig.panel->addTask());
    QCOMPARE(rig.dialogOpened, 1);
    QCOMPARE(rig.pickerOpened, 0);
}

void TestSelectionPanel::rowsAndPreview() {
    PanelRig rig(3);
    GalleryItem album = test::assetItem(QStringLiteral("x"), QStringLiteral("Trip"));
    album.displayName = QStringLiteral("<b>p</b>.jpg");
    // Appending makes the album item the fourth row, so index 3 below is the one with the markup
    // in its name; the model must return that name unchanged.
    rig.notifier->setWorkingSelection(rig.notifier->state().workingItems + QList{album});
    SelectionItemsModel* rows = rig.panel->items();
    QAbstractItemModelTester tester(rows);
    QCOMPARE(rows->rowCount(), 4);
    const QModelIndex last = rows->index(3);
    QCOMPARE(rows->data(last, SelectionItemsModel::DisplayNameRole).toString(),
             QStringLiteral("<b>p</b>.jpg"));
    QCOMPARE(rows->data(last, SelectionItemsModel::AlbumNameRole).toString(),
             QStringLiteral("Trip"));
    QCOMPARE(rows->data(last, SelectionItemsModel::KeyRole).toString(), galleryItemKey(album));
    rig.panel->removeAt(1);
    QCOMPARE(rig.panel->count(), 3);
    rig.panel->openPreview(2);
    QCOMPARE(rig.previewIndex, 2);
    // The preview receives the whole remaining selection together with the index, not just the one
    // photo.
    QCOMPARE(rig.previewItems, rig.notifier->state().workingItems);
}

// The class with Q_OBJECT is defined in this source file, so the moc output must be included after
// it; without that the meta-object code would be missing at link time.
QTEST_MAIN(TestSelectionPanel)
#include "tst_selection_panel.moc"
