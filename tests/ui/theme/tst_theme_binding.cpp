#include <QSignalSpy>
#include <QTest>

#include "app/i18n/device_locales.h"
#include "app/i18n/locale_settings.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/theme/theme_binding.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

// The theme as start-up feeds it: from the settings (only the theme mode
// and the accent), the platform colours, the language's direction and the
// desktop's preference.
class TestThemeBinding : public QObject {
    Q_OBJECT
  private slots:
    void followsTheSettingsTheLanguageAndTheDesktop();
};

void TestThemeBinding::followsTheSettingsTheLanguageAndTheDesktop() {
    PersistenceService persistence(std::make_unique<test::MemoryStore>(), test::noLocale());
    SettingsNotifier settings(persistence);
    LocaleSettings locales(nullptr, std::make_unique<FixedDeviceLocales>());
    Theme theme(nullptr);
    theme.setAnimationMs(0);
    const OptionalColorSchemes platform = DynamicColorSchemes{QColor(0x1565C0), QColor(0x90CAF9)};
    bindTheme(theme, settings, platform, locales);
    auto schemeOf = [](Brightness b, QColor seed) {
        return buildAppColorScheme(b, seed, std::nullopt);
    };

    QVERIFY(!theme.dark());  // system, no desktop preference: light
    QVERIFY(!theme.rightToLeft());
    QCOMPARE(theme.targetScheme(), schemeOf(Brightness::light, QColor(0x1565C0)));

    test::runTask(settings.setThemeMode(ThemeMode::dark));
    QVERIFY(theme.dark());
    test::runTask(settings.setPrimaryColor(0xFF2E7D32));
    QCOMPARE(theme.targetScheme(), schemeOf(Brightness::dark, QColor(0x2E7D32)));
    QCOMPARE(theme.primary(), schemeOf(Brightness::dark, QColor(0x2E7D32))[ColorRole::primary]);

    // Another setting leaves the theme alone.
    QSignalSpy colors(&theme, &Theme::colorsChanged);
    test::runTask(settings.setPort(50000));
    QCOMPARE(colors.count(), 0);

    // Clearing the accent brings the platform's colours back.
    test::runTask(settings.setPrimaryColor(std::nullopt));
    QCOMPARE(theme.targetScheme(), schemeOf(Brightness::dark, QColor(0x1565C0)));

    test::runTask(settings.setThemeMode(ThemeMode::system));
    QVERIFY(!theme.dark());
    setSystemPrefersDark(theme, true);
    QVERIFY(theme.dark());
    test::runTask(settings.setThemeMode(ThemeMode::light));
    QVERIFY(!theme.dark());

    QSignalSpy direction(&theme, &Theme::directionChanged);
    test::runTask(locales.switchLocale(AppLocale::ar));
    QVERIFY(theme.rightToLeft());
    QCOMPARE(theme.backdropGradient().angle, kBackdropAngle);
    test::runTask(locales.switchLocale(AppLocale::de));
    QVERIFY(!theme.rightToLeft());
    QCOMPARE(theme.backdropGradient().angle, -kBackdropAngle);
    QCOMPARE(direction.count(), 2);
}

QTEST_MAIN(TestThemeBinding)
#include "tst_theme_binding.moc"
