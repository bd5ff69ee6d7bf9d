#include <QCoroTask>
#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QTest>
#include <optional>

#include "app/i18n/locale_settings.h"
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
    // First: a later case's welcome reads every catalog.
    void welcomeReadsTheOtherCatalogsOnceTheHomePageIsShown();
    void typesLoadOnceTheHomePageIsShown_data();
    void typesLoadOnceTheHomePageIsShown();
    void destinationIsMadeOnItsFirstVisitAndKept_data();
    void destinationIsMadeOnItsFirstVisitAndKept();
    void compactBarsAreMadeWhenTheLayoutFirstIsCompact_data();
    void compactBarsAreMadeWhenTheLayoutFirstIsCompact();
    void recentTabStartsWithTheStoredZoomAndFollowsIt();
    void settingsButtonPushesTheSettingsPage();
    void floatingButtonOpensTheQuickOptions();
    void languageMenuIsMadeOnTheFirstClickAndKept();

  private:
    // The fixture with view models of its own, the welcome completed or
    // still over the home page.
    void makeFixture(QSize size, bool welcomeCompleted = true);
    // The fixture made and its root view loaded and shown.
    bool load(QSize size, bool welcomeCompleted = true);

    std::unique_ptr<ShellFixture> fixture_;
    HomeViewModel* model_ = nullptr;
    WelcomeViewModel* welcome_ = nullptr;
    std::optional<int> chosenLocale_;
};

void TestHomeDestinations::makeFixture(QSize size, bool welcomeCompleted) {
    fixture_ = std::make_unique<ShellFixture>(ThemeInputs{}, size);
    HomeViewModel::Parts parts;
    parts.tabs = std::make_shared<HomeTabNotifier>();
    model_ = new HomeViewModel(std::move(parts), &fixture_->engine);
    WelcomeViewModel::Parts welcome;
    welcome.completed = welcomeCompleted;
    welcome.localeSetting = [this] { return chosenLocale_; };
    welcome.currentLocale = [this] { return chosenLocale_.value_or(0); };
    welcome.changeLocale = [this](int locale) -> QCoro::Task<> {
        chosenLocale_ = locale;
        co_return;
    };
    welcome_ = new WelcomeViewModel(std::move(welcome), &fixture_->engine);
}

bool TestHomeDestinations::load(QSize size, bool welcomeCompleted) {
    makeFixture(size, welcomeCompleted);
    return fixture_->load();
}

void TestHomeDestinations::cleanup() {
    fixture_.reset();
    model_ = nullptr;
    welcome_ = nullptr;
    chosenLocale_.reset();
}

// The language menu's names come from every language's catalog; the
// welcome's first frame shows only the language in effect, so the others
// are read once the home page is on screen.
void TestHomeDestinations::welcomeReadsTheOtherCatalogsOnceTheHomePageIsShown() {
    QCOMPARE(localeSettings().catalogLocales(), QList<AppLocale>{AppLocale::en});
    makeFixture({900, 640}, false);
    QQmlComponent rootComponent(&fixture_->engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    std::unique_ptr<QObject> root(rootComponent.create());
    QVERIFY2(root, qPrintable(rootComponent.errorString()));
    QVERIFY(root->findChild<QObject*>(QStringLiteral("languageDropdown")));
    QVERIFY(!fixture_->shell->homeShown());
    QCOMPARE(localeSettings().catalogLocales(), QList<AppLocale>{AppLocale::en});

    QTRY_VERIFY(fixture_->shell->homeShown());
    QTRY_COMPARE(localeSettings().catalogLocales(), allAppLocales());
}

void TestHomeDestinations::typesLoadOnceTheHomePageIsShown_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("welcomeCompleted");
    QTest::newRow("recent") << QStringLiteral("recent/RecentTab.qml") << true;
    QTest::newRow("devices") << QStringLiteral("devices/DevicesPage.qml") << true;
    QTest::newRow("settings") << QStringLiteral("settings/SettingsPage.qml") << true;
    QTest::newRow("about") << QStringLiteral("settings/AboutPage.qml") << true;
    QTest::newRow("settings as a page") << QStringLiteral("home/RoutePage.qml") << true;
    QTest::newRow("quick options") << QStringLiteral("settings/QuickOptionsSheet.qml") << true;
    QTest::newRow("selection preview") << QStringLiteral("selection/SelectionPreview.qml") << true;
    QTest::newRow("selection list") << QStringLiteral("selection/SelectionList.qml") << true;
    QTest::newRow("selection grid") << QStringLiteral("selection/SelectionGrid.qml") << true;
    QTest::newRow("hidden devices") << QStringLiteral("showtab/HiddenTargetsSection.qml") << true;
    // The root view below has no window and so no width: the app bar is
    // not made, as in a wide start.
    QTest::newRow("compact app bar") << QStringLiteral("home/HomeAppBar.qml") << true;
    QTest::newRow("the welcome's language menu")
        << QStringLiteral("welcome/LanguageMenu.qml") << false;
}

