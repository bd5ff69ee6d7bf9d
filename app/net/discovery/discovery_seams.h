#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/clock.h"
#include "app/net/discovery/discovery_timings.h"
#include "app/net/discovery/nearby_registry.h"
#include "app/net/peers/wire_records.h"
#include "app/settings/settings_state.h"

namespace vf {

class NetworkLogNotifier;

// The HTTPS exchanges with peers. None of them fails: a peer that does not
// answer, answers wrongly or with another identity gives no device.
class PeerProber {
  public:
    virtual ~PeerProber() = default;
    // GET of the peer's info route; with an expected fingerprint the peer
    // must be that device.
    virtual QCoro::Task<std::optional<Device>> fetchPeerInfo(
        bool announce, QString ip, int port, std::optional<QString> expectedFingerprint) = 0;
    // fetchPeerInfo without announcing, and on success the paired device's
    // address updated; does not register the device.
    virtual QCoro::Task<std::optional<Device>> probeDevice(
        QString ip, int port, std::optional<QString> expectedFingerprint) = 0;
    // A deduplicated, throttled hello that registers the device on success.
    virtual QCoro::Task<std::optional<Device>> helloCandidate(
        QString ip, int port, std::optional<QString> expectedFingerprint) = 0;
    // Status of this device's own info route at 127.0.0.1:`port`, asked with
    // its own fingerprint as `deviceId`; none when no reply came.
    virtual QCoro::Task<std::optional<int>> ownInfoStatus(int port) = 0;
};

// The running HTTPS server, when there is one.
class ServerStatus {
  public:
    virtual ~ServerStatus() = default;
    virtual std::optional<int> runningServerPort() const = 0;
};

// The peers of a running show: never probed, never dropped.
class ShowPeers {
  public:
    virtual ~ShowPeers() = default;
    virtual QSet<QString> sessionPeerFingerprints() const = 0;
};

// A paired device's last known endpoint.
struct PairedEndpoint {
    QString fingerprint;
    QString ip;
    int port = 0;

    friend bool operator==(const PairedEndpoint&, const PairedEndpoint&) = default;
};

class PairedDevicesSource {
  public:
    virtual ~PairedDevicesSource() = default;
    // In the paired-devices list's order.
    virtual QList<PairedEndpoint> pairedDevices() const = 0;
};

// DNS-SD advertising and browsing.
class MdnsControl {
  public:
    virtual ~MdnsControl() = default;
    virtual QCoro::Task<> startMdnsAdvertising(int port) = 0;
    virtual QCoro::Task<> stopMdnsAdvertising() = 0;
    // Completes when the browse has been (re)started.
    virtual QCoro::Task<> startMdnsBrowse() = 0;
    // Completes when the queued stop has run.
    virtual QCoro::Task<> stopMdnsBrowse() = 0;
};

// Everything discovery reads and calls outside itself. Every member is set.
struct DiscoveryContext {
    std::shared_ptr<Clock> clock;
    DiscoveryTimings timings;
    DiscoveryLimits limits;
    std::function<SettingsState()> settings;
    std::function<QString()> ownFingerprint;
    std::function<QStringList()> legacyScanAddresses;
    std::shared_ptr<NetworkLogNotifier> networkLog;
    std::shared_ptr<NearbyRegistry> registry;
    std::shared_ptr<PeerProber> prober;
    std::shared_ptr<ServerStatus> server;
    std::shared_ptr<ShowPeers> showPeers;
    std::shared_ptr<PairedDevicesSource> pairedDevices;
    std::shared_ptr<MdnsControl> mdns;

    bool serverRunning() const { return server->runningServerPort().has_value(); }
    void appendNetworkLog(const QString& text) const;
};

}  // namespace vf
