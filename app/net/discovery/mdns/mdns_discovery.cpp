#include "app/net/discovery/mdns/mdns_discovery.h"

#include "app/core/base/app_container.h"
#include "app/core/base/log_text.h"
#include "app/core/base/logging.h"
#include "app/core/base/network_log.h"
#include "app/core/identity/security_identity.h"
#include "app/core/settings/security_context_notifier.h"
#include "app/core/settings/settings_notifier.h"
#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/netstate/network_info_notifier.h"

namespace vf {

namespace {

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MdnsPlatformError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Lets a started task run on by itself; its result is not wanted.
void detach(QCoro::Task<> task) {
    Q_UNUSED(task);
}

std::optional<QString> serviceFingerprint(const MdnsService& service) {
    std::optional<QString> fingerprint = mdnsAttribute(service.attributes, QStringLiteral("fp"));
    if (fingerprint && fingerprint->isEmpty()) {
        return std::nullopt;
    }
    return fingerprint;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

void handleMdnsLost(const MdnsRegistryHooks& registry, const QString& fingerprint,
                    const QString& ip, int port) {
    std::optional<MdnsPeer> device;
    if (!fingerprint.isEmpty()) {
        device = registry.findDeviceByFingerprint(fingerprint);
    }
    if (!device) {
        device = registry.findDeviceAt(ip, port);
    }
    const QString key = device ? device->fingerprint : fingerprint;
    if (key.isEmpty()) {
        return;
    }
    registry.clearMdnsSighting(key);
    if (device) {
        registry.queueRecheck(device->fingerprint);
    }
}

// --- MdnsDiscovery ----------------------------------------------------------

MdnsDiscovery::MdnsDiscovery(std::shared_ptr<MdnsBackend> backend, NetworkLogNotifier& networkLog,
                             MdnsLocalHooks local, MdnsRegistryHooks registry,
                             std::shared_ptr<MdnsClock> clock, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      networkLog_(networkLog),
      local_(std::move(local)),
      registry_(std::move(registry)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemMdnsClock>()),
      operationChain_(AsyncCompletion::completed()) {}

MdnsDiscovery::~MdnsDiscovery() {
    recoveryTimer_.reset();
    discoverySubscription_.reset();
    advertiseSubscription_.reset();
}

QString MdnsDiscovery::advertisedName() const {
    return broadcast_ ? broadcast_->spec().name : QString();
}

void MdnsDiscovery::log(const QString& text) {
    networkLog_.appendNetworkLog(text);
}

QCoro::Task<> MdnsDiscovery::runMdnsOperation(QCoro::Task<> operation, QString label) {
    std::exception_ptr failure;
    try {
        co_await operation;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        loggers::mdns().warning(
            QStringLiteral("Unexpected mDNS ") + label + QStringLiteral(" failure"),
            errorText(failure));
    }
}

QCoro::Task<> MdnsDiscovery::enqueueMdnsOperation(std::function<QCoro::Task<>()> operation) {
    const QPointer<MdnsDiscovery> self(this);
    const std::shared_ptr<AsyncCompletion> previous = operationChain_;
    const std::shared_ptr<AsyncCompletion> mine = AsyncCompletion::create();
    operationChain_ = mine;
    co_await previous->wait();
    if (self) {
        co_await runMdnsOperation(operation(), QStringLiteral("browse operation"));
    }
    mine->finish();
}

QCoro::Task<> MdnsDiscovery::browseOperationsDone() {
    co_await operationChain_->wait();
}

// --- Advertising ------------------------------------------------------------

QCoro::Task<> MdnsDiscovery::startMdnsAdvertising(int port) {
    const QPointer<MdnsDiscovery> self(this);
    if (broadcast_) {
        co_return;
    }
    if (advertiseStartup_) {
        co_await advertiseStartup_->wait();
        co_return;
    }
    const std::shared_ptr<AsyncCompletion> startup = AsyncCompletion::create();
    advertiseStartup_ = startup;
    co_await runMdnsOperation(advertiseMdnsService(port, std::nullopt),
                              QStringLiteral("advertise startup"));
    if (self && advertiseStartup_ == startup) {
        advertiseStartup_.reset();
    }
    startup->finish();
}

QCoro::Task<> MdnsDiscovery::advertiseMdnsService(int port, std::optional<QString> name) {
    const QPointer<MdnsDiscovery> self(this);
    MdnsServiceSpec spec;
    spec.name = name ? *name : mdnsServiceName(local_.deviceName());
    spec.type = kMdnsServiceType;
    spec.port = port;
    spec.attributes = mdnsTextAttributes(local_.certificateHash(), local_.localIps());

    std::shared_ptr<MdnsAdvertisement> advertisement;
    std::exception_ptr failure;
    try {
        advertisement = backend_->createAdvertisement(spec);
        co_await advertisement->ready();
        if (!self) {
            co_return;
        }
        const std::weak_ptr<MdnsAdvertisement> weak = advertisement;
        advertiseSubscription_ = subscribeAdvertisement(
            *advertisement,
            [this, weak](const MdnsAdvertiseEvent& event) { onAdvertiseEvent(weak, event); },
            [this, weak](const MdnsPlatformError& error) { onAdvertiseStreamError(weak, error); });
        broadcast_ = advertisement;
        co_await advertisement->start();
        if (!self) {
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        loggers::mdns().warning(QStringLiteral("Failed to advertise mDNS service"),
                                errorText(failure));
        log(QStringLiteral("[mDNS] Advertise failed: ") + errorText(failure));
        if (!broadcast_ || broadcast_ == advertisement) {
            if (advertiseSubscription_) {
                advertiseSubscription_->cancel();
            }
            advertiseSubscription_.reset();
            broadcast_.reset();
        }
        co_return;
    }
    if (broadcast_ != advertisement) {
        co_return;
    }
    log(QStringLiteral("[mDNS] Advertising ") + quoted(spec.name) + QStringLiteral(" on ") +
        spec.type + QStringLiteral(" port ") + QString::number(spec.port));
}

void MdnsDiscovery::onAdvertiseEvent(const std::weak_ptr<MdnsAdvertisement>& advertisement,
                                     const MdnsAdvertiseEvent& event) {
    if (event.kind != MdnsAdvertiseEventKind::NameAlreadyExists) {
        return;
    }
    log(QStringLiteral("[mDNS] Advertise name already exists: ") + event.serviceName);
    // Another device holds the name: advertise again under the next
    // alternative name ("Name #2", "Name #3", …) instead of staying silent.
    detach(runMdnsOperation(advertiseUnderNewName(advertisement, event.serviceName),
                            QStringLiteral("advertise rename")));
}

void MdnsDiscovery::onAdvertiseStreamError(const std::weak_ptr<MdnsAdvertisement>& advertisement,
                                           const MdnsPlatformError& error) {
    if (advertisement.lock() != broadcast_ || !broadcast_) {
        return;
    }
    loggers::mdns().warning(QStringLiteral("mDNS advertise stream failed"), error.message());
    log(QStringLiteral("[mDNS] Advertise failed: ") + error.message());
    detach(runMdnsOperation(stopMdnsAdvertising(), QStringLiteral("advertise cleanup")));
}

QCoro::Task<> MdnsDiscovery::advertiseUnderNewName(std::weak_ptr<MdnsAdvertisement> advertisement,
                                                   QString name) {
    const QPointer<MdnsDiscovery> self(this);
    if (const std::shared_ptr<AsyncCompletion> running = advertiseStartup_) {
        co_await running->wait();
        if (!self) {
            co_return;
        }
    }
    // Only the running advertisement is renamed, and only when no other
    // start or stop has begun meanwhile.
    const std::shared_ptr<MdnsAdvertisement> current = advertisement.lock();
    if (!current || current != broadcast_ || advertiseStartup_) {
        co_return;
    }
    const std::shared_ptr<AsyncCompletion> startup = AsyncCompletion::create();
    advertiseStartup_ = startup;
    co_await runMdnsOperation(readvertise(current, alternativeServiceName(name)),
                              QStringLiteral("advertise rename"));
    if (self && advertiseStartup_ == startup) {
        advertiseStartup_.reset();
    }
    startup->finish();
}

QCoro::Task<> MdnsDiscovery::readvertise(std::shared_ptr<MdnsAdvertisement> previous,
                                         QString name) {
    const QPointer<MdnsDiscovery> self(this);
    const int port = previous->spec().port;
    std::unique_ptr<MdnsSubscription> subscription = std::move(advertiseSubscription_);
    broadcast_.reset();
    if (subscription) {
        subscription->cancel();
    }
    try {
        co_await previous->stop();
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    co_await advertiseMdnsService(port, name);
}

QCoro::Task<> MdnsDiscovery::stopMdnsAdvertising() {
    const QPointer<MdnsDiscovery> self(this);
    if (const std::shared_ptr<AsyncCompletion> startup = advertiseStartup_) {
        co_await startup->wait();
        if (!self) {
            co_return;
        }
    }
    const std::shared_ptr<MdnsAdvertisement> advertisement = std::move(broadcast_);
    const std::unique_ptr<MdnsSubscription> subscription = std::move(advertiseSubscription_);
    broadcast_.reset();
    advertiseStartup_.reset();
    if (!advertisement) {
        if (subscription) {
            subscription->cancel();
        }
        co_return;
    }
    const QString name = advertisement->spec().name;
    try {
        co_await advertisement->stop();
    } catch (...) {
    }
    if (subscription) {
        subscription->cancel();
    }
    if (!self) {
        co_return;
    }
    log(QStringLiteral("[mDNS] Stopped advertising ") + quoted(name));
}

// --- Browsing ---------------------------------------------------------------

QCoro::Task<> MdnsDiscovery::startMdnsBrowse() {
    cancelRecovery();
    recoveryAttempts_ = 0;
    const quint64 generation = browseGeneration_;
    co_await enqueueMdnsOperation([this, generation] { return queuedBrowseStart(generation); });
}

QCoro::Task<> MdnsDiscovery::stopMdnsBrowse() {
    ++browseGeneration_;
    cancelRecovery();
    recoveryAttempts_ = 0;
    co_await enqueueMdnsOperation([this] { return stopMdnsBrowseNow(); });
}

QCoro::Task<> MdnsDiscovery::queuedBrowseStart(quint64 generation) {
    if (generation != browseGeneration_ || discovery_) {
        co_return;
    }
    co_await browseMdns();
}

QCoro::Task<> MdnsDiscovery::browseMdns() {
    const QPointer<MdnsDiscovery> self(this);
    const quint64 generation = browseGeneration_;
    const QString fingerprint = local_.certificateHash();
    const quint64 epoch = ++browseEpoch_;

    std::shared_ptr<MdnsBrowser> browser;
    std::exception_ptr failure;
    try {
        browser = backend_->createBrowser(kMdnsServiceType);
        discovery_ = browser;
        co_await browser->ready();
        if (!self) {
            co_return;
        }
        const BrowserRef weak = browser;
        discoverySubscription_ = subscribeBrowser(
            *browser,
            [this, generation, weak, fingerprint, epoch](const MdnsBrowseEvent& event) {
                onMdnsEvent(generation, weak, fingerprint, epoch, event);
            },
            [this, generation, weak](const MdnsPlatformError& error) {
                onMdnsStreamError(generation, weak, error);
            });
        co_await browser->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        loggers::mdns().warning(QStringLiteral("Failed to start mDNS browse"), errorText(failure));
        log(QStringLiteral("[mDNS] Browse failed: ") + errorText(failure));
        co_await stopMdnsBrowseNow();
        if (self) {
            scheduleBrowseRecovery(generation);
        }
        co_return;
    }
    if (discovery_ != browser) {
        co_return;
    }
    browseStartedAt_ = clock_->nowMs();
    log(QStringLiteral("[mDNS] Browsing ") + kMdnsServiceType);
}

QCoro::Task<> MdnsDiscovery::stopMdnsBrowseNow() {
    const QPointer<MdnsDiscovery> self(this);
    const std::shared_ptr<MdnsBrowser> browser = std::move(discovery_);
    const std::unique_ptr<MdnsSubscription> subscription = std::move(discoverySubscription_);
    discovery_.reset();
    browseStartedAt_.reset();
    ++browseEpoch_;
    resolvedEndpoints_.clear();
    pendingVerifications_.clear();
    if (browser) {
        try {
            co_await browser->stop();
        } catch (...) {
        }
    }
    if (subscription) {
        subscription->cancel();
    }
    if (browser && self) {
        log(QStringLiteral("[mDNS] Stopped browsing ") + kMdnsServiceType);
    }
}

bool MdnsDiscovery::isCurrent(quint64 generation, const BrowserRef& browser) const {
    return generation == browseGeneration_ && discovery_ && browser.lock() == discovery_;
}

void MdnsDiscovery::onMdnsEvent(quint64 generation, const BrowserRef& browser,
                                const QString& fingerprint, quint64 epoch,
                                const MdnsBrowseEvent& event) {
    if (!isCurrent(generation, browser)) {
        return;
    }
    const MdnsService& service = event.service;
    switch (event.kind) {
        case MdnsBrowseEventKind::Found:
            detach(runMdnsOperation(resolveMdnsService(discovery_, service),
                                    QStringLiteral("resolve ") + sanitizeLogText(service.name)));
            break;
        case MdnsBrowseEventKind::Resolved:
            detach(runMdnsOperation(verifyMdnsService(service, fingerprint, epoch),
                                    QStringLiteral("verify ") + sanitizeLogText(service.name)));
            break;
        case MdnsBrowseEventKind::Lost:
            onMdnsServiceLost(service, epoch);
            break;
        case MdnsBrowseEventKind::ResolveFailed:
            log(QStringLiteral("[mDNS] Resolve failed for ") + sanitizeLogText(service.name));
            break;
        case MdnsBrowseEventKind::Started:
        case MdnsBrowseEventKind::Updated:
        case MdnsBrowseEventKind::Stopped:
            break;
    }
}

void MdnsDiscovery::onMdnsStreamError(quint64 generation, const BrowserRef& browser,
                                      const MdnsPlatformError& error) {
    if (!isCurrent(generation, browser)) {
        return;
    }
    if (isMdnsResolveFailure(error)) {
        loggers::mdns().warning(QStringLiteral("mDNS service resolution failed"), error.message());
        log(QStringLiteral("[mDNS] Resolve failed: ") + error.message());
        return;
    }
    loggers::mdns().warning(QStringLiteral("mDNS browse stream failed"), error.message());
    log(QStringLiteral("[mDNS] Browse failed: ") + error.message());
    detach(enqueueMdnsOperation(
        [this, generation, browser] { return recoverMdnsBrowse(generation, browser); }));
}

QCoro::Task<> MdnsDiscovery::recoverMdnsBrowse(quint64 generation, BrowserRef browser) {
    const QPointer<MdnsDiscovery> self(this);
    if (!isCurrent(generation, browser)) {
        co_return;
    }
    // A browse that ran for a while before failing starts the retries afresh.
    if (browseStartedAt_ && clock_->nowMs() - *browseStartedAt_ >= kRecoveryResetAfterMs) {
        recoveryAttempts_ = 0;
    }
    co_await stopMdnsBrowseNow();
    if (self) {
        scheduleBrowseRecovery(generation);
    }
}

void MdnsDiscovery::scheduleBrowseRecovery(quint64 generation) {
    if (generation != browseGeneration_ || recoveryTimer_) {
        return;
    }
    if (recoveryAttempts_ >= kMaxRecoveryAttempts) {
        log(QStringLiteral("[mDNS] Browse recovery stopped after 3 retries; refresh to retry"));
        return;
    }
    const int delayMs = 1000 << recoveryAttempts_;
    ++recoveryAttempts_;
    recoveryTimer_ = clock_->callAfter(delayMs, [this, generation] {
        recoveryTimer_.reset();
        detach(enqueueMdnsOperation([this, generation] { return queuedBrowseStart(generation); }));
    });
}

void MdnsDiscovery::cancelRecovery() {
    recoveryTimer_.reset();
}

// --- Resolving and verifying ---------------------------------------------------

QCoro::Task<> MdnsDiscovery::resolveMdnsService(std::shared_ptr<MdnsBrowser> browser,
                                                MdnsService service) {
    const QPointer<MdnsDiscovery> self(this);
    if (!service.hostAddresses.isEmpty()) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await browser->resolve(service);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        loggers::mdns().warning(
            QStringLiteral("Failed to resolve mDNS service ") + sanitizeLogText(service.name),
            errorText(failure));
        log(QStringLiteral("[mDNS] Resolve failed for ") + sanitizeLogText(service.name) +
            QStringLiteral(": ") + errorText(failure));
    }
}

QCoro::Task<> MdnsDiscovery::verifyMdnsService(MdnsService service, QString ownFingerprint,
                                               quint64 epoch) {
    const QPointer<MdnsDiscovery> self(this);
    if (epoch != browseEpoch_) {
        co_return;
    }
    const std::optional<QString> fpAttribute =
        mdnsAttribute(service.attributes, QStringLiteral("fp"));
    if (fpAttribute && *fpAttribute == ownFingerprint) {
        co_return;
    }
    const std::optional<QString> version = mdnsAttribute(service.attributes, QStringLiteral("v"));
    if (version && !version->isEmpty() && !version->startsWith(QLatin1Char('K'))) {
        co_return;
    }
    const std::optional<QString> fingerprint = serviceFingerprint(service);
    const QString key = fingerprint ? fingerprint->toLower() : service.name;

    if (const auto running = pendingVerifications_.find(key);
        running != pendingVerifications_.end()) {
        const std::shared_ptr<AsyncCompletion> other = running->second;
        co_await other->wait();
        co_return;
    }
    const std::shared_ptr<AsyncCompletion> verification = AsyncCompletion::create();
    pendingVerifications_[key] = verification;
    std::exception_ptr failure;
    try {
        co_await verifyMdnsEndpoints(service, fingerprint, epoch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const auto stored = pendingVerifications_.find(key);
        if (stored != pendingVerifications_.end() && stored->second == verification) {
            pendingVerifications_.erase(stored);
        }
    }
    verification->finish();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::optional<MdnsPeer> MdnsDiscovery::findDeviceByFingerprint(
    const std::optional<QString>& fingerprint) const {
    if (!fingerprint || fingerprint->isEmpty()) {
        return std::nullopt;
    }
    return registry_.findDeviceByFingerprint(*fingerprint);
}

std::optional<MdnsPeer> MdnsDiscovery::knownEndpoint(const MdnsService& service,
                                                     const std::optional<QString>& fingerprint,
                                                     const QStringList& ranked) const {
    std::optional<MdnsPeer> known = findDeviceByFingerprint(fingerprint);
    if (known && known->port == service.port && ranked.contains(known->ip)) {
        return known;
    }
    return std::nullopt;
}

QCoro::Task<> MdnsDiscovery::verifyMdnsEndpoints(MdnsService service,
                                                 std::optional<QString> fingerprint,
                                                 quint64 epoch) {
    const QPointer<MdnsDiscovery> self(this);
    if (epoch != browseEpoch_) {
        co_return;
    }
    std::optional<QString> knownIp;
    if (const std::optional<MdnsPeer> device = findDeviceByFingerprint(fingerprint)) {
        knownIp = device->ip;
    }
    const QStringList ranked = rankMdnsEndpoints(service, local_.localIps(), knownIp);
    if (ranked.isEmpty()) {
        co_return;
    }
    if (const std::optional<MdnsPeer> known = knownEndpoint(service, fingerprint, ranked)) {
        recordMdnsEndpoint(service, *known, fingerprint, true);
        co_return;
    }
    for (const QString& address : ranked) {
        if (epoch != browseEpoch_) {
            co_return;
        }
        // A copy of the hook lives in this frame while its greeting runs.
        const auto helloCandidate = registry_.helloCandidate;
        const std::optional<MdnsPeer> answer =
            co_await helloCandidate(address, service.port, fingerprint);
        if (!self || epoch != browseEpoch_) {
            co_return;
        }
        if (answer) {
            recordMdnsEndpoint(service, *answer, fingerprint, false);
            co_return;
        }
        if (const std::optional<MdnsPeer> known = knownEndpoint(service, fingerprint, ranked)) {
            recordMdnsEndpoint(service, *known, fingerprint, true);
            co_return;
        }
    }
    log(QStringLiteral("[mDNS] Could not verify any endpoint for ") +
        sanitizeLogText(service.name) + QStringLiteral(" in ") + ranked.join(QLatin1Char(',')));
}

void MdnsDiscovery::recordMdnsEndpoint(const MdnsService& service, const MdnsPeer& device,
                                       const std::optional<QString>& fingerprint, bool known) {
    if (service.port != device.port) {
        log(QStringLiteral("[mDNS] ") + sanitizeLogText(service.name) +
            QStringLiteral(" advertised port ") + QString::number(service.port) +
            QStringLiteral(", but reported ") + QString::number(device.port));
    }
    const QString endpointFingerprint = fingerprint ? *fingerprint : device.fingerprint;
    resolvedEndpoints_[service.name] = MdnsEndpoint{device.ip, device.port, endpointFingerprint};
    const QString opening =
        known ? QStringLiteral("[mDNS] Using known endpoint ") : QStringLiteral("[mDNS] Verified ");
    log(opening + sanitizeLogText(service.name) + QStringLiteral(" at ") + device.ip +
        QLatin1Char(':') + QString::number(device.port));
    registry_.recordMdnsSighting(endpointFingerprint);
}

void MdnsDiscovery::onMdnsServiceLost(const MdnsService& service, quint64 epoch) {
    if (epoch != browseEpoch_) {
        return;
    }
    const auto stored = resolvedEndpoints_.find(service.name);
    if (stored == resolvedEndpoints_.end()) {
        return;
    }
    const MdnsEndpoint endpoint = stored->second;
    resolvedEndpoints_.erase(stored);
    log(QStringLiteral("[mDNS] Lost ") + sanitizeLogText(service.name) + QStringLiteral(" at ") +
        endpoint.ip);
    handleMdnsLost(registry_, endpoint.fingerprint, endpoint.ip, endpoint.port);
}

// --- Wiring -----------------------------------------------------------------

MdnsLocalHooks mdnsLocalHooks(AppContainer& container) {
    AppContainer* c = &container;
    return MdnsLocalHooks{[c] { return c->read(settingsProvider).state().deviceName; },
                          [c] { return c->read(securityContextProvider).state().certificateHash; },
                          [c] { return c->read(networkStateProvider).state().localIps; }};
}

std::shared_ptr<MdnsDiscovery> createMdnsDiscovery(AppContainer& container,
                                                   NetworkLogNotifier& networkLog,
                                                   MdnsRegistryHooks registry) {
    return std::make_shared<MdnsDiscovery>(std::make_shared<AvahiMdnsBackend>(), networkLog,
                                           mdnsLocalHooks(container), std::move(registry));
}

}  // namespace vf
