#include <QQmlComponent>
#include <QTest>

#include "app/ui/home/home_tab.h"
#include "app/ui/home/home_view_model.h"
#include "app/ui/welcome/welcome_view_model.h"
#include "tests/support/shell_fixture.h"

using namespace vf;
using vf::test::ShellFixture;

// The home page's parts that a start does not show, in the real root view:
// the other destinations, the settings page of its own and the quick
// options are made when first opened, from types that load only once the
// home page is on screen.
class TestHomeDestinations : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void typesLoadOnceTheHomePageIsShown_data();
    void typesLoadOnceTheHomePageIsShown();
    void destinationIsMadeOnItsFirstVisitAndKept_data();
    void destinationIsMadeOnItsFirstVisitAndKept();
    void settingsButtonPushesTheSettingsPage();
    void floatingButtonOpensTheQuickOptions();

  private:
    // The fixture with a home view model of its own, loaded.
    bool load(QSize size);
    void click(QQuickItem* item) {
        QVERIFY(item);
        QTest::mouseClick(
            &fixture_->window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    std::unique_ptr<ShellFixture> fixture_;
    HomeViewModel* model_ = nullptr;
};

bool TestHomeDestinations::load(QSize size) {
    fixture_ = std::make_unique<ShellFixture>(ThemeInputs{}, size);
    HomeViewModel::Parts parts;
    parts.tabs = std::make_shared<HomeTabNotifier>();
    model_ = new HomeViewModel(std::move(parts), &fixture_->engine);
    // The welcome was completed: nothing lies over the home page.
    WelcomeViewModel::Parts welcome;
    welcome.completed = true;
    new WelcomeViewModel(std::move(welcome), &fixture_->engine);
    return fixture_->load();
}

void TestHomeDestinations::cleanup() {
    fixture_.reset();
    model_ = nullptr;
}

void TestHomeDestinations::typesLoadOnceTheHomePageIsShown_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("recent") << QStringLiteral("recent/RecentTab.qml");
    QTest::newRow("devices") << QStringLiteral("devices/DevicesPage.qml");
    QTest::newRow("settings") << QStringLiteral("settings/SettingsPage.qml");
    QTest::newRow("about") << QStringLiteral("settings/AboutPage.qml");
    QTest::newRow("settings as a page") << QStringLiteral("home/RoutePage.qml");
    QTest::newRow("quick options") << QStringLiteral("settings/QuickOptionsSheet.qml");
    QTest::newRow("selection preview") << QStringLiteral("selection/SelectionPreview.qml");
}

void TestHomeDestinations::typesLoadOnceTheHomePageIsShown() {
    QFETCH(QString, file);
    QVERIFY(load({900, 640}));
    QTRY_VERIFY(fixture_->shell->homeShown());
    const QUrl url(QStringLiteral("qrc:/qt/qml/Vistafold/ui/") + file);
    // Types that nothing holds are dropped before each look, so a new
    // component is ready at once only when the page keeps them loaded.
    QTRY_VERIFY([&] {
        fixture_->engine.trimComponentCache();
        QQmlComponent component(&fixture_->engine, url, QQmlComponent::Asynchronous);
        return component.isReady();
    }());
}

void TestHomeDestinations::destinationIsMadeOnItsFirstVisitAndKept_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("loaderName");
    QTest::newRow("recent") << 1 << QStringLiteral("recentDestination");
    QTest::newRow("devices") << 2 << QStringLiteral("devicesDestination");
    QTest::newRow("settings") << 3 << QStringLiteral("settingsDestination");
    QTest::newRow("about") << 4 << QStringLiteral("aboutDestination");
}

void TestHomeDestinations::destinationIsMadeOnItsFirstVisitAndKept() {
    QFETCH(int, tab);
    QFETCH(QString, loaderName);
    QVERIFY(load({900, 640}));
    QObject* loader = fixture_->find(loaderName);
    QVERIFY(loader);
    QCOMPARE(loader->property("item").value<QObject*>(), nullptr);

    model_->selectHomeTab(tab);
    QTRY_VERIFY(loader->property("item").value<QObject*>());
    auto* page = loader->property("item").value<QQuickItem*>();
    QTRY_VERIFY(page->isVisible());
    // It fills the space beside the side panel.
    QCOMPARE(page->width(), qobject_cast<QQuickItem*>(loader)->width());
    QVERIFY(page->width() > 0 && page->height() > 0);
    if (tab == 1) {
        // The recent tab follows the stored zoom.
        QCOMPARE(page->property("zoom").toInt(), model_->recentZoom());
        model_->setRecentZoomValue(1);
        QCOMPARE(page->property("zoom").toInt(), 1);
    }

    model_->selectHomeTab(0);
    QTRY_VERIFY(!page->isVisible());
    QCOMPARE(loader->property("item").value<QQuickItem*>(), page);
    model_->selectHomeTab(tab);
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(loader->property("item").value<QQuickItem*>(), page);
}

void TestHomeDestinations::settingsButtonPushesTheSettingsPage() {
    // Compact: settings is a page of its own above the home page.
    QVERIFY(load({400, 500}));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("settingsButton")));
    click(fixture_->shown(QStringLiteral("settingsButton")));
    auto* navigator = fixture_->root->property("navigator").value<QQuickItem*>();
    QVERIFY(navigator);
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    auto* route = navigator->property("currentItem").value<QQuickItem*>();
    QTRY_VERIFY(fixture_->shown(QStringLiteral("settingsList"), route));
    // Back, once the page has slid in.
    QTRY_VERIFY(!navigator->property("busy").toBool());
    click(fixture_->shown(QStringLiteral("backButton"), route));
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
}

void TestHomeDestinations::floatingButtonOpensTheQuickOptions() {
    QVERIFY(load({900, 640}));
    QCOMPARE(model_->fabAction(), QStringLiteral("quickOptions"));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("floatingButton")));
    click(fixture_->shown(QStringLiteral("floatingButton")));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("quickAutoplay")));
    // A tap outside closes the sheet.
    QTest::mouseClick(&fixture_->window, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY(!fixture_->shown(QStringLiteral("quickAutoplay")));
}

QTEST_MAIN(TestHomeDestinations)
#include "tst_home_destinations.moc"
