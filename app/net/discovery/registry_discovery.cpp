/*
 * Adapters through which discovery reaches the registry, the probe client, the running server, the
 * paired devices and DNS-SD. Most calls are forwarded unchanged; the check of this device's own
 * server makes its own request, and the paired devices are converted to plain endpoints. The
 * forwarding coroutines first copy the target's shared pointer into their frame, so the target
 * outlives the awaited call even if the adapter goes meanwhile.
 */
#include "app/net/discovery/registry_discovery.h"

#include <QUrlQuery>

#include "app/net/discovery/mdns/mdns_discovery.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/server/server_notifier.h"

namespace vf {

RegistryPeerProber::RegistryPeerProber(std::shared_ptr<NearbyDevicesNotifier> registry,
                                       std::shared_ptr<PeerProbeClient> probeClient)
    : registry_(std::move(registry)), probeClient_(std::move(probeClient)) {}

QCoro::Task<std::optional<Device>> RegistryPeerProber::fetchPeerInfo(
    bool announce, QString ip, int port, std::optional<QString> expectedFingerprint) {
    const std::shared_ptr<PeerProbeClient> client = probeClient_;
    co_return co_await client->fetchPeerInfo(announce, ip, port, expectedFingerprint);
}

QCoro::Task<std::optional<Device>> RegistryPeerProber::probeDevice(
    QString ip, int port, std::optional<QString> expectedFingerprint) {
    const std::shared_ptr<NearbyDevicesNotifier> registry = registry_;
    co_return co_await registry->probeDevice(ip, port, expectedFingerprint);
}

QCoro::Task<std::optional<Device>> RegistryPeerProber::helloCandidate(
    QString ip, int port, std::optional<QString> expectedFingerprint) {
    const std::shared_ptr<NearbyDevicesNotifier> registry = registry_;
    co_return co_await registry->helloCandidate(ip, port, expectedFingerprint);
}

// Asks the info route over loopback and answers whatever HTTP status comes back: a 404 reply gives
// 404, not none. A PeerHttpError gives the status it carries; another std::exception leaves the
// result empty.
QCoro::Task<std::optional<int>> RegistryPeerProber::ownInfoStatus(int port) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), probeClient_->certificateHash());
    const QUrl target =
        urlWithQuery(apiRouteUrl(ApiRoute::info, QStringLiteral("127.0.0.1"), port), query);
    // Owned by this frame, so it lasts until the request has ended. The prober's own fields are
    // read only before the await.
    std::unique_ptr<PeerHttpClient> client =
        createPeerHttpClient(ReadinessOptions{}.connectTimeoutMs, StoredSecurityContext{}, nullptr);
    std::optional<int> status;
    try {
        const PeerResponse response = co_await client->get(target);
        status = response.status;
    } catch (const PeerHttpError& e) {
        status = e.status();
    } catch (const std::exception&) {
    }
    co_return status;
}

// Read anew on each call, so a restart on another port shows at the next one.
std::optional<int> RunningServerStatus::runningServerPort() const {
    const std::optional<ServerState>& state = server_->state();
    if (!state) {
        return std::nullopt;
    }
    return state->port;
}

// A copy taken at the call: a scan that holds it keeps working on the same devices while the
// pairings change.
QList<PairedEndpoint> FavoritePairedDevices::pairedDevices() const {
    QList<PairedEndpoint> endpoints;
    for (const FavoriteDevice& device : paired_->state()) {
        endpoints.append(PairedEndpoint{device.fingerprint, device.ip, device.port});
    }
    return endpoints;
}

// Here and in the three methods below the late reference is resolved at the call, and the local
// pointer then holds the result across the await.
QCoro::Task<> LateMdnsControl::startMdnsAdvertising(int port) {
    const std::shared_ptr<MdnsDiscovery> mdns = mdns_();
    co_await mdns->startMdnsAdvertising(port);
}

QCoro::Task<> LateMdnsControl::stopMdnsAdvertising() {
    const std::shared_ptr<MdnsDiscovery> mdns = mdns_();
    co_await mdns->stopMdnsAdvertising();
}

QCoro::Task<> LateMdnsControl::startMdnsBrowse() {
    const std::shared_ptr<MdnsDiscovery> mdns = mdns_();
    co_await mdns->startMdnsBrowse();
}

QCoro::Task<> LateMdnsControl::stopMdnsBrowse() {
    const std::shared_ptr<MdnsDiscovery> mdns = mdns_();
    co_await mdns->stopMdnsBrowse();
}

QSet<QString> RegistryShowPeers::sessionPeerFingerprints() const {
    return registry_->sessionPeerFingerprints();
}

}  // namespace vf
