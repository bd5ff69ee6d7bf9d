// The rows, tabs, menu entries and wide tool buttons draw their hover and press states as a
// plain layer, never with the style's ripple: the ripple's fade runs in an
// animator that writes to the scene graph behind its item, and a row that
// opens a dialog (or a tab that swaps the page under the pointer) left its
// disc drawn at the window's corner under the software renderer.
#include <QQuickItem>
#include <QTest>

#include "tests/support/shell_fixture.h"

using namespace vf;

namespace {

// A row, a tab, a menu entry, or a tool button wider than tall (the
// style's ripple of a round icon button stays inside its circle).
bool isRowLike(const QQuickItem* item) {
    return item->inherits("QQuickItemDelegate") || item->inherits("QQuickTabButton") ||
           item->inherits("QQuickMenuItem") ||
           (item->inherits("QQuickToolButton") && item->width() > 2 * item->height());
}

bool hasRipple(const QQuickItem* item) {
    for (const QQuickItem* child : item->childItems()) {
        if (QByteArray(child->metaObject()->className()).contains("Ripple") || hasRipple(child)) {
            return true;
        }
    }
    return false;
}

// The row-like controls below `item`, with the object names (or class
// names) of those that carry a ripple.
void collect(const QQuickItem* item, int& rows, QStringList& withRipple) {
    if (isRowLike(item)) {
        ++rows;
        if (hasRipple(item)) {
            withRipple << (item->objectName().isEmpty()
                               ? QString::fromLatin1(item->metaObject()->className())
                               : item->objectName());
        }
    }
    for (const QQuickItem* child : item->childItems()) {
        collect(child, rows, withRipple);
    }
}

}  // namespace

class TestStateLayers : public QObject {
    Q_OBJECT
  private slots:
    void rowsDrawNoRipple_data();
    void rowsDrawNoRipple();
};

void TestStateLayers::rowsDrawNoRipple_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("settings") << u"settings/SettingsPage.qml"_qs;
    QTest::newRow("network log") << u"settings/NetworkLogPage.qml"_qs;
    QTest::newRow("licences") << u"settings/LicensesPage.qml"_qs;
    QTest::newRow("welcome") << u"welcome/WelcomeScreen.qml"_qs;
}

void TestStateLayers::rowsDrawNoRipple() {
    QFETCH(QString, page);
    test::ShellFixture fixture({}, {820, 680});
    QVERIFY(fixture.load());
    QMetaObject::invokeMethod(fixture.root.get(), "pushPage",
                              Q_ARG(QVariant, QUrl(u"qrc:/qt/qml/Vistafold/ui/"_qs + page)),
                              Q_ARG(QVariant, QVariantMap()));
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    QTRY_VERIFY(navigator->property("depth").toInt() > 1 && !navigator->property("busy").toBool());
    auto* current = navigator->property("currentItem").value<QQuickItem*>();
    QVERIFY(current);
    int rows = 0;
    QStringList withRipple;
    collect(current, rows, withRipple);
    QVERIFY2(rows > 0, qPrintable(page));
    QVERIFY2(withRipple.isEmpty(), qPrintable(withRipple.join(u", "_qs)));
}

QTEST_MAIN(TestStateLayers)
#include "tst_state_layers.moc"
