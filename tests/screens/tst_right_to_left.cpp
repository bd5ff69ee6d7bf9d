// Right to left: a settings row's number subtitle lines up with its title
// at the layout's leading edge, whatever the text's own direction, a
// switch's thumb sits at the trailing end when on, mirrored with the
// layout, the show controls' thumbnail strip runs from the leading edge,
// the preview's arrows stand at their own edges pointing outwards, and
// the pairing page's back button stands at the leading edge.
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/ui/devices/pair_request_page_model.h"
#include "tests/screens/selection_pieces.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"

using namespace vf;

namespace {

// A settings row with an Arabic title over a number and a switch on and
// one off, in a page mirrored or not.
constexpr char kPiece[] = R"(
import QtQuick
import QtQuick.Layouts
import Vistafold
Item {
    property bool mirrored
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true
    width: 400
    height: 300
    ColumnLayout {
        anchors.fill: parent
        SettingsNavigationRow {
            objectName: "row"
            title: "\u0627\u0644\u062d\u062f \u0627\u0644\u0623\u0642\u0635\u0649"
            subtitle: "20"
        }
        SettingsSwitch { objectName: "switchOn"; checked: true }
        SettingsSwitch { objectName: "switchOff"; checked: false }
    }
}
)";

ThemeInputs themeInputs(bool rightToLeft) {
    ThemeInputs inputs;
    inputs.rightToLeft = rightToLeft;
    return inputs;
}

// A piece of QML over the root view of a theme reading right to left or not.
struct PieceOverRoot {
    explicit PieceOverRoot(bool rightToLeft) : fixture(themeInputs(rightToLeft), {820, 680}) {}

    // The piece, its page mirrored or not; null (with the reason as a test
    // warning) when it cannot be built.
    QQuickItem* place(const char* qml, bool mirrored) {
        if (!fixture.load()) {
            return nullptr;
        }
        QQmlComponent component(&fixture.engine);
        component.setData(qml, QUrl(u"qrc:/tests/right_to_left.qml"_qs));
        created.reset(component.createWithInitialProperties({{u"mirrored"_qs, mirrored}}));
        auto* piece = qobject_cast<QQuickItem*>(created.get());
        if (!piece) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        piece->setParentItem(fixture.window.contentItem());
        piece->setZ(10);
        return piece;
    }

    test::ShellFixture fixture;
    std::unique_ptr<QObject> created;  // destroyed before the fixture's engine
};

// A thumbnail strip 600 wide in a page mirrored or not.
constexpr char kStrip[] = R"(
import QtQuick
import Vistafold
Item {
    property bool mirrored
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true
    width: 600
    height: 300
    ThumbnailStrip {
        objectName: "strip"
        width: 600
        height: 116
        thumbnail: Rectangle {
            property int position
            color: "grey"
        }
    }
}
)";

// The strip's thumbnail of that position; null when none.
QQuickItem* thumbnailAt(QQuickItem* flickable, int position) {
    const auto* content = flickable->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* item : content ? content->childItems() : QList<QQuickItem*>{}) {
        if (item->property("current").isValid() && item->property("position").toInt() == position) {
            return item;
        }
    }
    return nullptr;
}

// How far the thumbnail is from the strip's leading edge: the left one, or
// the right one when mirrored.
double leadingGap(QQuickItem* strip, QQuickItem* thumbnail, bool mirrored) {
    const QRectF box = test::sceneRect(strip);
    const QRectF picture = test::sceneRect(thumbnail);
    return mirrored ? box.right() - picture.right() : picture.left() - box.left();
}

QQuickItem* labelOf(QQuickItem* row, const QString& text) {
    for (QQuickItem* item : row->findChildren<QQuickItem*>()) {
        if (item->property("text").toString() == text && item->inherits("QQuickText")) {
            return item;
        }
    }
    return nullptr;
}

// Whether the switch's thumb is in the right half of its track.
bool thumbAtRight(test::ShellFixture& fixture, QQuickItem* control) {
    QQuickItem* thumb = fixture.shown(u"switchThumb"_qs, control);
    return thumb && thumb->parentItem() &&
           thumb->x() + thumb->width() / 2 > thumb->parentItem()->width() / 2;
}

}  // namespace

