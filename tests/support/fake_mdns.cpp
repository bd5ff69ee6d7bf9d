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

class FakeMdnsTimer : public MdnsTimer {
  public:
    FakeMdnsTimer(FakeMdnsClock& clock, quint64 id) : clock_(clock), id_(id) {}
    ~FakeMdnsTimer() override { clock_.pending_.erase(id_); }

  private:
    FakeMdnsClock& clock_;
    quint64 id_;
};

std::unique_ptr<MdnsTimer> FakeMdnsClock::callAfter(int delayMs, std::function<void()> callback) {
    const quint64 id = nextId_++;
    pending_[id] = Pending{now_ + delayMs, delayMs, std::move(callback)};
    requested_.append(delayMs);
    return std::make_unique<FakeMdnsTimer>(*this, id);
}

void FakeMdnsClock::advance(qint64 ms) {
    const qint64 end = now_ + ms;
    for (;;) {
        auto next = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.due <= end &&
                (next == pending_.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == pending_.end()) {
            break;
        }
        now_ = next->second.due;
        // Taken out first: the callback usually destroys its own handle.
        std::function<void()> callback = std::move(next->second.callback);
        pending_.erase(next);
        callback();
    }
    now_ = end;
}

QList<int> FakeMdnsClock::pendingDelays() const {
    QList<int> delays;
    for (const auto& [id, pending] : pending_) {
        delays.append(pending.delay);
    }
    return delays;
}

}  // namespace vf::test
