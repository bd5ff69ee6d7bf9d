#include "app/net/discovery/registry_discovery.h"

#include <QUrlQuery>

#include "app/net/discovery/mdns/mdns_discovery.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/server/server_notifier.h"

namespace vf {

namespace {

std::optional<DateTime> toDateTime(const std::optional<qint64>& micros) {
    if (!micros) {
        return std::nullopt;
    }
    return DateTime::fromMicros(*micros, false);
}

}  // namespace

RegistryDiscoveryView::RegistryDiscoveryView(std::shared_ptr<NearbyDevicesNotifier> registry)
    : registry_(std::move(registry)) {}

bool RegistryDiscoveryView::discoverable() const {
    return registry_->state().discoverable;
}

bool RegistryDiscoveryView::scanningNow() const {
    return registry_->state().scanningNow;
}

void RegistryDiscoveryView::setScanningNow(bool scanning) {
    registry_->setScanningNow(scanning);
}

QList<Device> RegistryDiscoveryView::devices() const {
    return registry_->state().devices.values();
}

bool RegistryDiscoveryView::containsAddress(const QString& ip) const {
    return registry_->containsAddress(ip);
}

bool RegistryDiscoveryView::isRunningIp(const QString& localIp) const {
    return registry_->state().runningIps.contains(localIp);
}

void RegistryDiscoveryView::addRunningIp(const QString& localIp) {
    QSet<QString> ips = registry_->state().runningIps;
    ips.insert(localIp);
    registry_->setRunningIps(std::move(ips));
}

void RegistryDiscoveryView::removeRunningIp(const QString& localIp) {
    QSet<QString> ips = registry_->state().runningIps;
    ips.remove(localIp);
    registry_->setRunningIps(std::move(ips));
}

void RegistryDiscoveryView::upsertDevice(const Device& device) {
    registry_->upsertDevice(device);
}

bool RegistryDiscoveryView::removeDevice(const QString& ip,
                                         const std::optional<QString>& fingerprint) {
    return registry_->removeDevice(ip, fingerprint);
}

void RegistryDiscoveryView::recordUdpSighting(const QString& fingerprint) {
    registry_->recordUdpSighting(fingerprint);
}

void RegistryDiscoveryView::pruneStaleDevices() {
    registry_->pruneStaleDevices();
}

std::optional<HeartbeatPresence> RegistryDiscoveryView::presence(const QString& fingerprint) const {
    const auto& store = registry_->presenceByFingerprint();
    const auto it = store.constFind(fingerprint);
    if (it == store.cend()) {
        return std::nullopt;
    }
    HeartbeatPresence presence;
    presence.lastTcpSeen = toDateTime(it->lastTcpSeen);
    presence.lastMdnsSeen = toDateTime(it->lastMdnsSeen);
    presence.lastUdpSeen = toDateTime(it->lastUdpSeen);
    presence.lastCheck = toDateTime(it->lastCheck);
    presence.failedChecks = it->failedChecks;
    return presence;
}

void RegistryDiscoveryView::markChecked(const QString& fingerprint, const DateTime& at) {
    registry_->presenceByFingerprint()[fingerprint].lastCheck = at.microsSinceEpoch;
}

int RegistryDiscoveryView::addFailedCheck(const QString& fingerprint) {
    return ++registry_->presenceByFingerprint()[fingerprint].failedChecks;
}

std::optional<DateTime> RegistryDiscoveryView::lastSeenOf(const Device& device,
                                                          const DateTime& now) const {
    return toDateTime(registry_->lastSeenOf(device, now.microsSinceEpoch));
}

QSet<QString> RegistryDiscoveryView::recheckQueue() const {
    return registry_->recheckQueue();
}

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

QCoro::Task<std::optional<int>> RegistryPeerProber::ownInfoStatus(int port) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), probeClient_->certificateHash());
    const QUrl target =
        urlWithQuery(apiRouteUrl(ApiRoute::info, QStringLiteral("127.0.0.1"), port), query);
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

std::optional<int> RunningServerStatus::runningServerPort() const {
    const std::optional<ServerState>& state = container_.read(serverProvider).state();
    if (!state) {
        return std::nullopt;
    }
    return state->port;
}

QList<PairedEndpoint> FavoritePairedDevices::pairedDevices() const {
    QList<PairedEndpoint> endpoints;
    for (const FavoriteDevice& device : container_.read(favoriteDevicesProvider).state()) {
        endpoints.append(PairedEndpoint{device.fingerprint, device.ip, device.port});
    }
    return endpoints;
}

QCoro::Task<> ContainerMdnsControl::startMdnsAdvertising(int port) {
    const std::shared_ptr<MdnsDiscovery> mdns = container_.readShared(mdnsProvider);
    co_await mdns->startMdnsAdvertising(port);
}

QCoro::Task<> ContainerMdnsControl::stopMdnsAdvertising() {
    const std::shared_ptr<MdnsDiscovery> mdns = container_.readShared(mdnsProvider);
    co_await mdns->stopMdnsAdvertising();
}

QCoro::Task<> ContainerMdnsControl::startMdnsBrowse() {
    const std::shared_ptr<MdnsDiscovery> mdns = container_.readShared(mdnsProvider);
    co_await mdns->startMdnsBrowse();
}

QCoro::Task<> ContainerMdnsControl::stopMdnsBrowse() {
    const std::shared_ptr<MdnsDiscovery> mdns = container_.readShared(mdnsProvider);
    co_await mdns->stopMdnsBrowse();
}

QSet<QString> RegistryShowPeers::sessionPeerFingerprints() const {
    return registry_->sessionPeerFingerprints();
}

}  // namespace vf