void TestHomeDestinations::typesLoadOnceTheHomePageIsShown() {
    QFETCH(QString, file);
    QFETCH(bool, welcomeCompleted);
    const QUrl url(QStringLiteral("qrc:/qt/qml/Vistafold/ui/") + file);
    makeFixture({900, 640}, welcomeCompleted);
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

void TestHomeDestinations::compactBarsAreMadeWhenTheLayoutFirstIsCompact_data() {
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("other");
    QTest::newRow("wide, then compact") << QSize(900, 640) << QSize(400, 500);
    QTest::newRow("compact, then wide") << QSize(400, 500) << QSize(900, 640);
}

// The compact layout's app bar and bottom bar are made when the layout is
// first compact, then kept while the window is wide.
void TestHomeDestinations::compactBarsAreMadeWhenTheLayoutFirstIsCompact() {
    QFETCH(QSize, start);
    QFETCH(QSize, other);
    QVERIFY(load(start));
    const auto itemOf = [this](const char* name) {
        QObject* loader = fixture_->find(QString::fromLatin1(name));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    };
    // The destinations lie between the compact bars (56 above, 80 below),
    // or fill the height in the wide layout.
    const auto insetsFit = [this](bool compact) {
        QQuickItem* destinations = fixture_->item(QStringLiteral("destinations"));
        const QRectF box = destinations ? vf::test::sceneRect(destinations) : QRectF();
        const qreal height = fixture_->window.height();
        return compact ? box.top() == 56 && box.bottom() == height - 80
                       : box.top() == 0 && box.bottom() == height;
    };
    const bool compact = start.width() < 700;
    QCOMPARE(itemOf("appBar") != nullptr, compact);
    QCOMPARE(itemOf("navigationBar") != nullptr, compact);
    QTRY_VERIFY(insetsFit(compact));

    fixture_->window.resize(other);
    QTRY_COMPARE(model_->compact(), !compact);
    QTRY_VERIFY(itemOf("appBar") && itemOf("navigationBar"));
    QQuickItem* appBar = itemOf("appBar");
    QQuickItem* navigationBar = itemOf("navigationBar");
    QTRY_COMPARE(appBar->isVisible(), !compact);
    QTRY_VERIFY(insetsFit(!compact));

    fixture_->window.resize(start);
    QTRY_COMPARE(model_->compact(), compact);
    QTRY_COMPARE(appBar->isVisible(), compact);
    QCOMPARE(itemOf("appBar"), appBar);
    QCOMPARE(itemOf("navigationBar"), navigationBar);
    QTRY_VERIFY(insetsFit(compact));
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

// The welcome's language menu is made when its button is first clicked,
// lists the 22 languages and is kept for the next opening.
void TestHomeDestinations::languageMenuIsMadeOnTheFirstClickAndKept() {
    QVERIFY(load({900, 640}, false));
    QVERIFY(!fixture_->find(QStringLiteral("languageMenu")));
    QQuickItem* button = nullptr;
    QTRY_VERIFY((button = fixture_->shown(QStringLiteral("languageDropdown"))));
    fixture_->click(button);
    QObject* menu = nullptr;
    QTRY_VERIFY((menu = fixture_->find(QStringLiteral("languageMenu"))));
    QTRY_VERIFY(menu->property("opened").toBool());
    QTRY_COMPARE(menu->property("count").toInt(), 22);

    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    fixture_->click(button);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(fixture_->find(QStringLiteral("languageMenu")), menu);
}

QTEST_MAIN(TestHomeDestinations)
#include "tst_home_destinations.moc"
