#include "app/net/discovery/mdns/mdns_discovery.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_discovery_detail.h"

// MdnsDiscovery: advertising this device's service.

namespace vf {

using namespace mdns_detail;

QCoro::Task<> MdnsDiscovery::startMdnsAdvertising(int port) {
    const QPointer<MdnsDiscovery> self(this);
    if (advertisement_) {
        co_return;
    }
    if (advertiseStartup_) {
        co_await advertiseStartup_->wait();
        co_return;
    }
    const std::shared_ptr<AsyncCompletion> startup = AsyncCompletion::create();
    advertiseStartup_ = startup;
    const QString what = QStringLiteral("advertise startup");
    co_await runMdnsOperation(advertiseMdnsService(port, std::nullopt), what);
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
        advertisement_ = advertisement;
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
        if (!advertisement_ || advertisement_ == advertisement) {
            if (advertiseSubscription_) {
                advertiseSubscription_->cancel();
            }
            advertiseSubscription_.reset();
            advertisement_.reset();
        }
        co_return;
    }
    if (advertisement_ != advertisement) {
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
    if (advertisement.lock() != advertisement_ || !advertisement_) {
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
    if (!current || current != advertisement_ || advertiseStartup_) {
        co_return;
    }
    const std::shared_ptr<AsyncCompletion> startup = AsyncCompletion::create();
    advertiseStartup_ = startup;
    const QString what = QStringLiteral("advertise rename");
    co_await runMdnsOperation(readvertise(current, alternativeServiceName(name)), what);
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
    advertisement_.reset();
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
    const std::shared_ptr<MdnsAdvertisement> advertisement = std::move(advertisement_);
    const std::unique_ptr<MdnsSubscription> subscription = std::move(advertiseSubscription_);
    advertisement_.reset();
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

}  // namespace vf
