// The desktop set-up after a failed hand-off, on fakes: tray, brightness,
// geometry and the first showing of the window; and the frame following
// the desktop's colour scheme only with theme mode `system`.

#include <QDBusVariant>
#include <QQuickWindow>
#include <QtTest>

#include "app/base/host_environment.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/desktop_start.h"
#include "app/desktop/platform_color_scheme.h"
#include "app/settings/persistence_service.h"
#include "tests/desktop/desktop_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

struct Rig {
    test::FakeWindowManager* window = nullptr;
    test::FakeTray* tray = nullptr;
    test::FakeColorScheme* scheme = nullptr;
    std::unique_ptr<DesktopIntegration> desktop;
    std::unique_ptr<PersistenceService> persistence;

    explicit Rig(const QString& themeMode = QStringLiteral("system")) {
        DesktopPlatform platform;
        auto fakeWindow = std::make_unique<test::FakeWindowManager>();
        window = fakeWindow.get();
        auto displays = std::make_unique<test::FakeDisplays>();
        displays->displays = {test::fullHdWithPanel()};
        auto fakeTray = std::make_unique<test::FakeTray>();
        tray = fakeTray.get();
        auto fakeScheme = std::make_unique<test::FakeColorScheme>();
        scheme = fakeScheme.get();
        platform.window = std::move(fakeWindow);
        platform.displays = std::move(displays);
        platform.tray = std::move(fakeTray);
        platform.colorScheme = std::move(fakeScheme);
        platform.clock = std::make_shared<test::FakeClock>();
        desktop = std::make_unique<DesktopIntegration>(std::move(platform));
        auto store = std::make_unique<test::MemoryStore>();
        store->put(QStringLiteral("theme_mode"), themeMode);
        persistence = std::make_unique<PersistenceService>(std::move(store), test::noLocale());
    }
};

}  // namespace

class TestDesktopStart : public QObject {
    Q_OBJECT
  private slots:
    void setUp_data();
    void setUp();
    void trayWaitsForTheFirstFrame_data();
    void trayWaitsForTheFirstFrame();
    void afterFirstFrameRunsOnce();
    void frameFollowsTheDesktopOnlyInSystemMode_data();
    void frameFollowsTheDesktopOnlyInSystemMode();
    void colorSchemeValues_data();
    void colorSchemeValues();
};

void TestDesktopStart::setUp_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("trayHost");
    QTest::addColumn<bool>("trayFails");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("minimized");

    QTest::newRow("normal start") << QStringList{} << true << false << true << false;
    QTest::newRow("/startup: only the tray")
        << QStringList{QStringLiteral("/startup")} << true << false << false << false;
    QTest::newRow("-startup without a tray host: minimised")
        << QStringList{QStringLiteral("-v"), QStringLiteral("-startup")} << false << false << false
        << true;
    QTest::newRow("not a whole argument")
        << QStringList{QStringLiteral("/startupx")} << true << false << true << false;
    QTest::newRow("tray set-up failing: still shown")
        << QStringList{} << true << true << true << false;
}

void TestDesktopStart::setUp() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, trayHost);
    QFETCH(bool, trayFails);
    QFETCH(bool, shown);
    QFETCH(bool, minimized);

    Rig rig(QStringLiteral("dark"));
    rig.tray->host = trayHost;
    rig.tray->failInstall = trayFails;
    test::LogCapture log;
    test::runTask(setUpDesktop(*rig.desktop, arguments, *rig.persistence));

    QCOMPARE(rig.tray->installed(), !trayFails);
    QCOMPARE(log.contains(QStringLiteral("Failed to init tray")), trayFails);
    QCOMPARE(rig.window->darkFrame, std::optional<bool>(true));
    QCOMPARE(rig.window->minimum, QSize(400, 500));
    QCOMPARE(rig.window->windowSize, QSize(820, 680));
    QCOMPARE(rig.window->calls.contains(QStringLiteral("show")), shown);
    QCOMPARE(rig.window->minimized, minimized);
    // The frame's brightness is set before the geometry, the geometry
    // before the window shows.
    const QStringList& calls = rig.window->calls;
    QVERIFY(calls.indexOf(QStringLiteral("setDarkFrame")) <
            calls.indexOf(QStringLiteral("setSize")));
    if (shown) {
        QVERIFY(calls.indexOf(QStringLiteral("setSize")) < calls.indexOf(QStringLiteral("show")));
    }
}

