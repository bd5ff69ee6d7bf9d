#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/async_completion.h"
#include "app/net/discovery/nearby_registry.h"
#include "app/net/discovery/probe_queue.h"
#include "app/net/peers/wire_records.h"

namespace vf {

class PeerProbeClient;

// The nearby devices keyed by the address they were last reached at, in
// insertion order (a small ordered map: the list is short).
class DeviceMap {
  public:
    const QList<Device>& values() const { return devices_; }
    bool contains(const QString& ip) const { return indexOf(ip) >= 0; }
    std::optional<Device> value(const QString& ip) const;
    // Replaces the device at its address in place, or appends it.
    void put(const Device& device);
    bool remove(const QString& ip);
    bool isEmpty() const { return devices_.isEmpty(); }
    qsizetype size() const { return devices_.size(); }

    friend bool operator==(const DeviceMap&, const DeviceMap&) = default;

  private:
    qsizetype indexOf(const QString& ip) const;
    QList<Device> devices_;
};

struct NearbyDevicesState {
    QSet<QString> runningIps;  // local addresses whose /24 scan runs
    DeviceMap devices;
    bool scanningNow = false;
    bool discoverable = true;

    friend bool operator==(const NearbyDevicesState&, const NearbyDevicesState&) = default;
    QString toString() const;
};

// The one place that knows which peers are on the local network now.
// Devices enter only through upsertDevice (after an HTTPS exchange
// succeeded) and leave through removeDevice, the stale prune, replacement
// and clearNearbyDevices. Nothing here throws; mismatches go to the network
// log. It is the registry discovery works on: the presence store it keeps
// (times in µs of its clock) is the one the heartbeat reads and writes.
class NearbyDevicesNotifier : public QObject, public NearbyRegistry {
    Q_OBJECT
  public:
    static constexpr qint64 kPassiveWindowUs = 300LL * 1000 * 1000;
    static constexpr qint64 kStaleUs = 600LL * 1000 * 1000;
    static constexpr qint64 kPresencePruneEveryUs = 30LL * 1000 * 1000;
    // One probe per endpoint in this time (the probe queue's window).
    static constexpr qint64 kHelloReuseUs = 5LL * 1000 * 1000;
    // Presence kept of fingerprints seen passively but not registered; beyond
    // this the one with the oldest sighting is forgotten.
    static constexpr int kMaxUnregisteredPresence = 1024;

    using Clock = std::function<qint64()>;  // µs
    using LogSink = std::function<void(const QString&)>;
    using SessionPeers = std::function<QSet<QString>()>;

    // Without a probe client the probe operations answer none.
    NearbyDevicesNotifier(std::shared_ptr<PeerProbeClient> probeClient, LogSink networkLog,
                          Clock clock = {}, QObject* parent = nullptr);
    ~NearbyDevicesNotifier() override;

    const NearbyDevicesState& state() const { return state_; }

    // NearbyRegistry.
    bool discoverable() const override { return state_.discoverable; }
    bool scanningNow() const override { return state_.scanningNow; }
    void setScanningNow(bool scanning) override;
    QList<Device> devices() const override { return state_.devices.values(); }
    bool containsAddress(const QString& ip) const override { return state_.devices.contains(ip); }
    bool isRunningIp(const QString& localIp) const override {
        return state_.runningIps.contains(localIp);
    }
    void addRunningIp(const QString& localIp) override;
    void removeRunningIp(const QString& localIp) override;
    void upsertDevice(const Device& device) override;
    bool removeDevice(const QString& ip,
                      const std::optional<QString>& fingerprint = std::nullopt) override;
    void recordUdpSighting(const QString& fingerprint) override {
        recordSighting(fingerprint, SightingSource::udp);
    }
    void pruneStaleDevices() override;
    std::optional<DevicePresence> presence(const QString& fingerprint) const override;
    void markChecked(const QString& fingerprint, const DateTime& at) override;
    int addFailedCheck(const QString& fingerprint) override;
    // The last TCP contact, or a recent passive sighting, whichever is later.
    std::optional<DateTime> lastSeenOf(const Device& device, const DateTime& now) const override;
    QSet<QString> recheckQueue() const override { return recheckQueue_; }

