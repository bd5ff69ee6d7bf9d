// A snack bar along the window's bottom covers nothing that is pressed:
// the network log page's buttons, scrolled to the bottom of a long log or
// of the info tab, rise above the bar that their own Copy brought up, and
// go back once it has gone.
#include <QQuickItem>
#include <QTest>

#include "app/base/network_log.h"
#include "app/i18n/locale_settings.h"
#include "app/ui/settings/network_log_view_model.h"
#include "app/ui/shell/snack_bar_model.h"
#include "tests/support/paired_store.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using vf::test::sceneRect;

class TestSnackBarClearance : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { replaceLocaleSettings(nullptr); }
    void logButtonsRiseAboveTheBar_data();
    void logButtonsRiseAboveTheBar();
};

void TestSnackBarClearance::logButtonsRiseAboveTheBar_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("other");
    QTest::newRow("log, default window")
        << QSize(820, 680) << 0 << u"logView"_qs << u"copyLogButton"_qs << u"clearLogButton"_qs;
    QTest::newRow("log, smallest window")
        << QSize(400, 500) << 0 << u"logView"_qs << u"copyLogButton"_qs << u"clearLogButton"_qs;
    QTest::newRow("info, smallest window")
        << QSize(400, 500) << 1 << u"infoView"_qs << u"copyInfoButton"_qs << u"resetButton"_qs;
}

void TestSnackBarClearance::logButtonsRiseAboveTheBar() {
    QFETCH(QSize, size);
    QFETCH(int, tab);
    QFETCH(QString, view);
    QFETCH(QString, copy);
    QFETCH(QString, other);
    test::ShellFixture fixture({}, size);
    test::PairedStore data;
    auto log = std::make_shared<NetworkLogNotifier>();
    for (int i = 0; i < 40; ++i) {
        log->appendNetworkLog(u"Probe 10.0.0.%1:41287: no answer"_qs.arg(i));
    }
    QStringList copied;
    NetworkLogViewModel::Parts parts;
    parts.settings = data.settings;
    parts.log = log;
    parts.screens = std::shared_ptr<AppScreens>(fixture.screens.get(), [](AppScreens*) {});
    parts.localIps = [] { return QStringList{u"10.0.0.2"_qs}; };
    parts.programPath = [] { return u"/opt/vistafold/lumenhost"_qs; };
    parts.arguments = [] { return QStringList(); };
    parts.osText = [] { return u"Linux\nDebian GNU/Linux 12 (bookworm)\nen_US"_qs; };
    parts.systemInfo = []() -> QCoro::Task<QString> {
        co_return u"{kernelType: linux, productType: debian, productVersion: 12}"_qs;
    };
    parts.displays = []() -> QCoro::Task<std::optional<QList<DisplayDescription>>> {
        co_return QList<DisplayDescription>{
            {0, u"HDMI-1"_qs, {1920, 1080}, {0, 0}, {1920, 1050}, 1}};
    };
    parts.copyToClipboard = [&copied](QString text) { copied << text; };
    parts.clearSettingsStore = []() -> QCoro::Task<> { co_return; };
    new NetworkLogViewModel(std::move(parts), &fixture.engine);
    QVERIFY(fixture.load());
    QMetaObject::invokeMethod(
        fixture.root.get(), "pushPage",
        Q_ARG(QVariant, QUrl(u"qrc:/qt/qml/Vistafold/ui/settings/NetworkLogPage.qml"_qs)),
        Q_ARG(QVariant, QVariantMap()));
    QQuickItem* tabs = nullptr;
    QTRY_VERIFY((tabs = fixture.shown(u"logTabs"_qs)));
    tabs->setProperty("currentIndex", tab);
    QQuickItem* flickable = nullptr;
    QQuickItem* navigator = fixture.item(u"navigator"_qs);
    QVERIFY(navigator);
    QTRY_VERIFY((flickable = fixture.shown(view)) && !navigator->property("busy").toBool());
    // At the end of the tab, the buttons just above the window's bottom.
    const double contentHeight = flickable->property("contentHeight").toDouble();
    QVERIFY2(contentHeight > flickable->height(), "the tab is long enough to scroll");
    flickable->setProperty("contentY", contentHeight - flickable->height());
    QQuickItem* copyButton = fixture.shown(copy);
    QQuickItem* otherButton = fixture.shown(other);
    QVERIFY(copyButton && otherButton);
    QTest::mouseClick(&fixture.window, Qt::LeftButton, {},
                      sceneRect(copyButton).center().toPoint());
    QTRY_COMPARE(copied.size(), 1);
    SnackBarModel* bar = fixture.shell->snackBar();
    QTRY_VERIFY(bar->shown());
    QQuickItem* barItem = fixture.shown(u"snackBar"_qs);
    QVERIFY(barItem);
    QTRY_COMPARE(bar->coverHeight(), barItem->height());
    const double barTop = sceneRect(barItem).top();
    QVERIFY(barTop < size.height());
    for (QQuickItem* button : {copyButton, otherButton}) {
        QTRY_VERIFY2(sceneRect(button).bottom() <= barTop + 0.5,
                     qPrintable(u"%1 ends at %2, the bar starts at %3"_qs.arg(button->objectName())
                                    .arg(sceneRect(button).bottom())
                                    .arg(barTop)));
    }
    // Gone with the bar: the tab ends where it did.
    bar->dismiss();
    QTRY_COMPARE(bar->coverHeight(), 0.0);
    QTRY_COMPARE(flickable->property("contentY").toDouble(), contentHeight - flickable->height());
}

QTEST_MAIN(TestSnackBarClearance)
#include "tst_snack_bar_clearance.moc"
