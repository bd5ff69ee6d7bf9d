/*
 * Builds the home and welcome view models and ties them to the container. Actions go out through
 * the callbacks in `Parts`, which look up their provider when called; state comes in through
 * `changed` signals that push fresh values into the models. The engine owns both models, while the
 * callbacks keep a plain pointer to the container, which must therefore outlive their use.
 */
#include "app/core/startup/screen_wiring.h"

#include <QQmlEngine>

#include "app/core/base/app_container.h"
#include "app/core/settings/persistence_service.h"
#include "app/core/settings/settings_notifier.h"
#include "app/i18n/locale_settings.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/scan_controller.h"
#include "app/net/peers/app_screens.h"
#include "app/net/server/server_notifier.h"
#include "app/ui/home/home_view_model.h"
#include "app/ui/shell/app_shell.h"
#include "app/ui/welcome/welcome_view_model.h"

namespace vf {

namespace {

void installHome(AppContainer& container, QQmlEngine* engine, AppShell* shell) {
    // Captured by value as a pointer, so the callbacks do not depend on this function's parameter
    // after it returns.
    AppContainer* c = &container;
    HomeViewModel::Parts parts;
    parts.tabs = container.readShared(homeTabProvider);
    parts.screens = container.readShared(appScreensProvider);
    parts.restartServer = [c]() -> QCoro::Task<> {
        co_await c->read(serverProvider).restartServer();
    };
    parts.quickScan = [c](bool checkPaired) -> QCoro::Task<> {
        co_await c->read(scanControllerProvider).quickScan(checkPaired);
    };
    parts.setRecentZoom = [c](int zoom) -> QCoro::Task<> {
        co_await c->read(settingsProvider).setRecentZoom(zoom);
    };
    auto* home = new HomeViewModel(std::move(parts), engine);

    ServerNotifier& server = container.read(serverProvider);
    // The server counts as running when its state holds a value.
    auto serverRunning = [home, &server] { home->setServerRunning(server.state().has_value()); };
    // With `home` as the context object, the connection ends when the model is destroyed, so the
    // lambda never sees a dead pointer.
    QObject::connect(&server, &ServerNotifier::changed, home, serverRunning);
    // The signal reports later changes only; this call supplies the present value.
    serverRunning();

    SettingsNotifier& settings = container.read(settingsProvider);
    auto zoom = [home, &settings] { home->setRecentZoomValue(settings.state().recentZoom); };
    QObject::connect(&settings, &SettingsNotifier::changed, home, zoom);
    zoom();

    QObject::connect(shell, &AppShell::servicesStartedChanged, home,
                     [home, shell] { home->setStarted(shell->servicesStarted()); });
}

void installWelcome(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    WelcomeViewModel::Parts parts;
    // Read once, when the model is made; later changes to the stored value do not reach this
    // field.
    parts.completed = container.read(persistenceProvider).readWelcomeCompleted();
    parts.storeCompleted = [c]() -> QCoro::Task<> {
        co_await c->read(persistenceProvider).setWelcomeCompleted();
    };
    parts.localeSetting = [c]() -> std::optional<int> {
        const std::optional<AppLocale> locale = c->read(settingsProvider).state().locale;
        // An empty result means that no locale is set, which stays distinct from locale 0.
        return locale ? std::optional<int>(static_cast<int>(*locale)) : std::nullopt;
    };
    parts.currentLocale = [] { return static_cast<int>(currentLocale()); };
    parts.changeLocale = [c](int locale) -> QCoro::Task<> {
        // The number arrives as a plain int, so it is checked before the cast: -1 or
        // `kAppLocaleCount` itself leaves the setting untouched.
        if (locale < 0 || locale >= kAppLocaleCount) {
            co_return;
        }
        co_await c->read(settingsProvider).setLocale(static_cast<AppLocale>(locale));
    };
    auto* welcome = new WelcomeViewModel(std::move(parts), engine);
    // Fires on every settings change, not just a new locale.
    QObject::connect(&container.read(settingsProvider), &SettingsNotifier::changed, welcome,
                     &WelcomeViewModel::notifyLocaleChanged);
}

}  // namespace

void installScreenModels(AppContainer& container, QQmlEngine* engine, AppShell* shell) {
    installHome(container, engine, shell);
    installWelcome(container, engine);
}

}  // namespace vf