class TestRightToLeft : public QObject {
    Q_OBJECT
  private slots:
    void subtitleAndSwitchFollowTheLayout_data();
    void subtitleAndSwitchFollowTheLayout();
    void thumbnailStripRunsFromTheLeadingEdge_data();
    void thumbnailStripRunsFromTheLeadingEdge();
    void previewArrowsPointOutwards_data();
    void previewArrowsPointOutwards();
    void pairingBackButtonAtTheLeadingEdge_data();
    void pairingBackButtonAtTheLeadingEdge();
};

void TestRightToLeft::subtitleAndSwitchFollowTheLayout_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("onAtRight");
    QTest::newRow("left to right") << false << false << int(Qt::AlignLeft) << true;
    QTest::newRow("right to left, mirrored page") << true << true << int(Qt::AlignRight) << false;
    // A popup of its own is not mirrored by the page: its text still
    // starts at the right.
    QTest::newRow("right to left, popup not mirrored")
        << true << false << int(Qt::AlignRight) << true;
}

void TestRightToLeft::subtitleAndSwitchFollowTheLayout() {
    QFETCH(bool, rightToLeft);
    QFETCH(bool, mirrored);
    QFETCH(int, alignment);
    QFETCH(bool, onAtRight);
    PieceOverRoot rig(rightToLeft);
    QQuickItem* piece = rig.place(kPiece, mirrored);
    QVERIFY(piece);
    test::ShellFixture& fixture = rig.fixture;

    QQuickItem* row = fixture.shown(u"row"_qs, piece);
    QVERIFY(row);
    QQuickItem* title =
        labelOf(row, u"\u0627\u0644\u062d\u062f \u0627\u0644\u0623\u0642\u0635\u0649"_qs);
    QQuickItem* subtitle = labelOf(row, u"20"_qs);
    QVERIFY(title && subtitle);
    QTRY_VERIFY(subtitle->width() > 0);
    // The number lines up with the title, at the leading edge.
    QCOMPARE(subtitle->property("effectiveHorizontalAlignment").toInt(), alignment);
    QCOMPARE(title->property("effectiveHorizontalAlignment").toInt(), alignment);

    QQuickItem* on = fixture.shown(u"switchOn"_qs, piece);
    QQuickItem* off = fixture.shown(u"switchOff"_qs, piece);
    QVERIFY(on && off);
    QTRY_COMPARE(thumbAtRight(fixture, on), onAtRight);
    QTRY_COMPARE(thumbAtRight(fixture, off), !onAtRight);
}

void TestRightToLeft::thumbnailStripRunsFromTheLeadingEdge_data() {
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("gap");  // of the first photo from the leading edge
    // 600 less the insets hold 4 of 128: 3 are centred, 100 in from each inset.
    QTest::newRow("left to right, 3 centred") << false << 3 << 108.0;
    QTest::newRow("right to left, 3 centred") << true << 3 << 108.0;
    QTest::newRow("left to right, 50") << false << 50 << 8.0;
    QTest::newRow("right to left, 50") << true << 50 << 8.0;
}

// The first photo at the leading edge, still there when more photos come;
// the next to last one scrolled into view with the last beyond it; a tap
// gives the tapped photo's position.
void TestRightToLeft::thumbnailStripRunsFromTheLeadingEdge() {
    QFETCH(bool, mirrored);
    QFETCH(int, count);
    QFETCH(double, gap);
    PieceOverRoot rig(mirrored);
    QQuickItem* piece = rig.place(kStrip, mirrored);
    QVERIFY(piece);
    test::ShellFixture& fixture = rig.fixture;
    QQuickItem* strip = fixture.shown(u"strip"_qs, piece);
    QQuickItem* flickable = fixture.shown(u"stripFlickable"_qs, piece);
    QVERIFY(strip && flickable);
    QSignalSpy tapped(strip, SIGNAL(tapped(int)));

    strip->setProperty("itemCount", count);
    QTRY_VERIFY(thumbnailAt(flickable, 0));
    QTRY_COMPARE(leadingGap(strip, thumbnailAt(flickable, 0), mirrored), gap);
    // Ten more overflow the strip; the first photo stays where it starts.
    count += 10;
    strip->setProperty("itemCount", count);
    QTRY_VERIFY(thumbnailAt(flickable, count - 1));
    QTRY_COMPARE(leadingGap(strip, thumbnailAt(flickable, 0), mirrored), 8.0);

    strip->setProperty("position", count - 2);
    QQuickItem* current = thumbnailAt(flickable, count - 2);
    QQuickItem* last = thumbnailAt(flickable, count - 1);
    const QRectF box = test::sceneRect(strip);
    QTRY_VERIFY(box.contains(test::sceneRect(current)) && box.contains(test::sceneRect(last)));
    QTRY_COMPARE(leadingGap(strip, last, !mirrored), 8.0);
    QVERIFY(leadingGap(strip, last, mirrored) > leadingGap(strip, current, mirrored));

    QTest::mouseClick(&fixture.window, Qt::LeftButton, {},
                      test::sceneRect(current).center().toPoint());
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(tapped.at(0).at(0).toInt(), count - 2);
}

