// The welcome screen in the window heights of a desktop's default and
// slightly taller windows: before any scrolling, the slide pager and its
// page dots end above the action bar, so no line of a slide and no dot
// sits under the button.
#include <QQuickItem>
#include <QTest>

#include "tests/support/shell_fixture.h"

using namespace vf;
using vf::test::sceneRect;

class TestWelcomeLayout : public QObject {
    Q_OBJECT
  private slots:
    void slidesAndDotsAboveTheActionBar_data();
    void slidesAndDotsAboveTheActionBar();
};

void TestWelcomeLayout::slidesAndDotsAboveTheActionBar_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("default window") << QSize(820, 680);
    QTest::newRow("720 high") << QSize(820, 720);
    QTest::newRow("760 high") << QSize(820, 760);
    QTest::newRow("wide, 700 high") << QSize(1200, 700);
}

void TestWelcomeLayout::slidesAndDotsAboveTheActionBar() {
    QFETCH(QSize, size);
    test::ShellFixture fixture({}, size);
    QVERIFY(fixture.load());
    const QVariantMap properties{{u"withGate"_qs, false}};
    QMetaObject::invokeMethod(
        fixture.root.get(), "pushPage",
        Q_ARG(QVariant, QUrl(u"qrc:/qt/qml/Vistafold/ui/welcome/WelcomeScreen.qml"_qs)),
        Q_ARG(QVariant, properties));
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    QTRY_VERIFY(navigator->property("depth").toInt() > 1 && !navigator->property("busy").toBool());
    auto* page = navigator->property("currentItem").value<QQuickItem*>();
    QVERIFY(page);
    QQuickItem* bar = fixture.shown(u"welcomeAction"_qs, page);
    QQuickItem* pager = fixture.shown(u"welcomePager"_qs, page);
    QQuickItem* dots = fixture.shown(u"welcomeDots"_qs, page);
    QQuickItem* scroll = fixture.shown(u"welcomeScroll"_qs, page);
    QVERIFY(bar && pager && dots && scroll);
    QCOMPARE(scroll->property("contentY").toDouble(), 0.0);
    const double barTop = sceneRect(bar).top();
    QVERIFY2(
        sceneRect(pager).bottom() <= barTop + 0.5,
        qPrintable(u"the slides end at %1, the bar starts at %2"_qs.arg(sceneRect(pager).bottom())
                       .arg(barTop)));
    QVERIFY2(sceneRect(dots).bottom() <= barTop + 0.5,
             qPrintable(u"the dots end at %1, the bar starts at %2"_qs.arg(sceneRect(dots).bottom())
                            .arg(barTop)));
}

QTEST_MAIN(TestWelcomeLayout)
#include "tst_welcome_layout.moc"
