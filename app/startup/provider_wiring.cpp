// The providers whose values join several layers: each is made here, at
// the top, from the parts below it.

#include "app/startup/provider_parts.h"

#include "app/base/device_info.h"
#include "app/base/host_environment.h"
#include "app/base/network_log.h"
#include "app/base/package_info.h"
#include "app/desktop/app_screens.h"
#include "app/gallery/availability/album_card_caches.h"
#include "app/gallery/availability/gallery_availability.h"
#include "app/gallery/renditions/gallery_renditions.h"
#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/gallery/renditions/session_asset_routes.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/file_access.h"
#include "app/library/sources/gallery_availability_cache.h"
#include "app/library/sources/photo_library_service.h"
#include "app/net/api/remote_api_routes.h"
#include "app/net/discovery/discovery_providers.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/discovery/this_device.h"
#include "app/net/pairing/pair_approval.h"
#include "app/net/pairing/pairing.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/net/server/server_notifier.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/gallery_session_routes.h"
#include "app/session/incoming_show.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"
#include "app/session/session_peer.h"
#include "app/session/session_records.h"
#include "app/session/show_photos.h"
#include "app/session/show_resources.h"
#include "app/session/wake_lock.h"
#include "app/settings/persistence_service.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"
#include "app/ui/shell/pairing_screens.h"
#include "app/ui/shell/show_screens.h"

