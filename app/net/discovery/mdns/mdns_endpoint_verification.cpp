#include "app/net/discovery/mdns/mdns_discovery.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/net/discovery/mdns/mdns_discovery_detail.h"

// MdnsDiscovery: resolving found services and verifying their endpoints.

namespace vf {

using namespace mdns_detail;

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

}  // namespace vf