void TestRightToLeft::previewArrowsPointOutwards_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

// "Previous" at the edge the photos come from (the left, or the right when
// reading right to left), its chevron pointing away from the middle;
// "Next" at the other edge.
void TestRightToLeft::previewArrowsPointOutwards() {
    QFETCH(bool, rightToLeft);
    // Made before the fixture so that it goes after it: the root view's
    // items read the pieces' thumbnail cache while they are deleted.
    std::unique_ptr<test::SelectionPieces> pieces;
    test::ShellFixture fixture(themeInputs(rightToLeft), {820, 680});
    pieces = std::make_unique<test::SelectionPieces>(fixture, u"preview-menu"_qs);
    QVERIFY(fixture.load());
    QVERIFY(pieces->open(u"preview-menu"_qs, fixture));
    QQuickItem* previous = nullptr;
    QQuickItem* next = nullptr;
    QTRY_VERIFY((previous = fixture.shown(u"previousButton"_qs)) &&
                (next = fixture.shown(u"nextButton"_qs)));
    const double middle = fixture.window.width() / 2.0;
    const QRectF before = test::sceneRect(previous);
    const QRectF after = test::sceneRect(next);
    QCOMPARE(before.center().x() > middle, rightToLeft);
    QCOMPARE(after.center().x() > middle, !rightToLeft);
    const auto pointsRight = [](QQuickItem* button) {
        return button->property("iconName").toString() == u"chevron_right"_qs;
    };
    // Each points away from the middle: the one on the right to the right.
    QCOMPARE(pointsRight(previous), before.center().x() > middle);
    QCOMPARE(pointsRight(next), after.center().x() > middle);
    QVERIFY(fixture.qmlWarnings.warnings().isEmpty());
}

void TestRightToLeft::pairingBackButtonAtTheLeadingEdge_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QSize>("size");
    QTest::newRow("left to right") << false << QSize(820, 680);
    QTest::newRow("right to left") << true << QSize(820, 680);
    QTest::newRow("right to left, smallest window") << true << QSize(400, 500);
}

void TestRightToLeft::pairingBackButtonAtTheLeadingEdge() {
    QFETCH(bool, rightToLeft);
    QFETCH(QSize, size);
    test::ShellFixture fixture(themeInputs(rightToLeft), size);
    QVERIFY(fixture.load());
    fixture.screens->setPairRequestPageFactory([&fixture](const FavoriteDevice& pending) {
        PairRequestPageModel::Parts parts;
        parts.answer = [](bool) { return true; };
        return new PairRequestPageModel(std::move(parts), pending, fixture.shell);
    });
    fixture.screens->openPairRequestPage(test::PairedStore::device(u"Eve"_qs));
    QQuickItem* back = nullptr;
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QTRY_VERIFY((back = fixture.shown(u"backButton"_qs)) && navigator &&
                !navigator->property("busy").toBool());
    const QRectF box = test::sceneRect(back);
    if (rightToLeft) {
        QVERIFY2(box.right() >= size.width() - 8 && box.left() > size.width() / 2,
                 qPrintable(u"back button at %1 .. %2"_qs.arg(box.left()).arg(box.right())));
    } else {
        QVERIFY2(box.left() <= 8, qPrintable(u"back button at %1"_qs.arg(box.left())));
    }
}

QTEST_MAIN(TestRightToLeft)
#include "tst_right_to_left.moc"
