#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/theme/icons.h"

using namespace vf;

// The icon font of the screens comes from the system's fonts.
class TestIcons : public QObject {
    Q_OBJECT
  private slots:
    void systemCopyIsTakenWithoutChangingTheFonts();
};

// Adding a font tells every window that the fonts changed, and a window then
// lays out all its text again before its next frame: the installed font is
// taken as it is.
void TestIcons::systemCopyIsTakenWithoutChangingTheFonts() {
    const QString family = QStringLiteral("Material Icons");
    QVERIFY2(QFontDatabase::families().contains(family),
             "the system's fonts hold no Material Icons (fonts-material-design-icons-iconfont)");
    QSignalSpy changed(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    Icons icons;
    QCOMPARE(icons.family(), family);
    QCOMPARE(changed.count(), 0);
    QFont font(icons.family());
    font.setPixelSize(24);
    QCOMPARE(QFontInfo(font).family(), family);
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
