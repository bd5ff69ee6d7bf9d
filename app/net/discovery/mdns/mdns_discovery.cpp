#include "app/net/discovery/mdns/mdns_discovery.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_discovery_detail.h"
#include "app/net/netstate/network_info_notifier.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"

namespace vf {

using namespace mdns_detail;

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
                             std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      networkLog_(networkLog),
      local_(std::move(local)),
      registry_(std::move(registry)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      operationChain_(AsyncCompletion::completed()) {}

MdnsDiscovery::~MdnsDiscovery() {
    recoveryTimer_.reset();
    discoverySubscription_.reset();
    advertiseSubscription_.reset();
}

QString MdnsDiscovery::advertisedName() const {
    return advertisement_ ? advertisement_->spec().name : QString();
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
        const QString what = QStringLiteral("browse operation");
        co_await runMdnsOperation(operation(), what);
    }
    mine->finish();
}

QCoro::Task<> MdnsDiscovery::browseOperationsDone() {
    co_await operationChain_->wait();
}

// --- Wiring -----------------------------------------------------------------

std::shared_ptr<MdnsDiscovery> createMdnsDiscovery(MdnsLocalHooks local,
                                                   NetworkLogNotifier& networkLog,
                                                   MdnsRegistryHooks registry) {
    return std::make_shared<MdnsDiscovery>(std::make_shared<AvahiMdnsBackend>(), networkLog,
                                           std::move(local), std::move(registry));
}

}  // namespace vf
