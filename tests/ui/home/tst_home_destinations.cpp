#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QTest>

#include "app/ui/home/home_tab.h"
#include "app/ui/home/home_view_model.h"
#include "app/ui/shell/app_root.h"
#include "app/ui/welcome/welcome_view_model.h"
#include "tests/support/shell_fixture.h"

using namespace vf;
using vf::test::ShellFixture;

namespace {

// Every QML file the engine is asked for, from any thread.
class QmlFilesAsked : public QQmlAbstractUrlInterceptor {
  public:
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile) {
            const QMutexLocker lock(&mutex_);
            asked_ << url;
        }
        return url;
    }
    bool contains(const QUrl& url) const {
        const QMutexLocker lock(&mutex_);
        return asked_.contains(url);
    }

  private:
    mutable QMutex mutex_;
    QList<QUrl> asked_;
};

}  // namespace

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
    void recentTabStartsWithTheStoredZoomAndFollowsIt();
    void settingsButtonPushesTheSettingsPage();
    void floatingButtonOpensTheQuickOptions();

  private:
    // The fixture with view models of its own (the welcome completed).
    void makeFixture(QSize size);
    // The fixture made and its root view loaded and shown.
    bool load(QSize size);

    std::unique_ptr<ShellFixture> fixture_;
    HomeViewModel* model_ = nullptr;
};

void TestHomeDestinations::makeFixture(QSize size) {
    fixture_ = std::make_unique<ShellFixture>(ThemeInputs{}, size);
    HomeViewModel::Parts parts;
    parts.tabs = std::make_shared<HomeTabNotifier>();
    model_ = new HomeViewModel(std::move(parts), &fixture_->engine);
    // The welcome was completed: nothing lies over the home page.
    WelcomeViewModel::Parts welcome;
    welcome.completed = true;
    new WelcomeViewModel(std::move(welcome), &fixture_->engine);
}

bool TestHomeDestinations::load(QSize size) {
    makeFixture(size);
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
    const QUrl url(QStringLiteral("qrc:/qt/qml/Vistafold/ui/") + file);
    makeFixture({900, 640});
    QQmlEngine& engine = fixture_->engine;
    // Types that nothing holds are dropped before each look, so a new
    // component is ready at once only when something keeps them loaded.
    const auto loadedAndKept = [&] {
        engine.trimComponentCache();
        QQmlComponent component(&engine, url, QQmlComponent::Asynchronous);
        return component.isReady();
    };

    QmlFilesAsked asked;
    engine.addUrlInterceptor(&asked);
    const auto removeInterceptor = qScopeGuard([&] { engine.removeUrlInterceptor(&asked); });

    // The root view made, its home page not yet shown: the file was not
    // among the types its making needed.
    QQmlComponent rootComponent(&engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    std::unique_ptr<QObject> root(rootComponent.create());
    QVERIFY2(root, qPrintable(rootComponent.errorString()));
    QVERIFY(!fixture_->shell->homeShown());
    QVERIFY(!asked.contains(url));

    // A start without a shown window counts the home page as shown at once;
    // then the file loads, and stays loaded.
    QTRY_VERIFY(fixture_->shell->homeShown());
    QTRY_VERIFY(asked.contains(url));
    QTRY_VERIFY(loadedAndKept());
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

    model_->selectHomeTab(0);
    QTRY_VERIFY(!page->isVisible());
    QCOMPARE(loader->property("item").value<QQuickItem*>(), page);
    model_->selectHomeTab(tab);
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(loader->property("item").value<QQuickItem*>(), page);
}

void TestHomeDestinations::recentTabStartsWithTheStoredZoomAndFollowsIt() {
    QVERIFY(load({900, 640}));
    model_->setRecentZoomValue(1);
    model_->selectHomeTab(1);
    QObject* loader = fixture_->find(QStringLiteral("recentDestination"));
    QVERIFY(loader);
    QTRY_VERIFY(loader->property("item").value<QObject*>());
    QObject* tab = loader->property("item").value<QObject*>();
    QCOMPARE(tab->property("zoom").toInt(), 1);
    model_->setRecentZoomValue(0);
    QCOMPARE(tab->property("zoom").toInt(), 0);
}

void TestHomeDestinations::settingsButtonPushesTheSettingsPage() {
    // Compact: settings is a page of its own above the home page.
    QVERIFY(load({400, 500}));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("settingsButton")));
    fixture_->click(fixture_->shown(QStringLiteral("settingsButton")));
    auto* navigator = fixture_->root->property("navigator").value<QQuickItem*>();
    QVERIFY(navigator);
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    auto* route = navigator->property("currentItem").value<QQuickItem*>();
    QTRY_VERIFY(fixture_->shown(QStringLiteral("settingsList"), route));
    // Back, once the page has slid in.
    QTRY_VERIFY(!navigator->property("busy").toBool());
    fixture_->click(fixture_->shown(QStringLiteral("backButton"), route));
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
}

void TestHomeDestinations::floatingButtonOpensTheQuickOptions() {
    QVERIFY(load({900, 640}));
    QCOMPARE(model_->fabAction(), QStringLiteral("quickOptions"));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("floatingButton")));
    fixture_->click(fixture_->shown(QStringLiteral("floatingButton")));
    QTRY_VERIFY(fixture_->shown(QStringLiteral("quickAutoplay")));
}

QTEST_MAIN(TestHomeDestinations)
#include "tst_home_destinations.moc"
