// The album card's QML: the five mosaic layouts, and what a card shows in
// and out of selection mode, pinned, with missing photos and opening.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <memory>

#include "app/ui/shell/app_root.h"
#include "app/ui/theme/theme.h"
#include "tests/support/qml_warning_guard.h"

using namespace vf;

// Lets a data row carry the expected cells: addColumn and QFETCH pass values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// One QML engine for one test. What make() returns belongs to this engine, so a test declares its
// item after the Views, and the item is then destroyed first.
struct Views {
    // Declared before the engine, so it is there before any QML loads and is destroyed after the
    // engine.
    test::QmlWarningGuard qmlWarnings;

    Views() {
        engine.addImportPath(QString::fromLatin1(kQmlImportPath));
        auto* theme = new Theme(&engine);
        // The tests read visibility and geometry right after creation, without running the event
        // loop, so no animation time may lie between.
        theme->setAnimationMs(0);
    }

    // An item of the module made from the text, with the properties.
    std::unique_ptr<QQuickItem> make(const QByteArray& qml, const QVariantMap& properties = {}) {
        QQmlComponent component(&engine);
        // The imports are put in front here, so callers pass just the element. The URL gives the
        // text a base for relative names and a file name in error messages.
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vistafold\n") + qml,
                          QUrl(QStringLiteral("qrc:/test/View.qml")));
        // Initial properties are set before creation completes, which also satisfies properties
        // declared as required. The cast gives null both when creation fails and when the root is
        // not a visual item.
        auto* made = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
        if (!made) {
            qWarning("%s", qPrintable(component.errorString()));
        }
        // Null after a failure, so each test verifies the pointer before using it. The item
        // outlives the local component that made it.
        return std::unique_ptr<QQuickItem>(made);
    }

    QQmlEngine engine;
};

// Searches the whole tree below root, not root itself, by objectName. isVisible() takes the
// parents into account, so an item inside a hidden layer is left out even if its own flag is on.
QList<QQuickItem*> visibleNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* item : root->findChildren<QQuickItem*>(name)) {
        if (item->isVisible()) {
            found.append(item);
        }
    }
    return found;
}

// The five arguments are what the rows of cardLooks vary; the other seven properties stay fixed.
// The title holds markup, which cardLooks expects to read back with its tags intact.
QVariantMap cardProperties(bool selectionMode, bool selected, bool pinned, int unavailable,
                           bool opening) {
    return {{QStringLiteral("albumId"), QStringLiteral("a")},
            {QStringLiteral("title"), QStringLiteral("<b>Trip</b>")},
            {QStringLiteral("subtitle"), QStringLiteral("<i>Bob</i> • 9:05 AM")},
            {QStringLiteral("pinned"), pinned},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("opening"), opening},
            {QStringLiteral("itemCount"), 6},
            {QStringLiteral("useCount"), 2},
            {QStringLiteral("unavailableCount"), unavailable},
            {QStringLiteral("mosaicPending"), false},
            {QStringLiteral("mosaicKeys"), QStringList{QStringLiteral("k1")}},
            {QStringLiteral("selectionMode"), selectionMode}};
}

}  // namespace

class TestAlbumCardViews : public QObject {
    Q_OBJECT
  private slots:
    void mosaicLayouts_data();
    void mosaicLayouts();
    void cardLooks_data();
    void cardLooks();
};

// Cells are given for a mosaic of 200 by 240, the size set in mosaicLayouts: half the width is 100
// and half the height 120. A cell's place in the list is also the index of the key it must show.
void TestAlbumCardViews::mosaicLayouts_data() {
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<QRect>>("cells");
    QTest::newRow("none: the placeholder") << 0 << QList<QRect>{};
    QTest::newRow("one alone") << 1 << QList<QRect>{{0, 0, 200, 240}};
    QTest::newRow("two side by side") << 2 << QList<QRect>{{0, 0, 100, 240}, {100, 0, 100, 240}};
    QTest::newRow("three: one left, two stacked right")
        << 3 << QList<QRect>{{0, 0, 100, 240}, {100, 0, 100, 120}, {100, 120, 100, 120}};
    // Row by row from the top left, so the third key goes to the bottom left at (0, 120) and not
    // below the fourth.
    const QList<QRect> grid{
        {0, 0, 100, 120}, {100, 0, 100, 120}, {0, 120, 100, 120}, {100, 120, 100, 120}};
    QTest::newRow("four in two rows") << 4 << grid;
    // Six keys give the same four cells; key-5 and key-6 get no visible photo.
    QTest::newRow("six: the first four") << 6 << grid;
}

