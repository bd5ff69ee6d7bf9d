// The controls draw their hover, focus and press states as a plain layer,
// never with the style's ripple: the ripple animates nodes of the scene
// graph behind its item, and the software renderer drew its disc at the
// window's corner (a row that opens a dialog, a tab that swaps the page
// under the pointer, a tool button hovered or focused by Tab).
#include <QQuickItem>
#include <QTest>
#include <functional>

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
    void noControlDrawsTheRipple_data();
    void noControlDrawsTheRipple();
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

void TestStateLayers::noControlDrawsTheRipple_data() {
    QTest::addColumn<QString>("page");  // "" for the home page
    QTest::addColumn<QSize>("size");
    QTest::newRow("home page, wide") << QString() << QSize(820, 680);
    QTest::newRow("home page, compact") << QString() << QSize(400, 500);
    QTest::newRow("settings") << u"settings/SettingsPage.qml"_qs << QSize(820, 680);
    QTest::newRow("about") << u"settings/AboutPage.qml"_qs << QSize(820, 680);
    QTest::newRow("network log") << u"settings/NetworkLogPage.qml"_qs << QSize(820, 680);
    QTest::newRow("welcome") << u"welcome/WelcomeScreen.qml"_qs << QSize(820, 680);
}

// Any control of the page, its tool buttons, check boxes and tabs too.
void TestStateLayers::noControlDrawsTheRipple() {
    QFETCH(QString, page);
    QFETCH(QSize, size);
    test::ShellFixture fixture({}, size);
    QVERIFY(fixture.load());
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    if (!page.isEmpty()) {
        QMetaObject::invokeMethod(fixture.root.get(), "pushPage",
                                  Q_ARG(QVariant, QUrl(u"qrc:/qt/qml/Vistafold/ui/"_qs + page)),
                                  Q_ARG(QVariant, QVariantMap()));
        QTRY_VERIFY(navigator->property("depth").toInt() > 1);
    }
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QTest::qWait(50);
    QStringList withRipple;
    std::function<void(const QQuickItem*)> visit = [&](const QQuickItem* item) {
        if (QByteArray(item->metaObject()->className()).contains("Ripple")) {
            const QQuickItem* owner = item->parentItem();
            while (owner && !owner->inherits("QQuickControl")) {
                owner = owner->parentItem();
            }
            withRipple << (owner ? (owner->objectName().isEmpty()
                                        ? QString::fromLatin1(owner->metaObject()->className())
                                        : owner->objectName())
                                 : u"?"_qs);
        }
        for (const QQuickItem* child : item->childItems()) {
            visit(child);
        }
    };
    visit(fixture.window.contentItem());
    QVERIFY2(withRipple.isEmpty(), qPrintable(withRipple.join(u", "_qs)));
}

QTEST_MAIN(TestStateLayers)
#include "tst_state_layers.moc"