namespace vf {

namespace {

// The shows' texts, read from the catalog each time a show uses them, so
// that a language switch applies from the next use on.
QStringList deviceTypeNamesNow() {
    return currentTranslations().list("deviceTypeNames");
}

QString thisDeviceNameNow() {
    return currentTranslations().text("thisDevice");
}

}  // namespace

// The transport, the wake lock and the screens are read on every use: the
// screens of the window replace the headless ones once it exists, and a
// test replaces the others while a show lives.
ViewContext viewContextOf(AppContainer& c) {
    return viewContextOf(lateRead(c, appScreensProvider));
}

Late<WindowPort> windowOf(AppContainer& c) {
    return [screens = lateRead(c, appScreensProvider)]() -> std::shared_ptr<WindowPort> {
        return screens();
    };
}

ViewContext viewContextOf(Late<AppScreens> screens) {
    return ViewContext{[screens] { return screens()->screenStackAvailable(); },
                       [screens] { return screens()->screenMetrics(); }};
}

void presentShow(AppContainer& c, IncomingShow& show) {
    connectShowScreens(show, lateRead(c, appScreensProvider));
}

void presentShow(AppContainer& c, OutgoingShow& shows) {
    connectShowScreens(shows, lateRead(c, appScreensProvider),
                       c.readShared(addPhotosActionProvider));
}

void presentShow(AppContainer& c, LocalShow& show) {
    connectShowScreens(show, lateRead(c, appScreensProvider));
}

namespace {

// A show of one kind, made from its parts and followed by the screens.
template <typename Show>
std::shared_ptr<Show> presentedShow(AppContainer& c, typename Show::Parts parts) {
    auto show = std::make_shared<Show>(std::move(parts));
    presentShow(c, *show);
    return show;
}

}  // namespace

// When the peer-loss timer fires, each side ends its unreachable show
// here without telling the peer; the sides are read on use, as they are
// made after the resources. A show that ends is followed by a quick device
// scan.
ShowResources::Parts showResourcesParts(AppContainer& c) {
    ShowResources::Parts parts;
    parts.sessions = c.readShared(gallerySessionProvider);
    parts.networkLog = c.readShared(networkLogProvider);
    parts.wakeLock = lateRead(c, wakeLockProvider);
    AppContainer* container = &c;
    parts.peerLossEnds.outgoing = [container]() -> QCoro::Task<> {
        co_await container->read(outgoingShowProvider).endOutgoingSession(false, true);
    };
    parts.peerLossEnds.incoming = [container]() -> QCoro::Task<> {
        co_await container->read(incomingShowProvider).endIncomingSession(false, true);
    };
    parts.quickScan = [container] {
        [[maybe_unused]] auto scan = container->read(scanControllerProvider).quickScan(true);
    };
    return parts;
}

namespace {

void fillShowParts(AppContainer& c, ShowParts& parts) {
    parts.sessions = c.readShared(gallerySessionProvider);
    parts.resources = c.readShared(showResourcesProvider);
    parts.settings = c.readShared(settingsProvider);
    parts.wakeLock = lateRead(c, wakeLockProvider);
    parts.view = viewContextOf(c);
}

void fillPeerShowParts(AppContainer& c, PeerShowParts& parts) {
    fillShowParts(c, parts);
    parts.paired = c.readShared(favoriteDevicesProvider);
    parts.pins = c.readShared(peerCertificatePinsProvider);
    parts.transport = lateRead(c, sessionTransportProvider);
    parts.deviceTypeNames = deviceTypeNamesNow;
}

}  // namespace

IncomingShow::Parts incomingShowParts(AppContainer& c) {
    IncomingShow::Parts parts;
    fillPeerShowParts(c, parts);
    parts.window = windowOf(c);
    return parts;
}

// The screens, the pairing, the library, the other shows, this device and
// the registry are read on use: each is made later than the shows or makes
// the server and discovery on its first read.
OutgoingShow::Parts outgoingShowParts(AppContainer& c) {
    OutgoingShow::Parts parts;
    fillPeerShowParts(c, parts);
    parts.deviceInfo = c.readShared(deviceInfoProvider);
    parts.photos = c.readShared(showPhotosProvider);
    parts.pairing = lateRead(c, pairingProvider);
    parts.library = lateRead(c, galleryLibraryProvider);
    parts.local = lateRead(c, localShowProvider);
    parts.thisDevice = lateRead(c, thisDeviceProvider);
    parts.registry = lateRead(c, nearbyDevicesProvider);
    return parts;
}

LocalShow::Parts localShowParts(AppContainer& c) {
    LocalShow::Parts parts;
    fillShowParts(c, parts);
    parts.deviceInfo = c.readShared(deviceInfoProvider);
    parts.photos = c.readShared(showPhotosProvider);
    parts.library = lateRead(c, galleryLibraryProvider);
    parts.thisDeviceName = thisDeviceNameNow;
    return parts;
}

SessionShowEndings::Parts showEndingsParts(AppContainer& c) {
    SessionShowEndings::Parts parts;
    parts.sessions = lateRead(c, gallerySessionProvider);
    parts.outgoing = lateRead(c, outgoingShowProvider);
    parts.incoming = lateRead(c, incomingShowProvider);
    parts.local = lateRead(c, localShowProvider);
    return parts;
}

SlideDownloads::Parts slideDownloadsParts(AppContainer& c) {
    SlideDownloads::Parts parts;
    parts.sessions = c.readShared(gallerySessionProvider);
    parts.log = [resources = c.readShared(showResourcesProvider)]() -> SessionLog& {
        return resources->log();
    };
    parts.memory = c.readShared(renditionMemoryCacheProvider);
    parts.pins = c.readShared(peerCertificatePinsProvider);
    parts.transport = lateRead(c, sessionTransportProvider);
    return parts;
}

// The display side is made before the downloads' other parts. A new order
// of the incoming show keeps only the downloads next to the shown slide;
// the release of the last show's resources cancels every download.
std::shared_ptr<SlideDownloads> makeSlideDownloads(AppContainer& c) {
    const std::shared_ptr<IncomingShow> incoming = c.readShared(incomingShowProvider);
    auto downloads = std::make_shared<SlideDownloads>(slideDownloadsParts(c));
    QObject::connect(&c.read(showResourcesProvider), &ShowResources::resourcesReleased,
                     downloads.get(), &SlideDownloads::cancelAll);
    QObject::connect(incoming.get(), &IncomingShow::incomingOrderReplaced, downloads.get(),
                     &SlideDownloads::cancelDownloadsAwayFromShown);
    return downloads;
}

ServerContext::Parts serverParts(AppContainer& c) {
    ServerContext::Parts parts;
    parts.settings = c.readShared(settingsProvider);
    parts.paired = c.readShared(favoriteDevicesProvider);
    parts.deviceInfo = c.readShared(deviceInfoProvider);
    parts.identity = c.readShared(securityContextProvider);
    return parts;
}

PeerProbeClient::Parts peerProbeClientParts(AppContainer& c) {
    PeerProbeClient::Parts parts;
    parts.settings = c.readShared(settingsProvider);
    parts.paired = c.readShared(favoriteDevicesProvider);
    parts.pins = c.readShared(peerCertificatePinsProvider);
    parts.networkLog = c.readShared(networkLogProvider);
    AppContainer* container = &c;
    parts.runningServer = [container]() -> const ServerState* {
        if (!container->contains(serverProvider)) {
            return nullptr;
        }
        const std::optional<ServerState>& state = container->read(serverProvider).state();
        return state ? &*state : nullptr;
    };
    return parts;
}

RemoteApiRoutes::Parts remoteApiParts(AppContainer& c) {
    RemoteApiRoutes::Parts parts;
    parts.registry = lateRead(c, nearbyDevicesProvider);
    parts.timing = lateRead(c, pairRouteTimingProvider);
    parts.window = windowOf(c);
    parts.view = viewContextOf(c);
    AppContainer* container = &c;
    parts.storedAppIdentifier = [container]() -> std::optional<QString> {
        if (!container->contains(persistenceProvider)) {
            return std::nullopt;
        }
        return container->read(persistenceProvider).readString(keys::appIdentifier);
    };
    return parts;
}

// The server, with the remote API as its first route set, then the show
// sessions and the photo route of the outgoing show.
const Provider<ServerNotifier> serverProvider{
    "serverProvider", [](AppContainer& c) {
        auto server = std::make_shared<ServerNotifier>(serverParts(c));
        server->addRouteSet(
            std::make_unique<RemoteApiRoutes>(server->context(), remoteApiParts(c)));
        AppContainer* container = &c;
        GallerySessionRoutes::Parts sessionParts;
        sessionParts.sessions = lateRead(c, gallerySessionProvider);
        sessionParts.incoming = lateRead(c, incomingShowProvider);
        sessionParts.resources = lateRead(c, showResourcesProvider);
        // The display ended the show: it ends here without telling it.
        sessionParts.endOutgoingHere = [container]() -> QCoro::Task<> {
            co_await container->read(outgoingShowProvider).endOutgoingSession(false, true);
        };
        server->addRouteSet(
            std::make_unique<GallerySessionRoutes>(server->context(), std::move(sessionParts)));
        server->addRouteSet(std::make_unique<SessionAssetRoutes>(
            [container]() -> const GallerySessionView& {
                return container->read(gallerySessionProvider);
            },
            [container]() -> GalleryRenditions& {
                return container->read(galleryRenditionsProvider);
            }));
        return server;
    }};

// The pairing asks and tells through the screens there are when it is
// made.
const Provider<PairingNotifier> pairingProvider{
    "pairingProvider", [](AppContainer& c) {
        const std::shared_ptr<AppScreens> shown = c.readShared(appScreensProvider);
        const Late<AppScreens> screens = [shown] { return shown; };
        PairingNotifier::Parts parts;
        parts.view = viewContextOf(screens);
        parts.confirm = [screens](Device device) {
            return confirmPairing(screens, std::move(device));
        };
        parts.paired = c.readShared(favoriteDevicesProvider);
        parts.thisDevice = c.readShared(thisDeviceProvider);
        parts.deviceInfo = c.readShared(deviceInfoProvider);
        parts.pins = c.readShared(peerCertificatePinsProvider);
        parts.clients = c.readShared(peerHttpClientsProvider);
        parts.registry = c.readShared(nearbyDevicesProvider);
        auto pairing = std::make_shared<PairingNotifier>(std::move(parts));
        connectPairingScreens(*pairing, screens);
        return pairing;
    }};

// What every show shares.
const Provider<ShowResources> showResourcesProvider{
    "showResourcesProvider",
    [](AppContainer& c) { return std::make_shared<ShowResources>(showResourcesParts(c)); }};

// The display side of the shows.
const Provider<IncomingShow> incomingShowProvider{
    "incomingShowProvider",
    [](AppContainer& c) { return presentedShow<IncomingShow>(c, incomingShowParts(c)); }};

// The source side of the shows.
const Provider<OutgoingShow> outgoingShowProvider{
    "outgoingShowProvider",
    [](AppContainer& c) { return presentedShow<OutgoingShow>(c, outgoingShowParts(c)); }};

// The photos of the shows started here: the memory of verified library
// assets, then the photo library or the file system; display pictures from
// the renditions.
const Provider<ShowPhotos> showPhotosProvider{
    "showPhotosProvider", [](AppContainer& c) {
        AppContainer* container = &c;
        auto photos = std::make_shared<ShowPhotos>();
        photos->checks.recentlyVerified = [container](const GalleryItem& item) {
            return container->read(galleryRenditionsProvider)
                .sources()
                .availability->isRecentlyVerifiedAsset(item);
        };
        photos->checks.available = [container](GalleryItem item) {
            return container->read(galleryAvailabilityProvider)
                .isGalleryItemAvailable(std::move(item));
        };
        photos->displayRendition = [container](GalleryItem item, qint64 edge,
                                               ShowPhotos::SourceWord source) {
            return container->read(galleryRenditionsProvider)
                .loadRendition(std::move(item), GalleryAssetVariant::display, edge,
                               std::move(source));
        };
        photos->takeCounters = [container] {
            const RenditionCounters taken =
                container->read(galleryRenditionsProvider).takeCounters();
            SessionCounters counters;
            counters.photosSent = taken.sentCount;
            counters.bytesSent = taken.sentBytes;
            counters.sourceMemoryHits = taken.memoryHits;
            counters.sourceMemoryMisses = taken.memoryMisses;
            counters.sourceDiskHits = taken.diskHits;
            counters.sourceDiskMisses = taken.diskMisses;
            return counters;
        };
        return photos;
    }};

// The show on this device's own screen.
const Provider<LocalShow> localShowProvider{
    "localShowProvider",
    [](AppContainer& c) { return presentedShow<LocalShow>(c, localShowParts(c)); }};

// The pictures of the incoming show, downloaded from its source.
const Provider<SlideDownloads> slideDownloadsProvider{
    "slideDownloadsProvider", [](AppContainer& c) { return makeSlideDownloads(c); }};

// The one rendition memory cache, filled only while a show exists.
const Provider<RenditionMemoryCache> renditionMemoryCacheProvider{
    "renditionMemoryCacheProvider", [](AppContainer& c) {
        auto cache = std::make_shared<RenditionMemoryCache>();
        followShowLifetimes(cache, c.read(gallerySessionProvider));
        return cache;
    }};

// The renditions of this device's photos, on the shows, the shared memory
// cache, the cache folder and the host channel.
const Provider<GalleryRenditions> galleryRenditionsProvider{
    "galleryRenditionsProvider", [](AppContainer& c) {
        NetworkLogNotifier* networkLog = &c.read(networkLogProvider);
        RenditionSources sources{
            c.readShared(photoLibraryProvider),
            c.readShared(fileAccessProvider),
            c.readShared(galleryAvailabilityCacheProvider),
            [] { return hostEnvironment().channel; },
            [networkLog](const QString& line) { networkLog->appendNetworkLog(line); },
        };
        return std::make_shared<GalleryRenditions>(
            c.read(gallerySessionProvider), c.readShared(renditionMemoryCacheProvider),
            std::make_unique<RenditionDiskCache>(systemClock(), &applicationCacheDir),
            std::move(sources));
    }};

// Built from the discovery client, the identity and the device information,
// none of which changes while the application runs.
const Provider<PeerProbeClient> peerProbeClientProvider{
    "peerProbeClientProvider", [](AppContainer& c) {
        return std::make_shared<PeerProbeClient>(
            peerProbeClientParts(c), c.read(peerHttpClientsProvider).discovery(),
            c.read(deviceInfoProvider), c.read(securityContextProvider).state().certificateHash);
    }};

// The registry of nearby devices; the peers of the running shows come from
// the show sessions.
const Provider<NearbyDevicesNotifier> nearbyDevicesProvider{
    "nearbyDevicesProvider", [](AppContainer& c) {
        NetworkLogNotifier* networkLog = &c.read(networkLogProvider);
        auto registry = std::make_shared<NearbyDevicesNotifier>(
            c.readShared(peerProbeClientProvider),
            [networkLog](const QString& text) { networkLog->appendNetworkLog(text); });
        // Read on every use: the shows come and go while the registry lives.
        AppContainer* container = &c;
        registry->setSessionPeerSource([container] {
            return sessionPeerFingerprints(container->read(gallerySessionProvider).state());
        });
        return registry;
    }};

}  // namespace vf