void TestAlbumCardViews::mosaicLayouts() {
    QFETCH(int, available);
    QFETCH(QList<QRect>, cells);
    Views views;
    QStringList keys;
    for (int i = 1; i <= available; ++i) {
        keys << QStringLiteral("key-%1").arg(i);
    }
    auto mosaic = views.make("AlbumMosaic { width: 200; height: 240; pending: false }",
                             {{QStringLiteral("keys"), keys}});
    QVERIFY(mosaic);
    const QList<QQuickItem*> photos = visibleNamed(mosaic.get(), QStringLiteral("mosaicPhoto"));
    // Must come before the loop: a failed QCOMPARE leaves the test, so cells[i] and keys[i] are
    // not read past their ends.
    QCOMPARE(photos.size(), cells.size());
    for (int i = 0; i < photos.size(); ++i) {
        // Truncating to int loses nothing here, since the expected halves, 100 and 120, are whole
        // numbers.
        const QRect cell(int(photos[i]->x()), int(photos[i]->y()), int(photos[i]->width()),
                         int(photos[i]->height()));
        QCOMPARE(cell, cells[i]);
        QCOMPARE(photos[i]->property("itemKey").toString(), keys[i]);
        // The requested thumbnail size stays the same whether the cell is 200 by 240 or 100 by
        // 120.
        QCOMPARE(photos[i]->property("thumbnailSize").toInt(), 256);
    }
    // The placeholder stands in only when there are no keys at all; one key is enough to hide it.
    QCOMPARE(visibleNamed(mosaic.get(), QStringLiteral("mosaicPlaceholder")).size(),
             available == 0 ? 1 : 0);
    QCOMPARE(visibleNamed(mosaic.get(), QStringLiteral("mosaicProgress")).size(), 0);
}

// Each name in "shown" must be visible exactly once and each in "hidden" not at all. A name in
// neither list is not checked: the opening row, for instance, says nothing about the menu button.
void TestAlbumCardViews::cardLooks_data() {
    QTest::addColumn<bool>("selectionMode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<int>("unavailable");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("selected in selection mode: the mark, no menu")
        << true << true << false << 0 << false << QStringList{QStringLiteral("selectionMark")}
        << QStringList{QStringLiteral("albumMenuButton"), QStringLiteral("pinButton"),
                       QStringLiteral("unavailableChip"), QStringLiteral("openingLayer")};
    QTest::newRow("pinned with missing photos: pin and chip, the menu")
        << false << false << true << 2 << false
        << QStringList{QStringLiteral("albumMenuButton"), QStringLiteral("pinButton"),
                       QStringLiteral("unavailableChip")}
        << QStringList{QStringLiteral("selectionMark"), QStringLiteral("openingLayer")};
    QTest::newRow("pinned in selection mode keeps its pin")
        << true << false << true << 0 << false
        << QStringList{QStringLiteral("selectionMark"), QStringLiteral("pinButton")}
        << QStringList{QStringLiteral("albumMenuButton")};
    QTest::newRow("opening: the layer")
        << false << false << false << 0 << true << QStringList{QStringLiteral("openingLayer")}
        << QStringList{QStringLiteral("unavailableChip")};
}

void TestAlbumCardViews::cardLooks() {
    QFETCH(bool, selectionMode);
    QFETCH(bool, selected);
    QFETCH(bool, pinned);
    QFETCH(int, unavailable);
    QFETCH(bool, opening);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    Views views;
    auto card = views.make("AlbumCard { width: 240; height: 290 }",
                           cardProperties(selectionMode, selected, pinned, unavailable, opening));
    QVERIFY(card);
    for (const QString& name : shown) {
        QVERIFY2(visibleNamed(card.get(), name).size() == 1, qPrintable(name));
    }
    for (const QString& name : hidden) {
        QVERIFY2(visibleNamed(card.get(), name).isEmpty(), qPrintable(name));
    }
    auto* title = card->findChild<QQuickItem*>(QStringLiteral("albumTitle"));
    QVERIFY(title);
    // The text must arrive unchanged and be marked as plain, or a title typed by a user could be
    // drawn as bold instead of showing its tags.
    QCOMPARE(title->property("text").toString(), QStringLiteral("<b>Trip</b>"));
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    if (unavailable > 0) {
        auto* count = card->findChild<QQuickItem*>(QStringLiteral("unavailableCount"));
        QCOMPARE(count->property("text").toString(), QString::number(unavailable));
    }
    // findChild ignores visibility, so the mark may be found while hidden; its icon counts only in
    // selection mode. The first row is selected and expects the check, the third is not and
    // expects the empty circle.
    auto* mark = card->findChild<QQuickItem*>(QStringLiteral("selectionMark"));
    if (mark && selectionMode) {
        QCOMPARE(
            mark->property("iconName").toString(),
            selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
    }
}

// Qt Quick items need an application object with GUI support, which the guiless main would not
// create.
QTEST_MAIN(TestAlbumCardViews)
#include "tst_album_card_views.moc"