    void recordSighting(const QString& fingerprint, SightingSource source);
    void recordMdnsSighting(const QString& fingerprint) {
        recordSighting(fingerprint, SightingSource::mdns);
    }
    // Forgets the DNS-SD sighting of the fingerprint (its service went away).
    void clearMdnsSighting(const QString& fingerprint);
    // Wants a heartbeat probe of the fingerprint before any other device.
    void queueRecheck(const QString& fingerprint) { recheckQueue_.insert(fingerprint); }
    // All presence kept, registered or not.
    const QHash<QString, DevicePresence>& presenceByFingerprint() const { return presence_; }

    std::optional<Device> findDeviceByFingerprint(const std::optional<QString>& fingerprint) const;
    // The peers of the running outgoing and incoming shows: never pruned,
    // never probed by the heartbeat.
    QSet<QString> sessionPeerFingerprints() const;
    void setSessionPeerSource(SessionPeers source) { sessionPeers_ = std::move(source); }

    void prunePresenceIfDue(qint64 now);
    void prunePresence(qint64 now);
    void dequeueRecheck(const QString& fingerprint);
    void clearNearbyDevices();
    void setRunningIps(QSet<QString> ips);

    // Probing (through the probe client).
    // GET info; on success the paired device with that fingerprint takes the
    // answer's alias, address and port. Does not register the device.
    QCoro::Task<std::optional<Device>> probeDevice(QString ip, int port,
                                                   std::optional<QString> expectedFingerprint);
    // A hello to ip:port through the probe queue, shared with one already
    // running there. Within 5 s of the last probe to the endpoint none is
    // sent: the device registered there answers, if any.
    QCoro::Task<std::optional<Device>> helloCandidate(QString ip, int port,
                                                      std::optional<QString> expectedFingerprint);
    // Probes a known device: true (and updated) when it still answers,
    // false (and removed) otherwise.
    QCoro::Task<bool> recheckDevice(Device device);
    // An info request with `announce`: probes the caller (through the probe
    // queue, at most once per endpoint in 5 s) and registers it.
    QCoro::Task<> registerAnnouncedPeer(QString ip, int port,
                                        std::optional<QString> announcedFingerprint);

    const QHash<QString, qint64>& lastSeenByIp() const { return lastSeenByIp_; }
    // The one-shot recheck timer; dropped when the queue empties.
    void setRecheckTimer(std::unique_ptr<QTimer> timer) { recheckTimer_ = std::move(timer); }
    bool hasRecheckTimer() const { return recheckTimer_ != nullptr; }
    // Called whenever the recheck queue becomes empty (the heartbeat then
    // drops its own recheck timer).
    void setRecheckQueueEmptied(std::function<void()> hook) {
        recheckQueueEmptied_ = std::move(hook);
    }
    qint64 now() const { return clock_(); }
    // The queue of the probes peers' messages cause.
    const ProbeQueue& probeQueue() const { return probeQueue_; }

  signals:
    void changed();

  private:
    void publish(NearbyDevicesState next);
    void log(const QString& text) const;
    void cancelRecheckTimer();
    void recheckQueueEmptied();
    QCoro::Task<std::optional<Device>> helloAndRegister(QString ip, int port,
                                                        std::optional<QString> expected);
    std::optional<Device> matchCachedFingerprint(const std::optional<Device>& device,
                                                 const std::optional<QString>& expected);
    QCoro::Task<> updatePairedAddress(const Device& device);
    void makeRoomForPresence(qint64 now);
    std::optional<qint64> lastSeenAt(const Device& device, qint64 now) const;

    std::shared_ptr<PeerProbeClient> probeClient_;
    LogSink networkLog_;
    Clock clock_;
    SessionPeers sessionPeers_;
    NearbyDevicesState state_;
    QHash<QString, std::shared_ptr<AsyncCompletion>> helloInFlight_;
    QHash<QString, qint64> lastSeenByIp_;
    QHash<QString, DevicePresence> presence_;
    QSet<QString> recheckQueue_;
    std::optional<qint64> lastPresencePruneAt_;
    std::unique_ptr<QTimer> recheckTimer_;
    std::function<void()> recheckQueueEmptied_;
    ProbeQueue probeQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<NearbyDevicesNotifier> nearbyDevicesProvider;

}  // namespace vf
