// Right to left: a settings row's number subtitle lines up with its title
// at the layout's leading edge, whatever the text's own direction, and a
// switch's thumb sits at the trailing end when on, mirrored with the
// layout.
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <memory>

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
    ThemeInputs inputs;
    inputs.rightToLeft = rightToLeft;
    test::ShellFixture fixture(inputs, {820, 680});
    QVERIFY(fixture.load());
    QQmlComponent component(&fixture.engine);
    component.setData(kPiece, QUrl(u"qrc:/tests/right_to_left.qml"_qs));
    std::unique_ptr<QObject> created(
        component.createWithInitialProperties({{u"mirrored"_qs, mirrored}}));
    auto* piece = qobject_cast<QQuickItem*>(created.get());
    QVERIFY2(piece, qPrintable(component.errorString()));
    piece->setParentItem(fixture.window.contentItem());
    piece->setZ(10);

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

QTEST_MAIN(TestRightToLeft)
#include "tst_right_to_left.moc"
