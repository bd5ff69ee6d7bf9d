#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/async_completion.h"
#include "app/base/clock.h"
#include "app/net/discovery/mdns/mdns_backend.h"
#include "app/net/discovery/mdns/mdns_records.h"

namespace vf {

class NetworkLogNotifier;

// What the discovery reads of this device at the moment it needs it.
struct MdnsLocalHooks {
    std::function<QString()> deviceName;       // the `deviceName` setting as stored
    std::function<QString()> certificateHash;  // this device's fingerprint
    std::function<QStringList()> localIps;     // NetworkState::localIps
};

// What the discovery asks of the nearby-devices registry and the heartbeat.
struct MdnsRegistryHooks {
    // Greets a candidate endpoint over HTTPS, expecting the fingerprint when
    // one is given; the peer as it answered, or none on any failure.
    std::function<QCoro::Task<std::optional<MdnsPeer>>(QString ip, int port,
                                                       std::optional<QString> fingerprint)>
        helloCandidate;
    // The registered device with this fingerprint (ignoring letter case).
    std::function<std::optional<MdnsPeer>(const QString& fingerprint)> findDeviceByFingerprint;
    // The registered device at exactly this address and port.
    std::function<std::optional<MdnsPeer>(const QString& ip, int port)> findDeviceAt;
    // Records a DNS-SD sighting of the fingerprint.
    std::function<void(const QString& fingerprint)> recordMdnsSighting;
    // Forgets the DNS-SD sighting of the fingerprint, when there is one.
    std::function<void(const QString& fingerprint)> clearMdnsSighting;
    // Queues the fingerprint for an early heartbeat probe and ticks the heartbeat.
    std::function<void(const QString& fingerprint)> queueRecheck;
};

// A lost service: clears the DNS-SD sighting of the device found by its
// fingerprint (else by its address and port; else of the given fingerprint)
// and queues a found device for a prompt recheck.
void handleMdnsLost(const MdnsRegistryHooks& registry, const QString& fingerprint,
                    const QString& ip, int port);

// Advertises this device's DNS-SD service and browses for its peers'.
// Found services are resolved, checked, their addresses ranked and greeted
// in order until one answers with the advertised fingerprint; that endpoint
// is recorded and the device's sighting reported to the registry.
//
// Browse starts, stops and recoveries run one at a time in a chain;
// advertising is not chained, but a stop waits for a start in progress.
// No operation fails towards its caller: failures are logged.
class MdnsDiscovery : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxRecoveryAttempts = 3;
    static constexpr qint64 kRecoveryResetAfterMs = 60000;

