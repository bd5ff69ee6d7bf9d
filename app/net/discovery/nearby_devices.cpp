#include "app/net/discovery/nearby_devices.h"

#include <QStringList>

#include "app/base/date_time.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/favorite_devices_notifier.h"

namespace vf {

qsizetype DeviceMap::indexOf(const QString& ip) const {
    for (qsizetype i = 0; i < devices_.size(); ++i) {
        if (devices_[i].ip == ip) {
            return i;
        }
    }
    return -1;
}

std::optional<Device> DeviceMap::value(const QString& ip) const {
    const qsizetype i = indexOf(ip);
    return i < 0 ? std::nullopt : std::optional<Device>(devices_[i]);
}

void DeviceMap::put(const Device& device) {
    const qsizetype i = indexOf(device.ip);
    if (i < 0) {
        devices_.append(device);
    } else {
        devices_[i] = device;
    }
}

bool DeviceMap::remove(const QString& ip) {
    const qsizetype i = indexOf(ip);
    if (i < 0) {
        return false;
    }
    devices_.removeAt(i);
    return true;
}

QString NearbyDevicesState::toString() const {
    QStringList ips(runningIps.begin(), runningIps.end());
    ips.sort();
    QStringList list;
    for (const Device& d : devices.values()) {
        list << d.ip + QStringLiteral(": ") + d.toString();
    }
    return QStringLiteral("NearbyDevicesState(runningIps: {") + ips.join(QStringLiteral(", ")) +
           QStringLiteral("}, devices: {") + list.join(QStringLiteral(", ")) +
           QStringLiteral("}, scanningNow: ") +
           (scanningNow ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", discoverable: ") +
           (discoverable ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
}

namespace {

DateTime atMicros(qint64 micros) {
    return DateTime::fromMicros(micros, false);
}

std::optional<qint64> micros(const std::optional<DateTime>& at) {
    if (!at) {
        return std::nullopt;
    }
    return at->microsSinceEpoch;
}

std::optional<qint64> latestPassiveMicros(const DevicePresence& presence) {
    return micros(latestPassiveSighting(presence));
}

bool recentlySeenPassively(const DevicePresence& presence, qint64 now) {
    const auto latest = latestPassiveMicros(presence);
    return latest && now - *latest <= NearbyDevicesNotifier::kPassiveWindowUs;
}

ProbeQueueLimits probeQueueLimits() {
    ProbeQueueLimits limits;
    limits.endpointWindowUs = NearbyDevicesNotifier::kHelloReuseUs;
    return limits;
}

}  // namespace

NearbyDevicesNotifier::NearbyDevicesNotifier(std::shared_ptr<PeerProbeClient> probeClient,
                                             LogSink networkLog, Clock clock, QObject* parent)
    : QObject(parent),
      probeClient_(std::move(probeClient)),
      networkLog_(std::move(networkLog)),
      clock_(clock ? std::move(clock)
                   : Clock([] { return DateTime::nowLocal().microsSinceEpoch; })),
      probeQueue_(clock_, probeQueueLimits()) {}

NearbyDevicesNotifier::~NearbyDevicesNotifier() {
    *alive_ = false;
    cancelRecheckTimer();
}

void NearbyDevicesNotifier::publish(NearbyDevicesState next) {
    state_ = std::move(next);
    emit changed();
}

void NearbyDevicesNotifier::log(const QString& text) const {
    if (networkLog_) {
        networkLog_(text);
    }
}

void NearbyDevicesNotifier::cancelRecheckTimer() {
    if (recheckTimer_) {
        recheckTimer_->stop();
        recheckTimer_.reset();
    }
}

void NearbyDevicesNotifier::recheckQueueEmptied() {
    cancelRecheckTimer();
    if (recheckQueueEmptied_) {
        recheckQueueEmptied_();
    }
}

void NearbyDevicesNotifier::upsertDevice(const Device& device) {
    const qint64 t = now();
    lastSeenByIp_[device.ip] = t;
    DevicePresence& presence = presence_[device.fingerprint];
    presence.lastTcpSeen = atMicros(t);
    presence.lastCheck = atMicros(t);
    presence.failedChecks = 0;
    dequeueRecheck(device.fingerprint);

    std::optional<Device> existing;
    for (const Device& d : state_.devices.values()) {
        if (d.fingerprint == device.fingerprint) {
            existing = d;
            break;
        }
    }
    if (existing == device) {
        return;
    }
    NearbyDevicesState next = state_;
    if (existing && existing->ip != device.ip) {
        lastSeenByIp_.remove(existing->ip);
        next.devices.remove(existing->ip);
        next.devices.put(device);
        publish(std::move(next));
        log(QStringLiteral("[TCP] Updated ") + sanitizeLogText(device.alias) +
            QStringLiteral(", ") + existing->ip + QStringLiteral(" => ") + device.ip);
        return;
    }
    next.devices.put(device);
    publish(std::move(next));
    log((existing ? QStringLiteral("[TCP] Updated ") : QStringLiteral("[TCP] Discovered ")) +
        sanitizeLogText(device.alias) + QStringLiteral(", ") + device.ip);
}

bool NearbyDevicesNotifier::removeDevice(const QString& ip,
                                         const std::optional<QString>& fingerprint) {
    const std::optional<Device> device = state_.devices.value(ip);
    if (!device) {
        return false;
    }
    if (fingerprint && fingerprint->compare(device->fingerprint, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("[UDP] Ignored exit announcement from ") + ip +
            QStringLiteral(" with mismatched fingerprint"));
        return false;
    }
    lastSeenByIp_.remove(ip);
    NearbyDevicesState next = state_;
    next.devices.remove(ip);
    publish(std::move(next));
    dequeueRecheck(device->fingerprint);
    presence_.remove(device->fingerprint);
    return true;
}

void NearbyDevicesNotifier::recordSighting(const QString& fingerprint, SightingSource source) {
    if (fingerprint.isEmpty()) {
        return;
    }
    const qint64 t = now();
    prunePresenceIfDue(t);
    if (!presence_.contains(fingerprint)) {
        makeRoomForPresence(t);
    }
    DevicePresence& presence = presence_[fingerprint];
    if (source == SightingSource::mdns) {
        presence.lastMdnsSeen = atMicros(t);
    } else {
        presence.lastUdpSeen = atMicros(t);
    }
}

void NearbyDevicesNotifier::clearMdnsSighting(const QString& fingerprint) {
    if (const auto it = presence_.find(fingerprint); it != presence_.end()) {
        it->lastMdnsSeen.reset();
    }
}

std::optional<DevicePresence> NearbyDevicesNotifier::presence(const QString& fingerprint) const {
    const auto it = presence_.constFind(fingerprint);
    if (it == presence_.cend()) {
        return std::nullopt;
    }
    return *it;
}

void NearbyDevicesNotifier::markChecked(const QString& fingerprint, const DateTime& at) {
    presence_[fingerprint].lastCheck = atMicros(at.microsSinceEpoch);
}

int NearbyDevicesNotifier::addFailedCheck(const QString& fingerprint) {
    return ++presence_[fingerprint].failedChecks;
}

std::optional<Device> NearbyDevicesNotifier::findDeviceByFingerprint(
    const std::optional<QString>& fingerprint) const {
    if (!fingerprint || fingerprint->isEmpty()) {
        return std::nullopt;
    }
    for (const Device& d : state_.devices.values()) {
        if (d.fingerprint.compare(*fingerprint, Qt::CaseInsensitive) == 0) {
            return d;
        }
    }
    return std::nullopt;
}

QSet<QString> NearbyDevicesNotifier::sessionPeerFingerprints() const {
    return sessionPeers_ ? sessionPeers_() : QSet<QString>{};
}

std::optional<DateTime> NearbyDevicesNotifier::lastSeenOf(const Device& device,
                                                          const DateTime& now) const {
    const std::optional<qint64> seen = lastSeenAt(device, now.microsSinceEpoch);
    if (!seen) {
        return std::nullopt;
    }
    return atMicros(*seen);
}

std::optional<qint64> NearbyDevicesNotifier::lastSeenAt(const Device& device, qint64 t) const {
    std::optional<qint64> tcp;
    const auto presence = presence_.constFind(device.fingerprint);
    if (const auto it = lastSeenByIp_.constFind(device.ip); it != lastSeenByIp_.cend()) {
        tcp = *it;
    } else if (presence != presence_.cend()) {
        tcp = micros(presence->lastTcpSeen);
    }
    std::optional<qint64> passive;
    if (presence != presence_.cend() && recentlySeenPassively(*presence, t)) {
        passive = latestPassiveMicros(*presence);
    }
    if (tcp && passive) {
        return std::max(*tcp, *passive);
    }
    return tcp ? tcp : passive;
}

void NearbyDevicesNotifier::pruneStaleDevices() {
    const qint64 t = now();
    prunePresence(t);
    if (state_.devices.isEmpty()) {
        return;
    }
    const QSet<QString> exempt = sessionPeerFingerprints();
    QList<Device> stale;
    for (const Device& d : state_.devices.values()) {
        if (exempt.contains(d.fingerprint)) {
            continue;
        }
        const auto seen = lastSeenAt(d, t);
        if (!seen || t - *seen > kStaleUs) {
            stale << d;
        }
    }
    if (stale.isEmpty()) {
        return;
    }
    NearbyDevicesState next = state_;
    for (const Device& d : stale) {
        lastSeenByIp_.remove(d.ip);
        presence_.remove(d.fingerprint);
        recheckQueue_.remove(d.fingerprint);
        next.devices.remove(d.ip);
    }
    if (recheckQueue_.isEmpty()) {
        recheckQueueEmptied();
    }
    publish(std::move(next));
}

void NearbyDevicesNotifier::prunePresenceIfDue(qint64 t) {
    if (!lastPresencePruneAt_ || t - *lastPresencePruneAt_ >= kPresencePruneEveryUs) {
        lastPresencePruneAt_ = t;
        prunePresence(t);
    }
}

void NearbyDevicesNotifier::prunePresence(qint64 t) {
    QSet<QString> known;
    for (const Device& d : state_.devices.values()) {
        known.insert(d.fingerprint);
    }
    for (auto it = presence_.begin(); it != presence_.end();) {
        const auto latest = latestPassiveMicros(*it);
        if (!known.contains(it.key()) && (!latest || t - *latest > kPassiveWindowUs)) {
            it = presence_.erase(it);
        } else {
            ++it;
        }
    }
}

void NearbyDevicesNotifier::makeRoomForPresence(qint64 t) {
    QSet<QString> known;
    for (const Device& d : state_.devices.values()) {
        known.insert(d.fingerprint);
    }
    qsizetype unregistered = 0;
    for (auto it = presence_.cbegin(); it != presence_.cend(); ++it) {
        unregistered += known.contains(it.key()) ? 0 : 1;
    }
    if (unregistered < kMaxUnregisteredPresence) {
        return;
    }
    prunePresence(t);
    unregistered = 0;
    for (auto it = presence_.cbegin(); it != presence_.cend(); ++it) {
        unregistered += known.contains(it.key()) ? 0 : 1;
    }
    while (unregistered >= kMaxUnregisteredPresence) {
        auto oldest = presence_.end();
        for (auto it = presence_.begin(); it != presence_.end(); ++it) {
            if (known.contains(it.key())) {
                continue;
            }
            if (oldest == presence_.end() ||
                latestPassiveMicros(*it).value_or(0) < latestPassiveMicros(*oldest).value_or(0)) {
                oldest = it;
            }
        }
        if (oldest == presence_.end()) {
            return;
        }
        presence_.erase(oldest);
        --unregistered;
    }
}

void NearbyDevicesNotifier::dequeueRecheck(const QString& fingerprint) {
    recheckQueue_.remove(fingerprint);
    if (recheckQueue_.isEmpty()) {
        recheckQueueEmptied();
    }
}

void NearbyDevicesNotifier::clearNearbyDevices() {
    lastSeenByIp_.clear();
    presence_.clear();
    recheckQueue_.clear();
    recheckQueueEmptied();
    NearbyDevicesState next = state_;
    next.devices = DeviceMap{};
    publish(std::move(next));
}

void NearbyDevicesNotifier::setScanningNow(bool scanning) {
    if (state_.scanningNow == scanning) {
        return;
    }
    NearbyDevicesState next = state_;
    next.scanningNow = scanning;
    publish(std::move(next));
}

void NearbyDevicesNotifier::addRunningIp(const QString& localIp) {
    QSet<QString> ips = state_.runningIps;
    ips.insert(localIp);
    setRunningIps(std::move(ips));
}

void NearbyDevicesNotifier::removeRunningIp(const QString& localIp) {
    QSet<QString> ips = state_.runningIps;
    ips.remove(localIp);
    setRunningIps(std::move(ips));
}

void NearbyDevicesNotifier::setRunningIps(QSet<QString> ips) {
    if (state_.runningIps == ips) {
        return;
    }
    NearbyDevicesState next = state_;
    next.runningIps = std::move(ips);
    publish(std::move(next));
}

QCoro::Task<> NearbyDevicesNotifier::updatePairedAddress(const Device& device) {
    if (!probeClient_) {
        co_return;
    }
    try {
        FavoriteDevicesNotifier& paired = probeClient_->pairedDevices();
        co_await paired.updateFavoriteAddress(device.fingerprint, device.alias, device.ip,
                                              device.port);
    } catch (const std::exception& e) {
        loggers::nearbyDevices().warning(QStringLiteral("Updating the paired device failed"),
                                         QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::probeDevice(
    QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!state_.discoverable || !probeClient_) {
        co_return std::nullopt;
    }
    loggers::nearbyDevices().fine(QStringLiteral("Requesting ") + ip);
    auto alive = alive_;
    std::optional<Device> device =
        co_await probeClient_->fetchPeerInfo(false, ip, port, expectedFingerprint);
    if (!*alive) {
        co_return std::nullopt;
    }
    if (device && state_.discoverable) {
        co_await updatePairedAddress(*device);
    }
    co_return device;
}

std::optional<Device> NearbyDevicesNotifier::matchCachedFingerprint(
    const std::optional<Device>& device, const std::optional<QString>& expected) {
    if (!device || !expected) {
        return device;
    }
    if (device->fingerprint.compare(*expected, Qt::CaseInsensitive) == 0) {
        return device;
    }
    log(QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from ") + device->ip +
        QStringLiteral(": expected ") + sanitizeLogText(*expected) + QStringLiteral(", got ") +
        sanitizeLogText(device->fingerprint));
    return std::nullopt;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::helloCandidate(
    QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!state_.discoverable) {
        co_return std::nullopt;
    }
    const QString key = ip + QStringLiteral(":") + QString::number(port);
    auto alive = alive_;
    if (const auto running = helloInFlight_.value(key)) {
        co_await running->waitIgnoringFailure(AsyncCompletion::Resume::FromEventLoop);
        if (!*alive) {
            co_return std::nullopt;
        }
        co_return matchCachedFingerprint(state_.devices.value(ip), expectedFingerprint);
    }
    if (!probeQueue_.admit(key)) {
        // Probed within the window: what is registered there answers.
        std::optional<Device> registered = state_.devices.value(ip);
        if (registered && registered->port != port) {
            registered.reset();
        }
        co_return matchCachedFingerprint(registered, expectedFingerprint);
    }
    auto flight = AsyncCompletion::create();
    helloInFlight_.insert(key, flight);
    std::optional<Device> result;
    try {
        const std::optional<ProbeQueue::Slot> slot = co_await probeQueue_.acquire(ip);
        if (slot && *alive) {
            result = co_await helloAndRegister(ip, port, expectedFingerprint);
        }
    } catch (const std::exception& e) {
        loggers::nearbyDevices().warning(
            QStringLiteral("Hello to ") + key + QStringLiteral(" failed"),
            QString::fromUtf8(e.what()));
    }
    if (*alive && helloInFlight_.value(key) == flight) {
        helloInFlight_.remove(key);
    }
    flight->finish();
    co_return result;
}

QCoro::Task<std::optional<Device>> NearbyDevicesNotifier::helloAndRegister(
    QString ip, int port, std::optional<QString> expected) {
    if (!state_.discoverable || !probeClient_) {
        co_return std::nullopt;
    }
    loggers::nearbyDevices().fine(QStringLiteral("Sending /HELLO to ") + ip);
    auto alive = alive_;
    std::optional<Device> device = co_await probeClient_->sendHello(expected, ip, port);
    if (!*alive) {
        co_return std::nullopt;
    }
    if (device && state_.discoverable) {
        upsertDevice(*device);
        co_await updatePairedAddress(*device);
    }
    co_return device;
}

QCoro::Task<bool> NearbyDevicesNotifier::recheckDevice(Device device) {
    auto alive = alive_;
    const std::optional<Device> result =
        co_await probeDevice(device.ip, device.port, device.fingerprint);
    if (!*alive) {
        co_return false;
    }
    if (!result) {
        removeDevice(device.ip);
        co_return false;
    }
    upsertDevice(*result);
    co_return true;
}

QCoro::Task<> NearbyDevicesNotifier::registerAnnouncedPeer(
    QString ip, int port, std::optional<QString> announcedFingerprint) {
    if (!state_.discoverable) {
        co_return;
    }
    if (const auto known = state_.devices.value(ip); known && known->port == port) {
        if (!announcedFingerprint ||
            announcedFingerprint->compare(known->fingerprint, Qt::CaseInsensitive) == 0) {
            co_return;
        }
    }
    if (!probeQueue_.admit(ip + QStringLiteral(":") + QString::number(port))) {
        co_return;
    }
    auto alive = alive_;
    const std::optional<ProbeQueue::Slot> slot = co_await probeQueue_.acquire(ip);
    if (!*alive || !slot) {
        co_return;
    }
    const std::optional<Device> device = co_await probeDevice(ip, port, announcedFingerprint);
    if (*alive && device && state_.discoverable) {
        upsertDevice(*device);
    }
}

}  // namespace vf
