#include "tests/support/fake_mdns.h"

#include <QCoroSignal>

namespace vf::test {

QCoro::Task<> FakeGate::wait() {
    if (!open_) {
        co_await qCoro(this, &FakeGate::opened);
    }
}

QCoro::Task<> FakeMdnsAdvertisement::ready() {
    if (const std::shared_ptr<FakeGate> gate = readyGate) {
        co_await gate->wait();
    }
    if (failReady) {
        throw MdnsPlatformError(kMdnsAdvertiseErrorCode, *failReady);
    }
}

QCoro::Task<> FakeMdnsAdvertisement::start() {
    if (failStart) {
        throw MdnsPlatformError(kMdnsAdvertiseErrorCode, *failStart);
    }
    started = true;
    co_return;
}

QCoro::Task<> FakeMdnsAdvertisement::stop() {
    stopped = true;
    co_return;
}

QCoro::Task<> FakeMdnsBrowser::ready() {
    if (const std::shared_ptr<FakeGate> gate = readyGate) {
        co_await gate->wait();
    }
}

QCoro::Task<> FakeMdnsBrowser::start() {
    if (failStart) {
        throw MdnsPlatformError(kMdnsDiscoveryErrorCode, *failStart);
    }
    started = true;
    co_return;
}

QCoro::Task<> FakeMdnsBrowser::stop() {
    stopped = true;
    co_return;
}

QCoro::Task<> FakeMdnsBrowser::resolve(const MdnsService& service) {
    resolveRequests.append(service);
    if (failResolve) {
        throw MdnsPlatformError(kMdnsDiscoveryErrorCode, *failResolve);
    }
    co_return;
}

std::shared_ptr<MdnsAdvertisement> FakeMdnsBackend::createAdvertisement(
    const MdnsServiceSpec& spec) {
    auto advertisement = std::make_shared<FakeMdnsAdvertisement>(spec);
    if (onAdvertisement) {
        onAdvertisement(*advertisement);
    }
    advertisements.push_back(advertisement);
    return advertisement;
}

std::shared_ptr<MdnsBrowser> FakeMdnsBackend::createBrowser(const QString& type) {
    auto browser = std::make_shared<FakeMdnsBrowser>(type);
    if (onBrowser) {
        onBrowser(*browser);
    }
    browsers.push_back(browser);
    return browser;
}

}  // namespace vf::test
