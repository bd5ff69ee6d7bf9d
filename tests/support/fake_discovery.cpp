#include "tests/support/fake_discovery.h"

#include <stdexcept>

namespace vf::test {

// FakeNearbyRegistry

void FakeNearbyRegistry::setScanningNow(bool scanning) {
    scanning_ = scanning;
    scanningChanges.append(scanning);
}

bool FakeNearbyRegistry::containsAddress(const QString& ip) const {
    return deviceAt(ip).has_value();
}

std::optional<Device> FakeNearbyRegistry::deviceAt(const QString& ip) const {
    for (const Device& device : devices_) {
        if (device.ip == ip) {
            return device;
        }
    }
    return std::nullopt;
}

void FakeNearbyRegistry::addRunningIp(const QString& localIp) {
    runningIps_.insert(localIp);
    runningIpsChanges.append(QLatin1Char('+') + localIp);
}

void FakeNearbyRegistry::removeRunningIp(const QString& localIp) {
    runningIps_.remove(localIp);
    runningIpsChanges.append(QLatin1Char('-') + localIp);
}

void FakeNearbyRegistry::dequeueRecheck(const QString& fingerprint) {
    queue_.remove(fingerprint);
    if (queue_.isEmpty() && onRecheckQueueEmptied) {
        onRecheckQueueEmptied();
    }
}

void FakeNearbyRegistry::upsertDevice(const Device& device) {
    ++upsertCount;
    const DateTime now = clock_.now();
    lastSeenByIp_.insert(device.ip, now);
    DevicePresence& p = presence_[device.fingerprint];
    p.lastTcpSeen = now;
    p.lastCheck = now;
    p.failedChecks = 0;
    dequeueRecheck(device.fingerprint);
    int existing = -1;
    for (int i = 0; i < devices_.size(); ++i) {
        if (devices_.at(i).fingerprint == device.fingerprint) {
            existing = i;
            break;
        }
    }
    if (existing >= 0 && devices_.at(existing) == device) {
        return;
    }
    if (existing >= 0 && devices_.at(existing).ip != device.ip) {
        const QString oldIp = devices_.at(existing).ip;
        lastSeenByIp_.remove(oldIp);
        devices_.removeAt(existing);
    }
    for (int i = 0; i < devices_.size(); ++i) {
        if (devices_.at(i).ip == device.ip) {
            devices_[i] = device;
            log_.appendNetworkLog(QStringLiteral("[TCP] Updated ") + device.alias +
                                  QStringLiteral(", ") + device.ip);
            return;
        }
    }
    devices_.append(device);
    log_.appendNetworkLog(
        (existing >= 0 ? QStringLiteral("[TCP] Updated ") : QStringLiteral("[TCP] Discovered ")) +
        device.alias + QStringLiteral(", ") + device.ip);
}

bool FakeNearbyRegistry::removeDevice(const QString& ip,
                                      const std::optional<QString>& fingerprint) {
    const std::optional<Device> device = deviceAt(ip);
    if (!device) {
        return false;
    }
    if (fingerprint && device->fingerprint.compare(*fingerprint, Qt::CaseInsensitive) != 0) {
        log_.appendNetworkLog(QStringLiteral("[UDP] Ignored exit announcement from ") + ip +
                              QStringLiteral(" with mismatched fingerprint"));
        return false;
    }
    lastSeenByIp_.remove(ip);
    devices_.removeIf([&](const Device& d) { return d.ip == ip; });
    dequeueRecheck(device->fingerprint);
    presence_.remove(device->fingerprint);
    return true;
}

void FakeNearbyRegistry::recordUdpSighting(const QString& fingerprint) {
    if (!fingerprint.isEmpty()) {
        presence_[fingerprint].lastUdpSeen = clock_.now();
    }
}

void FakeNearbyRegistry::recordMdnsSighting(const QString& fingerprint) {
    if (!fingerprint.isEmpty()) {
        presence_[fingerprint].lastMdnsSeen = clock_.now();
    }
}

void FakeNearbyRegistry::pruneStaleDevices() {
    if (failPrune) {
        throw std::runtime_error("prune failed");
    }
    const DateTime now = clock_.now();
    QSet<QString> known;
    for (const Device& device : devices_) {
        known.insert(device.fingerprint);
    }
    for (auto it = presence_.begin(); it != presence_.end();) {
        if (!known.contains(it.key()) && !recentlySeenPassively(it.value(), now, timings_)) {
            it = presence_.erase(it);
        } else {
            ++it;
        }
    }
    const QSet<QString> exempt = showPeers_.sessionPeerFingerprints();
    QList<Device> stale;
    for (const Device& device : devices_) {
        const std::optional<DateTime> seen = lastSeenOf(device, now);
        if (!exempt.contains(device.fingerprint) &&
            (!seen || olderThan(*seen, now, timings_.silenceBeforeRemovalMs))) {
            stale.append(device);
        }
    }
    for (const Device& device : stale) {
        lastSeenByIp_.remove(device.ip);
        presence_.remove(device.fingerprint);
        queue_.remove(device.fingerprint);
        devices_.removeIf([&](const Device& d) { return d.ip == device.ip; });
    }
    if (!stale.isEmpty() && queue_.isEmpty() && onRecheckQueueEmptied) {
        onRecheckQueueEmptied();
    }
}

std::optional<DevicePresence> FakeNearbyRegistry::presence(const QString& fingerprint) const {
    auto it = presence_.constFind(fingerprint);
    if (it == presence_.cend()) {
        return std::nullopt;
    }
    return it.value();
}

DevicePresence& FakeNearbyRegistry::presenceFor(const QString& fingerprint) {
    return presence_[fingerprint];
}

std::optional<DateTime> FakeNearbyRegistry::lastSeenOf(const Device& device,
                                                       const DateTime& now) const {
    const std::optional<DevicePresence> p = presence(device.fingerprint);
    std::optional<DateTime> tcp;
    if (lastSeenByIp_.contains(device.ip)) {
        tcp = lastSeenByIp_.value(device.ip);
    } else if (p) {
        tcp = p->lastTcpSeen;
    }
    std::optional<DateTime> passive;
    if (p && recentlySeenPassively(*p, now, timings_)) {
        passive = latestPassiveSighting(*p);
    }
    if (tcp && passive) {
        return tcp->microsSinceEpoch >= passive->microsSinceEpoch ? tcp : passive;
    }
    return tcp ? tcp : passive;
}

// FakePeerProber

QCoro::Task<std::optional<Device>> FakePeerProber::answer(QString kind, QString ip, int port,
                                                          std::optional<QString> expected) {
    calls.append(Call{kind, ip, port, expected, clock_.elapsedMs()});
    const Answer entry = answers.value(ip);
    const QString subnet = ip.section(QLatin1Char('.'), 0, 2);
    ++inFlight;
    maxInFlight = std::max(maxInFlight, inFlight);
    const int inSubnet = ++inFlightBySubnet[subnet];
    maxInFlightBySubnet[subnet] = std::max(maxInFlightBySubnet.value(subnet), inSubnet);
    const qint64 latency = entry.latencyMs < 0 ? defaultLatencyMs : entry.latencyMs;
    co_await delayMilliseconds(clock_, latency);
    --inFlightBySubnet[subnet];
    --inFlight;
    std::optional<Device> device = entry.device;
    if (device && expected && device->fingerprint.compare(*expected, Qt::CaseInsensitive) != 0) {
        device.reset();
    }
    co_return device;
}

QCoro::Task<std::optional<Device>> FakePeerProber::fetchPeerInfo(bool, QString ip, int port,
                                                                 std::optional<QString> expected) {
    const QString kind = QStringLiteral("info");
    co_return co_await answer(kind, ip, port, expected);
}

QCoro::Task<std::optional<Device>> FakePeerProber::probeDevice(QString ip, int port,
                                                               std::optional<QString> expected) {
    const QString kind = QStringLiteral("probe");
    co_return co_await answer(kind, ip, port, expected);
}

QCoro::Task<std::optional<Device>> FakePeerProber::helloCandidate(QString ip, int port,
                                                                  std::optional<QString> expected) {
    const QString kind = QStringLiteral("hello");
    std::optional<Device> device = co_await answer(kind, ip, port, expected);
    if (device && registerHellosIn) {
        registerHellosIn->upsertDevice(*device);
    }
    co_return device;
}

QCoro::Task<std::optional<int>> FakePeerProber::ownInfoStatus(int port) {
    calls.append(Call{QStringLiteral("self"), QStringLiteral("127.0.0.1"), port, std::nullopt,
                      clock_.elapsedMs()});
    const std::optional<int> status = ownStatus;  // QCoro would move from a member
    co_return status;
}

QStringList FakePeerProber::calledIps(const QString& kind) const {
    QStringList ips;
    for (const Call& call : calls) {
        if (kind.isEmpty() || call.kind == kind) {
            ips.append(call.ip);
        }
    }
    return ips;
}

// FakeMdns

QCoro::Task<> FakeMdns::startMdnsAdvertising(int port) {
    journal_.append(QStringLiteral("startMdnsAdvertising ") + QString::number(port));
    co_return;
}
QCoro::Task<> FakeMdns::stopMdnsAdvertising() {
    journal_.append(QStringLiteral("stopMdnsAdvertising"));
    co_return;
}
QCoro::Task<> FakeMdns::startMdnsBrowse() {
    journal_.append(QStringLiteral("startMdnsBrowse"));
    co_return;
}
QCoro::Task<> FakeMdns::stopMdnsBrowse() {
    journal_.append(QStringLiteral("stopMdnsBrowse"));
    if (failStopBrowse) {
        throw std::runtime_error("browse stop failed");
    }
    co_return;
}

QCoro::Task<QList<NetworkInterface>> FakeInterfaceLister::listNetworkInterfaces() {
    ++calls;
    if (clock && latencyMs > 0) {
        co_await delayMilliseconds(*clock, latencyMs);
    }
    const QList<NetworkInterface> listed = interfaces;  // QCoro would move from a member
    co_return listed;
}

// Fake sockets

namespace {

class FakeSender : public MulticastSenderSocket {
  public:
    explicit FakeSender(FakeMulticastNet& net) : net_(net) {
        ++net_.sendersOpen;
        ++net_.sendersMade;
    }
    ~FakeSender() override { --net_.sendersOpen; }
    void bind() override {}
    void setLoopbackAndHops(bool, int) override {}
    void selectInterface(const QHostAddress& ipv4) override {
        if (net_.failingSelect.contains(ipv4.toString())) {
            throw MulticastSocketError(QStringLiteral("Cannot assign requested address"));
        }
        selected_ = ipv4.toString();
    }
    qint64 send(const QByteArray& datagram, const QHostAddress& group, quint16 port) override {
        const bool fails =
            selected_.isEmpty() ? !net_.defaultRouteWorks : net_.failingSend.contains(selected_);
        if (fails) {
            error_ = QStringLiteral("Network unreachable");
            return -1;
        }
        net_.sent.append(FakeMulticastNet::Sent{selected_, datagram, group.toString(), port,
                                                net_.clock ? net_.clock->elapsedMs() : 0});
        return datagram.size();
    }
    QString errorString() const override { return error_; }

