#include "app/startup/screen_wiring.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QStyleHints>
#include <QTimer>

#include "app/base/app_container.h"
#include "app/base/detached_task.h"
#include "app/base/heap_release.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/gallery/availability/album_card_caches.h"
#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/gallery_renditions.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "app/i18n/locale_settings.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/gallery_availability_cache.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/discovery/scan_controller.h"
#include "app/net/discovery/this_device.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/pairing/pairing.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/server/server_notifier.h"
#include "app/net/server/server_restart.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/incoming_show.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"
#include "app/session/show_resources.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "app/startup/selection_wiring.h"
#include "app/startup/settings_wiring.h"
#include "app/startup/ui_startup_options.h"
#include "app/ui/devices/devices_view_model.h"
#include "app/ui/devices/pair_request_page_model.h"
#include "app/ui/home/home_view_model.h"
#include "app/ui/recent/recent_tab_view_model.h"
#include "app/ui/remote/remote_control_services.h"
#include "app/ui/shell/app_shell.h"
#include "app/ui/shell/qml_app_screens.h"
#include "app/ui/showtab/show_tab_view_model.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "app/ui/welcome/welcome_view_model.h"

namespace vf {

namespace {

void installHome(AppContainer& container, QQmlEngine* engine, AppShell* shell) {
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
    auto serverRunning = [home, &server] { home->setServerRunning(server.state().has_value()); };
    QObject::connect(&server, &ServerNotifier::changed, home, serverRunning);
    serverRunning();

    SettingsNotifier& settings = container.read(settingsProvider);
    auto zoom = [home, &settings] { home->setRecentZoomValue(settings.state().recentZoom); };
    QObject::connect(&settings, &SettingsNotifier::changed, home, zoom);
    zoom();

    QObject::connect(shell, &AppShell::servicesStartedChanged, home,
                     [home, shell] { home->setStarted(shell->servicesStarted()); });
}

// The recent tab: its actions switch the home page to the show
// destination, its selection mode hides the home page's floating button.
void installRecent(AppContainer& container, QQmlEngine* engine) {
    QPointer<HomeViewModel> home =
        engine->findChild<HomeViewModel*>(QString(), Qt::FindDirectChildrenOnly);
    RecentTabViewModel::Parts parts;
    parts.library = container.readShared(galleryLibraryProvider);
    parts.availability = container.readShared(galleryAvailabilityProvider);
    parts.cards = container.readShared(albumCardCachesProvider);
    parts.assets = container.readShared(galleryAvailabilityCacheProvider);
    parts.screens = container.readShared(appScreensProvider);
    parts.clock = systemClock();
    parts.openShowTab = [home] {
        if (home) {
            home->selectHomeTab(static_cast<int>(HomeTab::show));
        }
    };
    parts.selectionModeChanged = [home](bool on) {
        if (home) {
            home->setRecentSelectionMode(on);
        }
    };
    auto* recent = new RecentTabViewModel(std::move(parts), engine);

    FavoriteDevicesNotifier& paired = container.read(favoriteDevicesProvider);
    auto pairedChanged = [recent, &paired] { recent->setPairedDevices(paired.state()); };
    QObject::connect(&paired, &FavoriteDevicesNotifier::changed, recent, pairedChanged);
    pairedChanged();

    HomeTabNotifier& tabs = container.read(homeTabProvider);
    auto tabChanged = [recent, &tabs] { recent->setTabVisible(tabs.isRecentTabSelected()); };
    QObject::connect(&tabs, &HomeTabNotifier::changed, recent, tabChanged);
    tabChanged();

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(
            app, &QGuiApplication::applicationStateChanged, recent,
            [recent](Qt::ApplicationState state) { recent->applicationStateChanged(state); });
        recent->setApplicationActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }
}

void installWelcome(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    WelcomeViewModel::Parts parts;
    parts.completed = container.read(persistenceProvider).readWelcomeCompleted();
    parts.storeCompleted = [c]() -> QCoro::Task<> {
        co_await c->read(persistenceProvider).setWelcomeCompleted();
    };
    parts.localeSetting = [c]() -> std::optional<int> {
        const std::optional<AppLocale> locale = c->read(settingsProvider).state().locale;
        return locale ? std::optional<int>(static_cast<int>(*locale)) : std::nullopt;
    };
    parts.currentLocale = [] { return static_cast<int>(currentLocale()); };
    parts.changeLocale = [c](int locale) -> QCoro::Task<> {
        if (locale < 0 || locale >= kAppLocaleCount) {
            co_return;
        }
        co_await c->read(settingsProvider).setLocale(static_cast<AppLocale>(locale));
    };
    auto* welcome = new WelcomeViewModel(std::move(parts), engine);
    QObject::connect(&container.read(settingsProvider), &SettingsNotifier::changed, welcome,
                     &WelcomeViewModel::notifyLocaleChanged);
}

// The edit-device dialog on the QML screens: the edited copy, or none.
QCoro::Task<std::optional<FavoriteDevice>> editDeviceDialog(std::shared_ptr<QmlAppScreens> screens,
                                                            FavoriteDevice device) {
    if (!screens) {
        co_return std::nullopt;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("device"), QVariant::fromValue(device));
    const std::optional<QVariant> result =
        co_await screens->openDialog(DialogKind::EditDevice, std::move(properties));
    if (!result || !result->canConvert<FavoriteDevice>()) {
        co_return std::nullopt;
    }
    co_return result->value<FavoriteDevice>();
}

void installDevices(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    const std::shared_ptr<QmlAppScreens> qmlScreens =
        std::dynamic_pointer_cast<QmlAppScreens>(container.readShared(appScreensProvider));
    DevicesViewModel::Parts parts;
    parts.screens = container.readShared(appScreensProvider);
    parts.askText = [qmlScreens](QString title,
                                 QString initial) -> QCoro::Task<std::optional<QString>> {
        if (!qmlScreens) {
            co_return std::nullopt;
        }
        const QString noHint;
        co_return co_await qmlScreens->showTextInputDialog(std::move(title), std::move(initial),
                                                           noHint, false);
    };
    parts.openDialog = dialogOpenerOf(container.readShared(appScreensProvider));
    parts.editDevice = [qmlScreens](FavoriteDevice device) {
        return editDeviceDialog(qmlScreens, std::move(device));
    };
    parts.paired = container.readShared(favoriteDevicesProvider);
    parts.settings = container.readShared(settingsProvider);
    parts.restartServer = [c](QString alias, int port) -> QCoro::Task<> {
        co_await restartServerWritingBack(c->read(serverProvider), c->read(settingsProvider),
                                          std::move(alias), port);
    };
    parts.rescanAfterRename = [c] {
        c->read(nearbyDevicesProvider).clearNearbyDevices();
        runDetached(c->read(scanControllerProvider).smartScan(true), QStringLiteral("Quick scan"));
    };
    parts.incoming.runningPairId = [c]() -> std::optional<QString> {
        const auto& incoming = c->read(gallerySessionProvider).state().incoming;
        return incoming ? std::optional<QString>(incoming->pairedDeviceId) : std::nullopt;
    };
    parts.incoming.setSourceControl = [c](bool allowControl) {
        runDetached(c->read(incomingShowProvider).setIncomingSourceControl(allowControl),
                    QStringLiteral("Source control"));
    };
    parts.incoming.endSession = [c]() -> QCoro::Task<> {
        co_await c->read(incomingShowProvider).endIncomingSession(true, true, true);
    };
    parts.smartScan = [c] {
        runDetached(c->read(scanControllerProvider).smartScan(), QStringLiteral("Smart scan"));
    };
    parts.refreshNearby = [c] {
        runDetached(c->read(scanControllerProvider).refreshNearbyDevices(),
                    QStringLiteral("Refresh"));
    };
    parts.requestPairing = [c](Device device, bool confirm) {
        runDetached(c->read(pairingProvider).requestPairing(std::move(device), confirm),
                    QStringLiteral("Pairing request"));
    };
    parts.fetchPeerInfo = [c](QString ip, int port) -> QCoro::Task<std::optional<Device>> {
        co_return co_await c->read(peerProbeClientProvider)
            .fetchPeerInfo(true, std::move(ip), port, std::nullopt);
    };
    auto* devices = new DevicesViewModel(std::move(parts), engine);

    ServerNotifier& server = container.read(serverProvider);
    auto alias = [devices, &server] {
        devices->setServerAlias(server.state() ? std::optional<QString>(server.state()->alias)
                                               : std::nullopt);
    };
    QObject::connect(&server, &ServerNotifier::changed, devices, alias);
    alias();

    if (qmlScreens) {
        // The screens hold the factory: it holds them weakly.
        std::weak_ptr<QmlAppScreens> weak = qmlScreens;
        qmlScreens->setPairRequestPageFactory([c, weak](const FavoriteDevice& pending) {
            PairRequestPageModel* page = makePairRequestPage(*c, pending);
            page->setEditDevice([weak](FavoriteDevice device) {
                return editDeviceDialog(weak.lock(), std::move(device));
            });
            return page;
        });
    }

    NearbyDevicesNotifier& nearby = container.read(nearbyDevicesProvider);
    auto nearbyChanged = [devices, &nearby] {
        devices->setNearbyDevices(nearby.state().devices.values(), nearby.state().scanningNow);
    };
    QObject::connect(&nearby, &NearbyDevicesNotifier::changed, devices, nearbyChanged);
    nearbyChanged();
}

}  // namespace

