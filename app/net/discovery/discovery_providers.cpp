#include "app/net/discovery/discovery_providers.h"

#include "app/base/device_info.h"
#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/mdns/mdns_discovery.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/discovery/registry_discovery.h"
#include "app/net/netstate/network_info_notifier.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/server/server_notifier.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

std::optional<MdnsPeer> asMdnsPeer(const std::optional<Device>& device) {
    if (!device) {
        return std::nullopt;
    }
    return MdnsPeer{device->ip, device->port, device->fingerprint};
}

QCoro::Task<std::optional<MdnsPeer>> helloForMdns(std::shared_ptr<NearbyDevicesNotifier> registry,
                                                  QString ip, int port,
                                                  std::optional<QString> fingerprint) {
    const std::optional<Device> device = co_await registry->helloCandidate(ip, port, fingerprint);
    co_return asMdnsPeer(device);
}

// DNS-SD's view of the registry and the heartbeat.
MdnsRegistryHooks mdnsRegistryHooks(AppContainer& container) {
    auto registry = container.readShared(nearbyDevicesProvider);
    AppContainer* c = &container;
    MdnsRegistryHooks hooks;
    hooks.helloCandidate = [registry](QString ip, int port, std::optional<QString> fingerprint) {
        return helloForMdns(registry, std::move(ip), port, std::move(fingerprint));
    };
    hooks.findDeviceByFingerprint = [registry](const QString& fingerprint) {
        return asMdnsPeer(registry->findDeviceByFingerprint(fingerprint));
    };
    hooks.findDeviceAt = [registry](const QString& ip, int port) -> std::optional<MdnsPeer> {
        const std::optional<Device> device = registry->state().devices.value(ip);
        if (!device || device->port != port) {
            return std::nullopt;
        }
        return asMdnsPeer(device);
    };
    hooks.recordMdnsSighting = [registry](const QString& fingerprint) {
        registry->recordMdnsSighting(fingerprint);
    };
    hooks.clearMdnsSighting = [registry](const QString& fingerprint) {
        registry->clearMdnsSighting(fingerprint);
    };
    hooks.queueRecheck = [registry, c](const QString& fingerprint) {
        registry->queueRecheck(fingerprint);
        c->read(heartbeatProvider).heartbeatTick();
    };
    return hooks;
}

// This device's hooks read from the settings, identity and network state,
// each at the moment the discovery asks.
MdnsLocalHooks mdnsLocalHooks(AppContainer& container) {
    auto settings = container.readShared(settingsProvider);
    auto identity = container.readShared(securityContextProvider);
    auto networkState = container.readShared(networkStateProvider);
    return MdnsLocalHooks{[settings] { return settings->state().deviceName; },
                          [identity] { return identity->state().certificateHash; },
                          [networkState] { return networkState->state().localIps; }};
}

QCoro::Task<> startServerDiscovery(std::shared_ptr<MdnsDiscovery> mdns, int port) {
    co_await mdns->startMdnsAdvertising(port);
    co_await mdns->startMdnsBrowse();
}

QCoro::Task<> stopServerDiscovery(std::shared_ptr<MdnsDiscovery> mdns) {
    co_await mdns->stopMdnsAdvertising();
    co_await mdns->stopMdnsBrowse();
}

}  // namespace

const Provider<MdnsDiscovery> mdnsProvider{
    "mdnsProvider", [](AppContainer& container) {
        return createMdnsDiscovery(mdnsLocalHooks(container), container.read(networkLogProvider),
                                   mdnsRegistryHooks(container));
    }};

void connectServerToDiscovery(ServerNotifier& server, Late<MdnsDiscovery> mdns) {
    ServerNotifier::Hooks hooks;
    hooks.startDiscovery = [mdns](int port) { return startServerDiscovery(mdns(), port); };
    hooks.stopDiscovery = [mdns] { return stopServerDiscovery(mdns()); };
    server.setHooks(std::move(hooks));
}

const Provider<DiscoveryContext> discoveryContextProvider{
    "discoveryContextProvider", [](AppContainer& container) {
        auto settings = container.readShared(settingsProvider);
        auto identity = container.readShared(securityContextProvider);
        auto networkState = container.readShared(networkStateProvider);
        auto context = std::make_shared<DiscoveryContext>();
        context->clock = std::make_shared<SystemClock>();
        context->limits = discoveryLimitsFor(isDesktopPlatform());
        context->settings = [settings] { return settings->state(); };
        context->ownFingerprint = [identity] { return identity->state().certificateHash; };
        context->legacyScanAddresses = [networkState] {
            return networkState->legacyScanAddresses();
        };
        context->networkLog = container.readShared(networkLogProvider);
        auto registry = container.readShared(nearbyDevicesProvider);
        context->registry = registry;
        context->prober = std::make_shared<RegistryPeerProber>(
            registry, container.readShared(peerProbeClientProvider));
        context->server =
            std::make_shared<RunningServerStatus>(container.readShared(serverProvider));
        context->showPeers = std::make_shared<RegistryShowPeers>(registry);
        context->pairedDevices =
            std::make_shared<FavoritePairedDevices>(container.readShared(favoriteDevicesProvider));
        AppContainer* c = &container;
        context->mdns =
            std::make_shared<LateMdnsControl>([c] { return c->readShared(mdnsProvider); });
        return context;
    }};

const Provider<MulticastDiscovery> multicastProvider{
    "multicastProvider", [](AppContainer& container) {
        return std::make_shared<MulticastDiscovery>(
            container.read(discoveryContextProvider),
            std::make_shared<SystemMulticastSocketFactory>(),
            std::make_shared<SystemNetworkInterfaceLister>());
    }};

const Provider<Heartbeat> heartbeatProvider{
    "heartbeatProvider", [](AppContainer& container) {
        auto heartbeat = std::make_shared<Heartbeat>(container.read(discoveryContextProvider));
        QPointer<Heartbeat> target(heartbeat.get());
        container.read(nearbyDevicesProvider).setRecheckQueueEmptied([target] {
            if (target) {
                target->cancelRecheckTimer();
            }
        });
        heartbeat->startHeartbeatTimer();
        return heartbeat;
    }};

const Provider<NearbyScans> nearbyScansProvider{"nearbyScansProvider", [](AppContainer& container) {
                                                    return std::make_shared<NearbyScans>(
                                                        container.read(discoveryContextProvider),
                                                        container.read(multicastProvider));
                                                }};

const Provider<ScanController> scanControllerProvider{
    "scanControllerProvider", [](AppContainer& container) {
        return std::make_shared<ScanController>(
            container.read(discoveryContextProvider), container.read(multicastProvider),
            container.read(heartbeatProvider), container.read(nearbyScansProvider));
    }};

}  // namespace vf
