#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/net/discovery/mdns/mdns_backend.h"
#include "tests/support/fake_clock.h"

namespace vf::test {

// Holds a waiting operation until the test opens it.
class FakeGate : public QObject {
    Q_OBJECT
  public:
    bool isOpen() const { return open_; }
    void open() {
        if (!open_) {
            open_ = true;
            emit opened();
        }
    }
    QCoro::Task<> wait();

  signals:
    void opened();

  private:
    bool open_ = false;
};

class FakeMdnsAdvertisement : public MdnsAdvertisement {
    Q_OBJECT
  public:
    explicit FakeMdnsAdvertisement(MdnsServiceSpec spec) : spec_(std::move(spec)) {}
    const MdnsServiceSpec& spec() const override { return spec_; }
    QCoro::Task<> ready() override;
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;

    void emitEvent(MdnsAdvertiseEventKind kind) { emit event({kind, spec_.name}); }
    void emitError(const QString& message) {
        emit streamError(MdnsPlatformError(kMdnsAdvertiseErrorCode, message));
    }

    std::optional<QString> failReady;  // ready() throws this message
    std::optional<QString> failStart;
    std::shared_ptr<FakeGate> readyGate;  // ready() waits for it when set
    bool started = false;
    bool stopped = false;

  private:
    MdnsServiceSpec spec_;
};

class FakeMdnsBrowser : public MdnsBrowser {
    Q_OBJECT
  public:
    explicit FakeMdnsBrowser(QString type) : type_(std::move(type)) {}
    const QString& type() const override { return type_; }
    QCoro::Task<> ready() override;
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> resolve(const MdnsService& service) override;

    void emitEvent(MdnsBrowseEventKind kind, const MdnsService& service) {
        emit event({kind, service});
    }
    void emitError(const QString& code, const QString& message) {
        emit streamError(MdnsPlatformError(code, message));
    }

    std::optional<QString> failStart;
    std::optional<QString> failResolve;
    std::shared_ptr<FakeGate> readyGate;  // ready() waits for it when set
    bool started = false;
    bool stopped = false;
    QList<MdnsService> resolveRequests;

  private:
    QString type_;
};

// Records every advertisement and browser it creates; a hook may shape
// each one before the discovery sees it.
class FakeMdnsBackend : public MdnsBackend {
  public:
    std::shared_ptr<MdnsAdvertisement> createAdvertisement(const MdnsServiceSpec& spec) override;
    std::shared_ptr<MdnsBrowser> createBrowser(const QString& type) override;

    std::function<void(FakeMdnsAdvertisement&)> onAdvertisement;
    std::function<void(FakeMdnsBrowser&)> onBrowser;
    std::vector<std::shared_ptr<FakeMdnsAdvertisement>> advertisements;
    std::vector<std::shared_ptr<FakeMdnsBrowser>> browsers;

    FakeMdnsBrowser& lastBrowser() const { return *browsers.back(); }
    FakeMdnsAdvertisement& lastAdvertisement() const { return *advertisements.back(); }
};

}  // namespace vf::test