// The tray's icon and host are no part of the first frame: a shown window
// gets its tray once it has drawn; a hidden start, which draws nothing,
// at once.
void TestDesktopStart::trayWaitsForTheFirstFrame_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waits");
    QTest::newRow("shown: after the first frame") << QStringList{} << true;
    QTest::newRow("hidden: at once") << QStringList{QStringLiteral("/startup")} << false;
}

void TestDesktopStart::trayWaitsForTheFirstFrame() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, waits);
    QQuickWindow window;
    hostEnvironment().window = &window;
    Rig rig;
    test::runTask(setUpDesktop(*rig.desktop, arguments, *rig.persistence));
    QCoreApplication::processEvents();
    QCOMPARE(rig.tray->installed(), !waits);
    emit window.frameSwapped();
    QTRY_VERIFY(rig.tray->installed());
    hostEnvironment().window = nullptr;
}

// The work runs once: a later frame does not run it again, and neither
// does the bound for a window that never draws.
void TestDesktopStart::afterFirstFrameRunsOnce() {
    QQuickWindow window;
    QObject context;
    int runs = 0;
    afterFirstFrame(&window, true, &context, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);
    emit window.frameSwapped();
    QTRY_COMPARE(runs, 1);
    emit window.frameSwapped();
    QTest::qWait(3500);
    QCOMPARE(runs, 1);

    // Never drawn: it runs all the same, after the bound.
    int unseen = 0;
    afterFirstFrame(&window, true, &context, [&unseen] { ++unseen; });
    QTRY_COMPARE_WITH_TIMEOUT(unseen, 1, 6000);
    // Without a window, at once.
    int bare = 0;
    afterFirstFrame(nullptr, true, &context, [&bare] { ++bare; });
    QCOMPARE(bare, 1);
}

void TestDesktopStart::frameFollowsTheDesktopOnlyInSystemMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<std::optional<bool>>("afterSwitch");  // none: untouched
    QTest::newRow("system follows") << QStringLiteral("system") << std::optional<bool>(true);
    QTest::newRow("dark stays") << QStringLiteral("dark") << std::optional<bool>();
    QTest::newRow("light stays") << QStringLiteral("light") << std::optional<bool>();
}

void TestDesktopStart::frameFollowsTheDesktopOnlyInSystemMode() {
    QFETCH(QString, mode);
    QFETCH(std::optional<bool>, afterSwitch);
    Rig rig(mode);
    const ThemeMode theme = themeModeFromName(mode).value();
    rig.desktop->setThemeModeSource([theme] { return theme; });
    rig.scheme->switchTo(true);
    QCOMPARE(rig.window->darkFrame, afterSwitch);
    // Applied from the theme, system reads the desktop.
    rig.desktop->applyThemeBrightness(theme);
    QCOMPARE(rig.window->darkFrame, std::optional<bool>(theme != ThemeMode::light));

    // A failing window manager is only logged.
    rig.window->failing = {QStringLiteral("setDarkFrame")};
    test::LogCapture log;
    rig.desktop->applyThemeBrightness(ThemeMode::dark);
    QVERIFY(log.contains(QStringLiteral("Failed to update window brightness")));
}

void TestDesktopStart::colorSchemeValues_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("1 is dark") << QVariant(uint(1)) << true;
    QTest::newRow("0: no preference") << QVariant(uint(0)) << false;
    QTest::newRow("2: light") << QVariant(uint(2)) << false;
    QTest::newRow("wrapped once") << wrapped(QVariant(uint(1))) << true;
    QTest::newRow("wrapped twice, as Read answers") << wrapped(wrapped(QVariant(uint(1)))) << true;
    QTest::newRow("a text is not a scheme") << QVariant(QStringLiteral("1")) << false;
    QTest::newRow("nothing") << QVariant() << false;
}

void TestDesktopStart::colorSchemeValues() {
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QCOMPARE(colorSchemeValueIsDark(value), dark);
}

// A QQuickWindow stands for the main window: a GUI application.
QTEST_MAIN(TestDesktopStart)
#include "tst_desktop_start.moc"
