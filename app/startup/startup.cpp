#include "app/startup/startup.h"

#include <stdexcept>

#include "app/startup/app_services.h"
#include "app/startup/screen_wiring.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/base/delays_at_quit.h"
#include "app/base/device_info.h"
#include "app/base/heap_release.h"
#include "app/base/host_channel_calls.h"
#include "app/base/host_environment.h"
#include "app/base/logging.h"
#include "app/base/open_file_limit.h"
#include "app/desktop/app_screens.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/desktop_start.h"
#include "app/desktop/instance_lock.h"
#include "app/desktop/platform_color_scheme.h"
#include "app/desktop/sleep_notifier.h"
#include "app/i18n/i18n_startup.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/shell/app_root.h"
#include "app/ui/shell/app_shell.h"
#include "app/ui/shell/qml_app_screens.h"
#include "app/ui/theme/color_schemes.h"
#include "app/ui/theme/theme_binding.h"

namespace vf {

namespace {

UiStartupOptions& mutableUiStartupOptions() {
    static UiStartupOptions options;
    return options;
}

std::unique_ptr<AppContainer>& runningContainer() {
    static std::unique_ptr<AppContainer> container;
    return container;
}

// Starts the services of the running container. The shell asks for this
// from a queued event, which the host can still deliver after the event loop
// ended and the container was torn down: nothing is started then.
QCoro::Task<> startRunningServices() {
    if (!runningContainer()) {
        co_return;
    }
    // The plural rules of the languages not in effect, which the first
    // frame does not need: before the services, so that a language chosen
    // later finds its rule in place. Their catalogs are compiled in and read
    // at once, so no event comes between.
    try {
        co_await installStartupPluralResolvers();
    } catch (const std::exception& e) {
        loggers::init().warning(QStringLiteral("Could not install the plural rules"),
                                QString::fromUtf8(e.what()));
    }
    if (AppContainer* container = runningContainer().get()) {
        co_await startAppServices(*container);
    }
}

// The root view's load begun before the start-up steps, or null.
QPointer<QQmlComponent>& rootViewPreload() {
    static QPointer<QQmlComponent> component;
    return component;
}

// Begins loading the root view and every type it uses on the engine's
// loader thread, while the start-up steps run on this one; the root view's
// own load later waits only for what is left of it. The engine owns the
// component, should start-up end before the root view is made.
void beginLoadingRootView() {
    HostEnvironment& env = hostEnvironment();
    if (!env.engine || !env.window) {
        return;
    }
    // Where the root view's module is found, set once before the loader
    // thread reads it.
    env.engine->addImportPath(QString::fromLatin1(kQmlImportPath));
    rootViewPreload() = new QQmlComponent(env.engine, QUrl(QString::fromLatin1(kAppRootUrl)),
                                          QQmlComponent::Asynchronous, env.engine);
}

// Tells the user once that stored settings could not be read at all (the
// start is a first one), and once when a settings write could not be stored
// (a full disk fails every later write too); each write's caller hears of
// its own.
void tellStoreNotices(AppContainer& container) {
    std::weak_ptr<AppScreens> screens = container.readShared(appScreensProvider);
    KeyValueStore& store = container.read(persistenceProvider).store();
    if (store.startedOverUnreadable()) {
        container.read(appScreensProvider)
            .showErrorSnackBar(currentTranslations().text("settingsStartedAsNew"));
    }
    store.onFirstWriteFailure([screens](const QString&) {
        if (const std::shared_ptr<AppScreens> shown = screens.lock()) {
            shown->showErrorSnackBar(currentTranslations().text("settingsNotSaved"));
        }
    });
}

// Creates the root view inside the main window. Returns false when it
// cannot be built.
bool startRootView(AppContainer& container) {
    HostEnvironment& env = hostEnvironment();
    if (!env.engine || !env.window) {
        return false;
    }
    // The AppShell and Theme singletons of the engine; Tr makes itself.
    auto* shell = new AppShell(startRunningServices, env.window, env.engine);
    shell->setHorizontalPageSlide(uiStartupOptions().horizontalSlidePageTransition);
    auto* theme = new Theme(env.engine);
    bindTheme(*theme, container.read(settingsProvider), container.read(dynamicColorSchemesProvider),
              localeSettings());
    // Theme mode `system` follows the desktop's light or dark mode.
    if (DesktopIntegration* desktop = desktopIntegration()) {
        PlatformColorScheme* scheme = &desktop->colorScheme();
        setSystemPrefersDark(*theme, scheme->isDark());
        QObject::connect(scheme, &PlatformColorScheme::changed, theme,
                         [theme, scheme] { setSystemPrefersDark(*theme, scheme->isDark()); });
    }
    // From here on snack bars, dialogs and the navigator reach the screens.
    container.override(appScreensProvider,
                       std::shared_ptr<AppScreens>(std::make_shared<QmlAppScreens>(shell)));
    installScreenModels(container, env.engine, shell);

    QElapsedTimer clock;
    clock.start();
    // Joins the load begun at the start, if any, and waits for its end.
    QQmlComponent component(env.engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    const qint64 loadedMs = clock.elapsed();
    QObject* root = component.create();
    delete rootViewPreload().data();
    loggers::init().fine(QStringLiteral("Root view loaded in %1 ms, made in %2 ms")
                             .arg(loadedMs)
                             .arg(clock.elapsed() - loadedMs));
    if (!root) {
        loggers::init().warning(QStringLiteral("Could not create the root view"),
                                component.errorString());
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        delete root;
        return false;
    }
    item->setParentItem(env.window->contentItem());
    item->setParent(env.window->contentItem());
    tellStoreNotices(container);
    return true;
}

void showStartupFailureBox(const QString& title, const QString& text, const QString& reason) {
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) {
        loggers::init().info(QStringLiteral("No screen for the start-up failure window"));
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setInformativeText(reason);
    box.exec();
}

StartupFailureWindow& startupFailureWindow() {
    static StartupFailureWindow window = &showStartupFailureBox;
    return window;
}

// Start-up may fail before the host's event loop runs, when exit() would be
// lost: queue it.
void exitLater(int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

}  // namespace

void setStartupFailureWindow(StartupFailureWindow window) {
    startupFailureWindow() = std::move(window);
}

const UiStartupOptions& uiStartupOptions() {
    return mutableUiStartupOptions();
}

QCoro::Task<std::unique_ptr<AppContainer>> bootstrap(QStringList arguments) {
    // Logging first, so every later step can log: the root level from the
    // command line, one listener for all records and Qt's own messages.
    logging::setRootLevel(logging::rootLevelForArguments(arguments));
    logging::setListener(&logging::printLogRecord);
    logging::installQtMessageHandler();
    // A termination signal during the steps below ends the program once the
    // desktop watches for it, instead of killing it half started.
    if (isDesktopPlatform()) {
        SleepNotifier::catchSignals();
    }
    // Peers, files and outgoing requests together can need more descriptors
    // than the usual soft limit; the server's connection cap follows this.
    const qint64 openFiles = raiseOpenFileLimit();
    loggers::init().fine(QStringLiteral("Open files allowed: ") + QString::number(openFiles));
    // Pictures come and go with every show; their memory goes back to the
    // system with them.
    if (!mapLargeAllocationsSeparately()) {
        loggers::init().fine(QStringLiteral("The allocator keeps large blocks in its heaps"));
    }

    // On the desktop one start of this user runs: the one that holds the
    // data folder's lock, taken before the identity is read or made.
    // Another start hands off to it and ends.
    if (isDesktopPlatform()) {
        const QString settingsFile = settingsFilePath();
        const InstanceClaim claim = co_await claimInstance(settingsFile);
        if (claim == InstanceClaim::holderSilent) {
            // Nothing came forward: ending without a word would look like a
            // start that never happened.
            throw std::runtime_error(
                "another start of this user holds the data folder and does not answer");
        }
        if (claim != InstanceClaim::owned) {
            co_return std::unique_ptr<AppContainer>{};
        }
    }

    // Open the settings store, fill in the first-start values and load or
    // create the TLS identity.
    std::shared_ptr<PersistenceService> persistence = co_await initPersistence();

    // Install the fallback plural rule of the language in effect when it has
    // no built-in rule; the other languages get theirs after the first frame.
    co_await installCurrentPluralResolver();

    // On the desktop: hand off to an instance already running (and end here
    // when it took over), else prepare the window.
    if (isDesktopPlatform()) {
        const bool tookOver = co_await desktopStart(arguments, *persistence);
        if (tookOver) {
            co_return std::unique_ptr<AppContainer>{};
        }
    }

    // Interface options of the platform: the decoded-image cache limit and
    // the page transition.
    UiStartupOptions& ui = mutableUiStartupOptions();
    ui.imageCacheLimitBytes =
        isDesktopPlatform() ? kDesktopImageCacheBytes : kMobileImageCacheBytes;
    ui.horizontalSlidePageTransition = isDesktopPlatform();

    // The container, seeded in order with its four start-up values: the
    // settings service, the raw device info, the arguments, the colour schemes.
    auto container = std::make_unique<AppContainer>();
    container->override(persistenceProvider, persistence);
    container->override(deviceRawInfoProvider, std::make_shared<DeviceInfo>(loadDeviceRawInfo()));
    container->override(commandLineArgsProvider, std::make_shared<QStringList>(arguments));
    container->override(dynamicColorSchemesProvider,
                        std::make_shared<OptionalColorSchemes>(loadDynamicColorSchemes()));
    // The desktop's quitting, closing and tray reach the services from now on.
    connectDesktopToContainer(*container);
    co_return container;
}

QCoro::Task<> appMain(QStringList arguments) {
    beginLoadingRootView();
    std::unique_ptr<AppContainer> container;
    try {
        container = co_await bootstrap(arguments);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        loggers::init().warning(QStringLiteral("Start-up failed"), reason);
        delete rootViewPreload().data();
        // Started from the menu, the log reaches no one: the reason is shown.
        const TextCatalog& texts = currentTranslations();
        startupFailureWindow()(texts.text("appName"), texts.text("startupFailed"), reason);
        exitLater(1);
        co_return;
    }
    if (!container) {
        // A running instance took over: end without an interface.
        delete rootViewPreload().data();
        if (QQuickWindow* window = hostEnvironment().window) {
            window->deleteLater();
        }
        co_return;
    }
    runningContainer() = std::move(container);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        // The callers still waiting for the host or for a delay end first,
        // while the services they belong to are there.
        closeHostCalls();
        closeDelays();
        runningContainer().reset();
    });
    if (!startRootView(*runningContainer())) {
        exitLater(1);
    }
}

}  // namespace vf
