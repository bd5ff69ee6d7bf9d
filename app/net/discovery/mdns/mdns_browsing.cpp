#include "app/net/discovery/mdns/mdns_discovery.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/net/discovery/mdns/mdns_discovery_detail.h"

// MdnsDiscovery: browsing for the peers' services and recovering the browse.

namespace vf {

using namespace mdns_detail;

QCoro::Task<> MdnsDiscovery::startMdnsBrowse() {
    cancelRecovery();
    recoveryAttempts_ = 0;
    const quint64 generation = browseGeneration_;
    const auto start = [this, generation] { return queuedBrowseStart(generation); };
    co_await enqueueMdnsOperation(start);
}

QCoro::Task<> MdnsDiscovery::stopMdnsBrowse() {
    ++browseGeneration_;
    cancelRecovery();
    recoveryAttempts_ = 0;
    const auto stop = [this] { return stopMdnsBrowseNow(); };
    co_await enqueueMdnsOperation(stop);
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
    browseStartedAt_ = clock_->monotonicMs();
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
    if (browseStartedAt_ && clock_->monotonicMs() - *browseStartedAt_ >= kRecoveryResetAfterMs) {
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

}  // namespace vf
