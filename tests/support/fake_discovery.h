#pragma once

// Fakes of everything discovery reads and calls, driven by a fake clock:
// time moves only in `advance`, which fires the due timers in time order,
// so heartbeat passes, probe latencies and scan waits run in no real time.

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>

#include "app/base/clock.h"
#include "app/base/network_log.h"
#include "app/net/discovery/discovery_seams.h"
#include "app/net/discovery/multicast_socket.h"
#include "app/net/discovery/nearby_registry.h"
#include "app/net/netstate/network_interface_lister.h"
#include "tests/support/fake_clock.h"

namespace vf::test {

class FakeServerStatus : public ServerStatus {
  public:
    std::optional<int> port = 41287;
    std::optional<int> runningServerPort() const override { return port; }
};

class FakeShowPeers : public ShowPeers {
  public:
    QSet<QString> fingerprints;
    QSet<QString> sessionPeerFingerprints() const override { return fingerprints; }
};

class FakePairedDevices : public PairedDevicesSource {
  public:
    QList<PairedEndpoint> devices;
    QList<PairedEndpoint> pairedDevices() const override { return devices; }
};

// The registry's rules as far as discovery relies on them: upsert, remove,
// sightings, presence, last-seen and the stale prune.
class FakeNearbyRegistry : public NearbyRegistry {
  public:
    FakeNearbyRegistry(Clock& clock, DiscoveryTimings timings, NetworkLogNotifier& log,
                       ShowPeers& showPeers)
        : clock_(clock), timings_(timings), log_(log), showPeers_(showPeers) {}

    bool discoverableFlag = true;
    bool failPrune = false;  // pruneStaleDevices throws
    std::function<void()> onRecheckQueueEmptied;
    QList<bool> scanningChanges;    // every setScanningNow
    QStringList runningIpsChanges;  // "+ip" / "-ip"
    int upsertCount = 0;

    bool discoverable() const override { return discoverableFlag; }
    bool scanningNow() const override { return scanning_; }
    void setScanningNow(bool scanning) override;
    QList<Device> devices() const override { return devices_; }
    bool containsAddress(const QString& ip) const override;
    bool isRunningIp(const QString& localIp) const override {
        return runningIps_.contains(localIp);
    }
    void addRunningIp(const QString& localIp) override;
    void removeRunningIp(const QString& localIp) override;
    void upsertDevice(const Device& device) override;
    bool removeDevice(const QString& ip, const std::optional<QString>& fingerprint) override;
    void recordUdpSighting(const QString& fingerprint) override;
    void pruneStaleDevices() override;
    std::optional<DevicePresence> presence(const QString& fingerprint) const override;
    void markChecked(const QString& fingerprint, const DateTime& at) override {
        presenceFor(fingerprint).lastCheck = at;
    }
    int addFailedCheck(const QString& fingerprint) override {
        return ++presenceFor(fingerprint).failedChecks;
    }
    // The stored presence, created when missing, for a test to arrange.
    DevicePresence& presenceFor(const QString& fingerprint);
    std::optional<DateTime> lastSeenOf(const Device& device, const DateTime& now) const override;
    QSet<QString> recheckQueue() const override { return queue_; }

    // What DNS-SD loss handling does: queue the fingerprint.
    void enqueueRecheck(const QString& fingerprint) { queue_.insert(fingerprint); }
    void recordMdnsSighting(const QString& fingerprint);
    // Puts a device in as a successful TCP contact at the current time.
    void addDevice(const Device& device) { upsertDevice(device); }
    std::optional<Device> deviceAt(const QString& ip) const;

  private:
    void dequeueRecheck(const QString& fingerprint);

    Clock& clock_;
    DiscoveryTimings timings_;
    NetworkLogNotifier& log_;
    ShowPeers& showPeers_;
    QList<Device> devices_;
    QHash<QString, DateTime> lastSeenByIp_;
    QHash<QString, DevicePresence> presence_;
    QSet<QString> queue_;
    QSet<QString> runningIps_;
    bool scanning_ = false;
};

// Probes answer after a latency of the fake clock, from a table by address.
class FakePeerProber : public PeerProber {
  public:
    struct Answer {
        std::optional<Device> device;
        qint64 latencyMs = -1;  // -1: the default latency
    };
    struct Call {
        QString kind;  // "info", "probe", "hello"
        QString ip;
        int port = 0;
        std::optional<QString> expected;
        qint64 atMs = 0;
    };

    FakePeerProber(FakeClock& clock) : clock_(clock) {}

    QHash<QString, Answer> answers;
    qint64 defaultLatencyMs = 100;
    std::optional<int> ownStatus;
    NearbyRegistry* registerHellosIn = nullptr;  // helloCandidate registers a device here
    QList<Call> calls;
    int inFlight = 0;
    int maxInFlight = 0;
    QHash<QString, int> inFlightBySubnet;  // by "a.b.c"
    QHash<QString, int> maxInFlightBySubnet;