  private:
    FakeMulticastNet& net_;
    QString selected_;
    QString error_;
};

}  // namespace

FakeListener::~FakeListener() {
    if (net_.listener == this) {
        net_.listener = nullptr;
    }
}

void FakeListener::bind(quint16 p) {
    if (net_.failListenerBind) {
        throw MulticastSocketError(QStringLiteral("Address already in use"));
    }
    port = p;
}

void FakeListener::joinGroup(const QHostAddress& group, int interfaceIndex) {
    if (!group.isMulticast()) {
        throw MulticastSocketError(QStringLiteral("Not an IPv4 multicast group"));
    }
    if (net_.failingJoin.contains(interfaceIndex)) {
        throw MulticastSocketError(QStringLiteral("No such device"));
    }
    joinedGroup = group.toString();
    joined.append(interfaceIndex);
}

ReceivedDatagram FakeListener::receive() {
    ReceivedDatagram datagram = pending_.front();
    pending_.pop_front();
    return datagram;
}

void FakeListener::deliver(const QByteArray& payload, const QString& sender) {
    pending_.push_back(ReceivedDatagram{payload, QHostAddress(sender)});
    emit readyRead();
}

std::unique_ptr<MulticastSenderSocket> FakeMulticastSocketFactory::createSender() {
    return std::make_unique<FakeSender>(net_);
}

std::unique_ptr<MulticastListenerSocket> FakeMulticastSocketFactory::createListener() {
    auto listener = std::make_unique<FakeListener>(net_);
    net_.listener = listener.get();
    ++net_.listenersMade;
    return listener;
}

// Fixture

namespace {
QCoro::Task<> runWatched(QCoro::Task<> task, std::shared_ptr<Watched> watched) {
    try {
        co_await task;
    } catch (...) {
        watched->error = std::current_exception();
    }
    watched->done = true;
}
}  // namespace

std::shared_ptr<Watched> watch(QCoro::Task<> task) {
    auto watched = std::make_shared<Watched>();
    runWatched(std::move(task), watched);
    return watched;
}

QString fakeFingerprint(int n) {
    return QStringLiteral("%1").arg(n, 40, 16, QLatin1Char('0'));
}

Device fakeDevice(int n, const QString& subnet) {
    Device device;
    device.ip = subnet + QString::number(n);
    device.port = 41287;
    device.fingerprint = fakeFingerprint(n);
    device.alias = QStringLiteral("Peer %1").arg(n);
    device.deviceType = DeviceType::Linux;
    return device;
}

DiscoveryFixture::DiscoveryFixture(DiscoveryTimings t, DiscoveryLimits l) : timings(t), limits(l) {
    FakeClock* fakeClock = clock.get();
    log = std::make_shared<NetworkLogNotifier>([fakeClock] { return fakeClock->now(); });
    registry = std::make_shared<FakeNearbyRegistry>(*clock, timings, *log, *showPeers);
    prober = std::make_shared<FakePeerProber>(*clock);
    mdns = std::make_shared<FakeMdns>(mdnsJournal);
}

DiscoveryContext DiscoveryFixture::context() {
    DiscoveryContext context;
    context.clock = clock;
    context.timings = timings;
    context.limits = limits;
    context.settings = [this] { return settings; };
    context.ownFingerprint = [this] { return fingerprint; };
    context.legacyScanAddresses = [this] { return legacyScan; };
    context.networkLog = log;
    context.registry = registry;
    context.prober = prober;
    context.server = server;
    context.showPeers = showPeers;
    context.pairedDevices = paired;
    context.mdns = mdns;
    return context;
}

QStringList DiscoveryFixture::logLines() const {
    QStringList lines;
    for (const LogEntry& entry : log->state()) {
        lines.append(entry.log);
    }
    return lines;
}

bool DiscoveryFixture::logHas(const QString& fragment) const {
    return logCount(fragment) > 0;
}

int DiscoveryFixture::logCount(const QString& fragment) const {
    int count = 0;
    for (const QString& line : logLines()) {
        if (line.contains(fragment)) {
            ++count;
        }
    }
    return count;
}

}  // namespace vf::test