PairRequestPageModel* makePairRequestPage(AppContainer& container, const FavoriteDevice& pending,
                                          QObject* parent) {
    ServerNotifier& server = container.read(serverProvider);
    // The answer belongs to the request that opened the page, never to a
    // later one.
    const std::optional<ServerState>& state = server.state();
    std::weak_ptr<PairAnswerChannel> channel =
        state ? state->pairResponseHandler : std::shared_ptr<PairAnswerChannel>();
    auto stillPending = [&server, channel] {
        const std::shared_ptr<PairAnswerChannel> open = channel.lock();
        return open && !open->isClosed() && server.state() &&
               server.state()->pairResponseHandler == open;
    };
    PairRequestPageModel::Parts parts;
    parts.screens = container.readShared(appScreensProvider);
    parts.paired = container.readShared(favoriteDevicesProvider);
    parts.answer = [&server, stillPending](bool approved) {
        return stillPending() && completePairRequest(server.context(), approved);
    };
    auto* page = new PairRequestPageModel(std::move(parts), pending, parent);
    auto check = [page, stillPending] {
        if (!stillPending()) {
            page->requestEnded();
        }
    };
    QObject::connect(&server, &ServerNotifier::changed, page, check);
    check();
    return page;
}

namespace {

// Calls `update` now and after every change of the notifier, while the
// receiver lives.
template <class Notifier, class Update>
void follow(Notifier* notifier, QObject* receiver, Update update) {
    QObject::connect(notifier, &Notifier::changed, receiver, update);
    update();
}

// The show tab follows the library's load, the nearby and paired devices,
// the filter settings and this device.
void installShowTab(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    ShowTabViewModel::Parts parts;
    parts.refreshNearby = [c]() -> QCoro::Task<> {
        co_await c->read(scanControllerProvider).refreshNearbyDevices();
    };
    parts.setHideDeviceTypes = [c](QList<DeviceType> hidden) -> QCoro::Task<> {
        co_await c->read(settingsProvider).setHideDeviceTypes(std::move(hidden));
    };
    parts.startShow = [c](std::optional<Device> target) -> QCoro::Task<> {
        co_await c->read(outgoingShowProvider).startShowAction(std::move(target));
    };
    auto* tab = new ShowTabViewModel(std::move(parts), engine);

    GalleryLibraryNotifier* library = &container.read(galleryLibraryProvider);
    follow(library, tab, [tab, library] { tab->setLibraryLoaded(library->state().loaded); });
    NearbyDevicesNotifier* nearby = &container.read(nearbyDevicesProvider);
    follow(nearby, tab, [tab, nearby] {
        tab->setNearbyDevices(nearby->state().devices.values(), nearby->state().scanningNow);
    });
    FavoriteDevicesNotifier* paired = &container.read(favoriteDevicesProvider);
    follow(paired, tab, [tab, paired] { tab->setPairedDevices(paired->state()); });
    SettingsNotifier* settings = &container.read(settingsProvider);
    follow(settings, tab, [tab, settings] {
        const SettingsState& s = settings->state();
        tab->setFilterSettings(s.hideDeviceTypes, s.hideUnpaired, s.port);
    });
    ThisDeviceNotifier* own = &container.read(thisDeviceProvider);
    follow(own, tab, [tab, own] { tab->setThisDevice(own->state()); });
}

// Longer than the navigator's transition, after which a left screen is deleted.
constexpr int kHeapReturnDelayMs = 1000;

// The slideshow screens reach the shows, their pictures and the dialogs.
void installSlideshow(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    const std::shared_ptr<AppScreens> screens = container.readShared(appScreensProvider);
    SlideshowServices::Parts parts;
    const std::shared_ptr<GallerySessionNotifier> sessions =
        container.readShared(gallerySessionProvider);
    parts.sessions = sessions;
    parts.dispatch = [sessions](const QString& action, const Json& value) {
        sessions->dispatchLocalCommand(action, value);
    };
    parts.clock = systemClock();
    parts.desktop = true;
    parts.doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    parts.endIncoming = [c]() -> QCoro::Task<> {
        co_await c->read(incomingShowProvider).endIncomingSession();
    };
    parts.endLocal = [c]() -> QCoro::Task<> { co_await c->read(localShowProvider).endLocalShow(); };
    parts.resumeManifest = [c]() -> QCoro::Task<> {
        co_await c->read(incomingShowProvider).resumeIncomingManifest();
    };
    parts.openDialog = dialogOpenerOf(screens);
    parts.confirm = [screens](QString title, QString message) {
        return screens->showConfirmDialog(std::move(title), std::move(message));
    };
    parts.remoteSlides = container.readShared(slideDownloadsProvider);
    parts.loadPreview = [c](GalleryPreview preview) -> QCoro::Task<QImage> {
        co_return co_await loadGalleryPreview(c->read(galleryRenditionsProvider),
                                              std::move(preview));
    };
    // The decoded-image cache limit of start-up bounds the slides' pictures.
    parts.pictures = std::make_shared<SlidePictureStore>(uiStartupOptions().imageCacheLimitBytes);
    // The pictures of an ended show go with it, and once its screen has
    // left (after the navigator's transition) the memory the show freed
    // goes back to the system.
    QObject::connect(&container.read(showResourcesProvider), &ShowResources::resourcesReleased,
                     engine, [pictures = parts.pictures, engine] {
                         pictures->clear();
                         QTimer::singleShot(kHeapReturnDelayMs, engine, &returnFreeHeapToSystem);
                     });
    engine->addImageProvider(QString::fromLatin1(SlidePictureProvider::kName),
                             new SlidePictureProvider(parts.pictures));
    new SlideshowServices(std::move(parts), engine);
}

// The remote control follows the outgoing show; its commands and the end of
// the show go to the source side of the show. The planner waits until the
// queued command has been handled before it settles the pending position.
void installRemoteControl(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    RemoteControlServices::Parts parts;
    parts.seams.sessions = container.readShared(gallerySessionProvider);
    parts.seams.screens = container.readShared(appScreensProvider);
    parts.seams.steer = [c](const QString& sessionId, const QString& action,
                            const Json& value) -> QCoro::Task<> {
        co_await c->read(outgoingShowProvider).steerRemoteShow(sessionId, action, value);
    };
    parts.seams.endOutgoingShow = [c](const QString& sessionId) -> QCoro::Task<bool> {
        co_return co_await c->read(outgoingShowProvider).endOutgoingShow(sessionId);
    };
    parts.clock = systemClock();
    parts.openDialog = dialogOpenerOf(container.readShared(appScreensProvider));
    new RemoteControlServices(std::move(parts), engine);
}

}  // namespace

void installScreenModels(AppContainer& container, QQmlEngine* engine, AppShell* shell) {
    installHome(container, engine, shell);
    installRecent(container, engine);
    installWelcome(container, engine);
    installSlideshow(container, engine);
    installRemoteControl(container, engine);
    installDevices(container, engine);
    installSettingsScreens(container, engine);
    installShowTab(container, engine);
    installSelection(container, engine);
}

}  // namespace vf