    QCoro::Task<std::optional<Device>> fetchPeerInfo(bool announce, QString ip, int port,
                                                     std::optional<QString> expected) override;
    QCoro::Task<std::optional<Device>> probeDevice(QString ip, int port,
                                                   std::optional<QString> expected) override;
    QCoro::Task<std::optional<Device>> helloCandidate(QString ip, int port,
                                                      std::optional<QString> expected) override;
    QCoro::Task<std::optional<int>> ownInfoStatus(int port) override;

    QStringList calledIps(const QString& kind = {}) const;
    void answerAt(const Device& device) { answers.insert(device.ip, Answer{device}); }

  private:
    QCoro::Task<std::optional<Device>> answer(QString kind, QString ip, int port,
                                              std::optional<QString> expected);
    FakeClock& clock_;
};

// Records the calls in a journal shared with the test.
class FakeMdns : public MdnsControl {
  public:
    explicit FakeMdns(QStringList& journal) : journal_(journal) {}
    bool failStopBrowse = false;
    QCoro::Task<> startMdnsAdvertising(int port) override;
    QCoro::Task<> stopMdnsAdvertising() override;
    QCoro::Task<> startMdnsBrowse() override;
    QCoro::Task<> stopMdnsBrowse() override;

  private:
    QStringList& journal_;
};

class FakeInterfaceLister : public NetworkInterfaceLister {
  public:
    QList<NetworkInterface> interfaces;
    int calls = 0;
    FakeClock* clock = nullptr;  // with a latency: the listing takes that long
    qint64 latencyMs = 0;
    QCoro::Task<QList<NetworkInterface>> listNetworkInterfaces() override;
};

// The sockets of a fake network: what was sent, on which interface, when.
struct FakeMulticastNet {
    struct Sent {
        QString via;  // the selected interface address, or empty for the default route
        QByteArray payload;
        QString group;
        quint16 port = 0;
        qint64 atMs = 0;
    };
    FakeClock* clock = nullptr;
    QList<Sent> sent;
    QSet<QString> failingSelect;  // selecting these addresses fails
    QSet<QString> failingSend;    // sends through these addresses fail
    bool defaultRouteWorks = true;
    bool failListenerBind = false;
    QSet<int> failingJoin;  // interface indexes
    int sendersOpen = 0;
    int sendersMade = 0;
    class FakeListener* listener = nullptr;  // the newest open listener
    int listenersMade = 0;
};

class FakeListener : public MulticastListenerSocket {
  public:
    explicit FakeListener(FakeMulticastNet& net) : net_(net) {}
    ~FakeListener() override;
    quint16 port = 0;
    QList<int> joined;
    QString joinedGroup;
    bool loopback = true;
    int hops = -1;
    bool closed = false;

    void bind(quint16 p) override;
    void joinGroup(const QHostAddress& group, int interfaceIndex) override;
    void setLoopbackAndHops(bool on, int h) override {
        loopback = on;
        hops = h;
    }
    bool hasPendingDatagrams() const override { return !closed && !pending_.empty(); }
    ReceivedDatagram receive() override;
    void close() override { closed = true; }

    // A datagram arrives.
    void deliver(const QByteArray& payload, const QString& sender);

  private:
    FakeMulticastNet& net_;
    std::deque<ReceivedDatagram> pending_;
};

class FakeMulticastSocketFactory : public MulticastSocketFactory {
  public:
    explicit FakeMulticastSocketFactory(FakeMulticastNet& net) : net_(net) {}
    std::unique_ptr<MulticastSenderSocket> createSender() override;
    std::unique_ptr<MulticastListenerSocket> createListener() override;

  private:
    FakeMulticastNet& net_;
};

// A started coroutine whose end the test can look at.
struct Watched {
    bool done = false;
    std::exception_ptr error;
};
std::shared_ptr<Watched> watch(QCoro::Task<> task);

// One device of the fake network.
Device fakeDevice(int n, const QString& subnet = QStringLiteral("10.231.0."));
QString fakeFingerprint(int n);

// All fakes wired into one context.
class DiscoveryFixture {
  public:
    explicit DiscoveryFixture(DiscoveryTimings timings = {},
                              DiscoveryLimits limits = discoveryLimitsFor(true));

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    DiscoveryTimings timings;
    DiscoveryLimits limits;
    SettingsState settings;
    QString fingerprint = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    QStringList legacyScan;
    QStringList mdnsJournal;
    std::shared_ptr<NetworkLogNotifier> log;
    std::shared_ptr<FakeShowPeers> showPeers = std::make_shared<FakeShowPeers>();
    std::shared_ptr<FakeServerStatus> server = std::make_shared<FakeServerStatus>();
    std::shared_ptr<FakePairedDevices> paired = std::make_shared<FakePairedDevices>();
    std::shared_ptr<FakeNearbyRegistry> registry;
    std::shared_ptr<FakePeerProber> prober;
    std::shared_ptr<FakeMdns> mdns;

    DiscoveryContext context();
    // The network log's texts, oldest first.
    QStringList logLines() const;
    bool logHas(const QString& fragment) const;
    int logCount(const QString& fragment) const;
};

}  // namespace vf::test
