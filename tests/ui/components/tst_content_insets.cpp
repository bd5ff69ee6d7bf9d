#include <QFont>
#include <QTest>
#include <limits>

#include "app/ui/components/content_insets.h"

using namespace vf;

// The centred content column and the bottom action bar's metrics.
class TestContentInsets : public QObject {
    Q_OBJECT
  private slots:
    void column_data();
    void column();
    void paddingKeepsTheMinimumSide();
    void actionBar_data();
    void actionBar();
    void actionBarButtonFitsItsFont();
};

void TestContentInsets::column_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("leftInset");
    QTest::addColumn<double>("rightInset");
    QTest::newRow("1000 wide, no padding") << 1000.0 << 0.0 << 0.0 << 500.0 << 250.0 << 250.0;
    QTest::newRow("300 wide, 20 + 20") << 300.0 << 20.0 << 20.0 << 260.0 << 20.0 << 20.0;
    QTest::newRow("unbounded") << std::numeric_limits<double>::infinity() << 12.0 << 0.0 << 500.0
                               << 12.0 << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0.0 << 500.0
                                  << 0.0 << 0.0;
    QTest::newRow("uneven padding") << 800.0 << 100.0 << 0.0 << 500.0 << 200.0 << 100.0;
    QTest::newRow("padding wider than the view") << 30.0 << 20.0 << 20.0 << 0.0 << 20.0 << 20.0;
}

void TestContentInsets::column() {
    QFETCH(double, width);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, content);
    QFETCH(double, leftInset);
    QFETCH(double, rightInset);
    const ContentInsets insets = ContentInsets::forWidth(width, left, right);
    QCOMPARE(insets.contentWidth, content);
    QCOMPARE(insets.left, leftInset);
    QCOMPARE(insets.right, rightInset);
}

void TestContentInsets::paddingKeepsTheMinimumSide() {
    const ContentInsets insets = ContentInsets::forWidth(300, 20, 20);
    QCOMPARE(insets.padding(16, 8, 4, 24), QMarginsF(40, 8, 40, 4));
    QCOMPARE(insets.padding(0), QMarginsF(20, 0, 20, 0));
}

void TestContentInsets::actionBar_data() {
    QTest::addColumn<double>("labelHeight");
    QTest::addColumn<double>("keyboard");
    QTest::addColumn<double>("viewPadding");
    QTest::addColumn<double>("buttonHeight");
    QTest::addColumn<double>("bottomPadding");
    QTest::newRow("small label: at least 48") << 10.0 << 0.0 << 0.0 << 48.0 << 16.0;
    QTest::newRow("label rounded up") << 26.2 << 0.0 << 0.0 << 59.0 << 16.0;
    QTest::newRow("keyboard open") << 28.0 << 300.0 << 34.0 << 60.0 << 8.0;
    QTest::newRow("gesture bar") << 28.0 << 0.0 << 34.0 << 60.0 << 34.0;
    QTest::newRow("keyboard not above the padding") << 28.0 << 20.0 << 34.0 << 60.0 << 34.0;
}

void TestContentInsets::actionBar() {
    QFETCH(double, labelHeight);
    QFETCH(double, keyboard);
    QFETCH(double, viewPadding);
    QFETCH(double, buttonHeight);
    QFETCH(double, bottomPadding);
    const ActionBarMetrics metrics = ActionBarMetrics::forLabel(labelHeight, keyboard, viewPadding);
    QCOMPARE(metrics.buttonHeight, buttonHeight);
    QCOMPARE(metrics.bottomPadding, bottomPadding);
}

void TestContentInsets::actionBarButtonFitsItsFont() {
    Metrics metrics;
    QFont large;
    large.setPixelSize(60);
    QFont title;
    title.setPixelSize(22);
    const ActionBarMetrics big = metrics.actionBarMetrics(large);
    QVERIFY(big.buttonHeight >= 60 + 32);
    QVERIFY(metrics.actionBarMetrics(title).buttonHeight >= 48);
    QCOMPARE(metrics.actionBarMetrics(title, 200, 0).bottomPadding, 8.0);
}

QTEST_MAIN(TestContentInsets)
#include "tst_content_insets.moc"
