#include <QFontInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/theme/icons.h"

using namespace vf;

// The icon font of the screens.
class TestIcons : public QObject {
    Q_OBJECT
  private slots:
    void loadsWithoutTellingTheWindows();
};

// A window told that the fonts changed lays out all its text again at its
// next frame: loading the icon font, which no text laid out before asks
// for, tells none.
void TestIcons::loadsWithoutTellingTheWindows() {
    const QString family = QStringLiteral("Material Icons");
    QSignalSpy changed(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    Icons icons;
    QCOMPARE(icons.family(), family);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!qGuiApp->signalsBlocked());
    QFont font(icons.family());
    font.setPixelSize(24);
    QCOMPARE(QFontInfo(font).family(), family);
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
