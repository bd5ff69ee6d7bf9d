#pragma once

#include <memory>

#include "app/base/late.h"
#include "app/net/discovery/discovery_seams.h"

namespace vf {

class MdnsDiscovery;
class FavoriteDevicesNotifier;
class ServerNotifier;
class NearbyDevicesNotifier;
class PeerProbeClient;

// Probes through the peer probe client and the registry's own probe and
// hello; this device's info route through a fresh client that accepts any
// certificate (it is our own).
class RegistryPeerProber : public PeerProber {
  public:
    RegistryPeerProber(std::shared_ptr<NearbyDevicesNotifier> registry,
                       std::shared_ptr<PeerProbeClient> probeClient);

    QCoro::Task<std::optional<Device>> fetchPeerInfo(
        bool announce, QString ip, int port, std::optional<QString> expectedFingerprint) override;
    QCoro::Task<std::optional<Device>> probeDevice(
        QString ip, int port, std::optional<QString> expectedFingerprint) override;
    QCoro::Task<std::optional<Device>> helloCandidate(
        QString ip, int port, std::optional<QString> expectedFingerprint) override;
    QCoro::Task<std::optional<int>> ownInfoStatus(int port) override;

  private:
    std::shared_ptr<NearbyDevicesNotifier> registry_;
    std::shared_ptr<PeerProbeClient> probeClient_;
};

// The port of the running server, if any.
class RunningServerStatus : public ServerStatus {
  public:
    explicit RunningServerStatus(std::shared_ptr<ServerNotifier> server)
        : server_(std::move(server)) {}
    std::optional<int> runningServerPort() const override;

  private:
    std::shared_ptr<ServerNotifier> server_;
};

// The peers of the running shows, as the registry knows them.
class RegistryShowPeers : public ShowPeers {
  public:
    explicit RegistryShowPeers(std::shared_ptr<NearbyDevicesNotifier> registry)
        : registry_(std::move(registry)) {}
    QSet<QString> sessionPeerFingerprints() const override;

  private:
    std::shared_ptr<NearbyDevicesNotifier> registry_;
};

// The endpoints of the paired devices.
class FavoritePairedDevices : public PairedDevicesSource {
  public:
    explicit FavoritePairedDevices(std::shared_ptr<FavoriteDevicesNotifier> paired)
        : paired_(std::move(paired)) {}
    QList<PairedEndpoint> pairedDevices() const override;

  private:
    std::shared_ptr<FavoriteDevicesNotifier> paired_;
};

// DNS-SD, read when first used (it reads discovery itself, so it cannot be
// built before the discovery context).
class LateMdnsControl : public MdnsControl {
  public:
    explicit LateMdnsControl(Late<MdnsDiscovery> mdns) : mdns_(std::move(mdns)) {}
    QCoro::Task<> startMdnsAdvertising(int port) override;
    QCoro::Task<> stopMdnsAdvertising() override;
    QCoro::Task<> startMdnsBrowse() override;
    QCoro::Task<> stopMdnsBrowse() override;

  private:
    Late<MdnsDiscovery> mdns_;
};

}  // namespace vf
