#include "app/startup/settings_wiring.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QSaveFile>
#include <QScreen>
#include <QSysInfo>

#include "app/base/app_container.h"
#include "app/base/detached_task.h"
#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/base/standard_folders.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/app_screens.h"
#include "app/desktop/autostart.h"
#include "app/desktop/desktop_integration.h"
#include "app/i18n/locale_settings.h"
#include "app/library/gallery_library_notifier.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/scan_controller.h"
#include "app/net/netstate/network_info_notifier.h"
#include "app/net/server/server_notifier.h"
#include "app/net/server/server_restart.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/settings/about_view_model.h"
#include "app/ui/settings/network_log_view_model.h"
#include "app/ui/settings/settings_view_model.h"
#include "app/ui/shell/qml_app_screens.h"
#include "app/ui/showcontrols/show_pickers.h"
#include "build_constants.h"

namespace vf {

namespace {

void openExternal(const QUrl& url) {
    // Whether the default handler opened it is not reported.
    QDesktopServices::openUrl(url);
}

// The bytes of an "assets/…" file: the compiled-in resource under ":/".
std::optional<QByteArray> readAsset(const QString& asset) {
    QFile file(QStringLiteral(":/") + asset.mid(QStringLiteral("assets/").size()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName) {
    // The dialog starts in the user's documents, not the working folder.
    const QString start =
        QDir(standardFolderOrHome(QStandardPaths::DocumentsLocation)).filePath(suggestedName);
    const QString path =
        QFileDialog::getSaveFileName(nullptr, QString(), start, QStringLiteral("JSON (*.json)"));
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QString systemInfoText() {
    return keyValueText({
        {QStringLiteral("kernelType"), QSysInfo::kernelType()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("productType"), QSysInfo::productType()},
        {QStringLiteral("productVersion"), QSysInfo::productVersion()},
        {QStringLiteral("prettyProductName"), QSysInfo::prettyProductName()},
        {QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("hostName"), QSysInfo::machineHostName()},
    });
}

QList<DisplayDescription> screenDisplays() {
    QList<DisplayDescription> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens.at(i);
        displays << DisplayDescription{i,
                                       s->name(),
                                       s->geometry().size(),
                                       s->availableGeometry().topLeft(),
                                       s->availableGeometry().size(),
                                       s->devicePixelRatio()};
    }
    return displays;
}

void installSettings(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    const std::shared_ptr<QmlAppScreens> qmlScreens =
        std::dynamic_pointer_cast<QmlAppScreens>(container.readShared(appScreensProvider));
    SettingsViewModel::Parts parts;
    parts.settings = container.readShared(settingsProvider);
    parts.screens = container.readShared(appScreensProvider);
    parts.clock = systemClock();
    parts.desktop = isDesktopPlatform();
    parts.askText = [qmlScreens](QString title, QString initial,
                                 bool digits) -> QCoro::Task<std::optional<QString>> {
        if (!qmlScreens) {
            co_return std::nullopt;
        }
        const QString noHint;
        co_return co_await qmlScreens->showTextInputDialog(std::move(title), std::move(initial),
                                                           noHint, digits);
    };
    parts.openDialog = dialogOpenerOf(container.readShared(appScreensProvider));
    // The show controls' pickers (showcontrols/): the chosen value, or none.
    parts.pickInterval = [open = parts.openDialog](int seconds) {
        return pickIntervalSeconds(open, seconds);
    };
    parts.pickTransition = [open = parts.openDialog](SlideshowTransitionType type) {
        return pickTransitionType(open, slideshowTransitionTypeName(type));
    };
    parts.restartServer = [c](QString alias, int port) -> QCoro::Task<> {
        co_await restartServerWritingBack(c->read(serverProvider), c->read(settingsProvider),
                                          std::move(alias), port);
    };
    parts.clearNearbyDevices = [c] { c->read(nearbyDevicesProvider).clearNearbyDevices(); };
    parts.restartMulticastDiscovery = [c]() -> QCoro::Task<> {
        co_await c->read(scanControllerProvider).restartMulticastDiscovery();
    };
    parts.quickScan = [c] {
        runDetached(c->read(scanControllerProvider).smartScan(true), QStringLiteral("Quick scan"));
    };
    parts.applyRecentLimit = [c](int limit) -> QCoro::Task<> {
        co_await c->read(galleryLibraryProvider).applyRecentLimit(limit);
    };
    parts.clearRecentHistory = [c]() -> QCoro::Task<> {
        co_await c->read(galleryLibraryProvider).clearRecentHistory();
    };
    parts.applyAutoStart = [](bool on) { return applyAutoStart(on); };
    parts.applySystemUi = [c, qmlScreens]() -> QCoro::Task<> {
        DesktopIntegration* desktop = desktopIntegration();
        if (desktop && qmlScreens && qmlScreens->screenStackAvailable()) {
            desktop->applyThemeBrightness(c->read(settingsProvider).state().themeMode);
        }
        co_return;
    };
    parts.openUrl = openExternal;
    parts.language.readAsset = readAsset;
    parts.language.chooseSavePath = chooseSavePath;
    parts.language.writeFile = writeFileReplacing;
    parts.language.initTray = [] {
        if (DesktopIntegration* desktop = desktopIntegration()) {
            desktop->lifecycle().initTray();
        }
    };
    auto* settingsPage = new SettingsViewModel(std::move(parts), engine);

    ServerNotifier& server = container.read(serverProvider);
    auto running = [settingsPage, &server] {
        settingsPage->setServerRunning(server.state().has_value());
    };
    QObject::connect(&server, &ServerNotifier::changed, settingsPage, running);
    running();

    GalleryLibraryNotifier& library = container.read(galleryLibraryProvider);
    auto unpinned = [settingsPage, &library] {
        const QList<RecentAlbum>& history = library.state().history;
        settingsPage->setHasUnpinnedAlbums(std::any_of(
            history.begin(), history.end(), [](const RecentAlbum& a) { return !a.pinned; }));
    };
    QObject::connect(&library, &GalleryLibraryNotifier::changed, settingsPage, unpinned);
    unpinned();
    // The subtitles are texts of the current language.
    QObject::connect(&localeSettings(), &LocaleSettings::localeApplied, settingsPage,
                     &SettingsViewModel::refresh);

    NetworkLogViewModel::Parts log;
    log.settings = container.readShared(settingsProvider);
    log.log = container.readShared(networkLogProvider);
    log.screens = container.readShared(appScreensProvider);
    log.localIps = [c] { return c->read(networkStateProvider).state().localIps; };
    log.programPath = [] {
        return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    };
    const QStringList arguments = container.read(commandLineArgsProvider);
    log.arguments = [arguments] { return arguments; };
    log.osText = [] {
        return QStringLiteral("Linux\n") + QSysInfo::prettyProductName() + QLatin1Char('\n') +
               QLocale::system().name();
    };
    log.systemInfo = []() -> QCoro::Task<QString> { co_return systemInfoText(); };
    const bool desktop = isDesktopPlatform();
    log.displays = [desktop]() -> QCoro::Task<std::optional<QList<DisplayDescription>>> {
        co_return desktop ? std::optional<QList<DisplayDescription>>(screenDisplays())
                          : std::nullopt;
    };
    log.mediaText = [qmlScreens]() -> std::optional<QString> {
        const std::optional<ScreenMetrics> m =
            qmlScreens ? qmlScreens->screenMetrics() : std::nullopt;
        if (!m) {
            return std::nullopt;
        }
        return keyValueText(
            {{QStringLiteral("size"), QStringLiteral("Size(%1, %2)").arg(m->width).arg(m->height)},
             {QStringLiteral("devicePixelRatio"), QString::number(m->devicePixelRatio)}});
    };
    log.copyToClipboard = [](QString text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    log.clearSettingsStore = [c]() -> QCoro::Task<> {
        co_await c->read(persistenceProvider).clearAllSettings();
    };
    auto* logPage = new NetworkLogViewModel(std::move(log), engine);
    QObject::connect(&container.read(networkStateProvider), &NetworkInfoNotifier::changed, logPage,
                     &NetworkLogViewModel::refresh);
    QObject::connect(&localeSettings(), &LocaleSettings::localeApplied, logPage,
                     &NetworkLogViewModel::refresh);

    AboutViewModel::Parts about;
    about.productVersion = QCoreApplication::applicationVersion();
    about.openUrl = openExternal;
    about.readText = [](QString path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    new AboutViewModel(std::move(about), engine);
}

}  // namespace

void installSettingsScreens(AppContainer& container, QQmlEngine* engine) {
    installSettings(container, engine);
}

}  // namespace vf
