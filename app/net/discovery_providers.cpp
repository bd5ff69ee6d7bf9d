#include "app/net/discovery_providers.h"

#include "app/core/device_info.h"
#include "app/core/network_log.h"
#include "app/core/security_identity.h"
#include "app/core/settings_notifier.h"
#include "app/net/discovery_stand_ins.h"
#include "app/net/network_state_notifier.h"

namespace vf {

const Provider<DiscoveryContext> discoveryContextProvider{
    "discoveryContextProvider", [](AppContainer& container) {
        auto settings = container.readShared(settingsProvider);
        auto identity = container.readShared(securityContextProvider);
        auto networkState = container.readShared(networkStateProvider);
        auto context = std::make_shared<DiscoveryContext>();
        context->clock = std::make_shared<SystemDiscoveryClock>();
        context->limits = discoveryLimitsFor(isDesktopPlatform());
        context->settings = [settings] { return settings->state(); };
        context->ownFingerprint = [identity] { return identity->state().certificateHash; };
        context->legacyScanAddresses = [networkState] {
            return networkState->legacyScanAddresses();
        };
        context->networkLog = std::make_shared<NetworkLogNotifier>();
        context->registry = std::make_shared<StandInRegistry>();
        context->prober = std::make_shared<StandInProber>();
        context->server = std::make_shared<StandInServerStatus>();
        context->showPeers = std::make_shared<StandInShowPeers>();
        context->pairedDevices = std::make_shared<StandInPairedDevices>();
        context->mdns = std::make_shared<StandInMdns>();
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