    MdnsDiscovery(std::shared_ptr<MdnsBackend> backend, NetworkLogNotifier& networkLog,
                  MdnsLocalHooks local, MdnsRegistryHooks registry,
                  std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
    ~MdnsDiscovery() override;

    // Advertises on the server's port unless an advertisement runs; waits for
    // a start in progress instead of starting another.
    QCoro::Task<> startMdnsAdvertising(int port);
    QCoro::Task<> stopMdnsAdvertising();
    // Queues a browse start; completes when it has run.
    QCoro::Task<> startMdnsBrowse();
    // Ends the current generation and queues a stop; completes when it has run.
    QCoro::Task<> stopMdnsBrowse();

    bool isAdvertising() const { return advertisement_ != nullptr; }
    // The name of the running advertisement; empty when none runs.
    QString advertisedName() const;
    bool isBrowsing() const { return discovery_ != nullptr; }
    const std::map<QString, MdnsEndpoint>& resolvedEndpoints() const { return resolvedEndpoints_; }
    int recoveryAttempts() const { return recoveryAttempts_; }
    bool recoveryPending() const { return recoveryTimer_ != nullptr; }
    // Completes when every browse operation queued so far has run.
    QCoro::Task<> browseOperationsDone();

  private:
    using BrowserRef = std::weak_ptr<MdnsBrowser>;

    QCoro::Task<> runMdnsOperation(QCoro::Task<> operation, QString label);
    QCoro::Task<> enqueueMdnsOperation(std::function<QCoro::Task<>()> operation);

    QCoro::Task<> advertiseMdnsService(int port, std::optional<QString> name);
    void onAdvertiseEvent(const std::weak_ptr<MdnsAdvertisement>& advertisement,
                          const MdnsAdvertiseEvent& event);
    void onAdvertiseStreamError(const std::weak_ptr<MdnsAdvertisement>& advertisement,
                                const MdnsPlatformError& error);
    QCoro::Task<> advertiseUnderNewName(std::weak_ptr<MdnsAdvertisement> advertisement,
                                        QString name);
    QCoro::Task<> readvertise(std::shared_ptr<MdnsAdvertisement> previous, QString name);

    QCoro::Task<> queuedBrowseStart(quint64 generation);
    QCoro::Task<> browseMdns();
    QCoro::Task<> stopMdnsBrowseNow();
    bool isCurrent(quint64 generation, const BrowserRef& browser) const;
    void onMdnsEvent(quint64 generation, const BrowserRef& browser, const QString& fingerprint,
                     quint64 epoch, const MdnsBrowseEvent& event);
    void onMdnsStreamError(quint64 generation, const BrowserRef& browser,
                           const MdnsPlatformError& error);
    QCoro::Task<> recoverMdnsBrowse(quint64 generation, BrowserRef browser);
    void scheduleBrowseRecovery(quint64 generation);
    void cancelRecovery();

    QCoro::Task<> resolveMdnsService(std::shared_ptr<MdnsBrowser> browser, MdnsService service);
    QCoro::Task<> verifyMdnsService(MdnsService service, QString ownFingerprint, quint64 epoch);
    QCoro::Task<> verifyMdnsEndpoints(MdnsService service, std::optional<QString> fingerprint,
                                      quint64 epoch);
    std::optional<MdnsPeer> knownEndpoint(const MdnsService& service,
                                          const std::optional<QString>& fingerprint,
                                          const QStringList& ranked) const;
    void recordMdnsEndpoint(const MdnsService& service, const MdnsPeer& device,
                            const std::optional<QString>& fingerprint, bool known);
    void onMdnsServiceLost(const MdnsService& service, quint64 epoch);
    std::optional<MdnsPeer> findDeviceByFingerprint(
        const std::optional<QString>& fingerprint) const;

    void log(const QString& text);

    std::shared_ptr<MdnsBackend> backend_;
    NetworkLogNotifier& networkLog_;
    MdnsLocalHooks local_;
    MdnsRegistryHooks registry_;
    std::shared_ptr<Clock> clock_;

    std::shared_ptr<MdnsAdvertisement> advertisement_;
    std::unique_ptr<MdnsSubscription> advertiseSubscription_;
    std::shared_ptr<AsyncCompletion> advertiseStartup_;

    std::shared_ptr<MdnsBrowser> discovery_;
    std::unique_ptr<MdnsSubscription> discoverySubscription_;
    std::shared_ptr<AsyncCompletion> operationChain_;
    std::unique_ptr<Timer> recoveryTimer_;
    int recoveryAttempts_ = 0;
    quint64 browseGeneration_ = 0;
    std::optional<qint64> browseStartedAt_;
    quint64 browseEpoch_ = 0;
    std::map<QString, MdnsEndpoint> resolvedEndpoints_;
    std::map<QString, std::shared_ptr<AsyncCompletion>> pendingVerifications_;
};

// The discovery on the system's DNS-SD component (the Avahi daemon).
std::shared_ptr<MdnsDiscovery> createMdnsDiscovery(MdnsLocalHooks local,
                                                   NetworkLogNotifier& networkLog,
                                                   MdnsRegistryHooks registry);

// DNS-SD advertising and browsing on the system's component, reporting to
// the registry and ticking the heartbeat after a loss (made with the rest
// of discovery).
extern const Provider<MdnsDiscovery> mdnsProvider;

}  // namespace vf
