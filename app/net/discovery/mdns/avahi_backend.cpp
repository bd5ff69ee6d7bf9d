#include "app/net/discovery/mdns/avahi_backend.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <QElapsedTimer>
#include <QPointer>
#include <chrono>
#include <map>
#include <set>

#include "app/base/signal_wait.h"
#include "app/net/discovery/mdns/avahi_poll.h"

namespace vf {

namespace {

constexpr qint64 kReadyTimeoutMs = 10000;

QString avahiErrorText(int error) {
    return QString::fromUtf8(avahi_strerror(error));
}

QString clientErrorText(AvahiClient* client) {
    return client ? avahiErrorText(avahi_client_errno(client)) : QStringLiteral("no client");
}

// The attributes in their order, as an Avahi list (which prepends).
AvahiStringList* toStringList(const MdnsTextAttributes& attributes) {
    AvahiStringList* list = nullptr;
    for (auto it = attributes.crbegin(); it != attributes.crend(); ++it) {
        list = avahi_string_list_add_pair(list, it->first.toUtf8().constData(),
                                          it->second.toUtf8().constData());
    }
    return list;
}

}  // namespace

MdnsTextAttributes mdnsTextAttributesOf(AvahiStringList* list) {
    MdnsTextAttributes attributes;
    for (AvahiStringList* item = list; item; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) {
            continue;
        }
        attributes.append(
            {QString::fromUtf8(key),
             value ? QString::fromUtf8(value, static_cast<qsizetype>(size)) : QString()});
        avahi_free(key);
        avahi_free(value);
    }
    return attributes;
}

AvahiConnection::AvahiConnection() {
    int error = 0;
    client_ = avahi_client_new(poll_.api(), static_cast<AvahiClientFlags>(0), &onClientState, this,
                               &error);
    if (!client_) {
        failed_ = true;
        error_ = avahiErrorText(error);
    }
}

AvahiConnection::~AvahiConnection() {
    if (client_) {
        avahi_client_free(client_);
    }
}

QCoro::Task<> AvahiConnection::waitRunning(std::shared_ptr<AvahiConnection> connection,
                                           QString code) {
    QElapsedTimer waited;
    waited.start();
    while (!connection->failed_ && !connection->running_) {
        const qint64 remaining = kReadyTimeoutMs - waited.elapsed();
        if (remaining <= 0) {
            throw MdnsPlatformError(code, QStringLiteral("The Avahi daemon did not become ready"));
        }
        co_await waitForSignal(connection.get(), &AvahiConnection::stateChanged,
                               std::chrono::milliseconds(remaining));
    }
    if (connection->failed_) {
        throw MdnsPlatformError(code, connection->error_);
    }
}

void AvahiConnection::onClientState(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<AvahiConnection*>(userdata);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->running_ = true;
            break;
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_CONNECTING:
            self->running_ = false;
            break;
        case AVAHI_CLIENT_FAILURE:
            self->failed_ = true;
            self->running_ = false;
            self->error_ = clientErrorText(client);
            // The client is freed outside of its own callback.
            QMetaObject::invokeMethod(self, &AvahiConnection::dropClient, Qt::QueuedConnection);
            break;
    }
    QMetaObject::invokeMethod(
        self, [self] { emit self->stateChanged(); }, Qt::QueuedConnection);
}

void AvahiConnection::dropClient() {
    emit lost(error_);
    if (client_) {
        avahi_client_free(client_);
        client_ = nullptr;
    }
}

namespace {

MdnsPlatformError connectionError(const AvahiConnection& connection, const QString& code) {
    return MdnsPlatformError(
        code, connection.failed() ? connection.error() : QStringLiteral("Not connected to Avahi"));
}

// --- Advertisement ----------------------------------------------------------

class AvahiAdvertisement : public MdnsAdvertisement {
  public:
    AvahiAdvertisement(std::shared_ptr<AvahiConnection> connection, MdnsServiceSpec spec)
        : connection_(std::move(connection)), spec_(std::move(spec)) {
        QObject::connect(connection_.get(), &AvahiConnection::lost, this,
                         [this](const QString& error) { onLost(error); });
    }
    ~AvahiAdvertisement() override { freeGroup(); }

    const MdnsServiceSpec& spec() const override { return spec_; }

    QCoro::Task<> ready() override {
        co_await AvahiConnection::waitRunning(connection_, kMdnsAdvertiseErrorCode);
    }

    QCoro::Task<> start() override {
        AvahiClient* client = connection_->client();
        if (!client) {
            throw connectionError(*connection_, kMdnsAdvertiseErrorCode);
        }
        freeGroup();
        group_ = avahi_entry_group_new(client, &onGroupState, this);
        if (!group_) {
            throw MdnsPlatformError(
                kMdnsAdvertiseErrorCode,
                QStringLiteral("Failed to create an entry group: ") + clientErrorText(client));
        }
        AvahiStringList* txt = toStringList(spec_.attributes);
        const int added = avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
            spec_.name.toUtf8().constData(), spec_.type.toUtf8().constData(), nullptr, nullptr,
            static_cast<uint16_t>(spec_.port), txt);
        avahi_string_list_free(txt);
        if (added == AVAHI_ERR_COLLISION) {
            // Another client of this daemon holds the name.
            post(MdnsAdvertiseEventKind::NameAlreadyExists);
            co_return;
        }
        if (added < 0) {
            throw MdnsPlatformError(
                kMdnsAdvertiseErrorCode,
                QStringLiteral("Failed to add the service: ") + avahiErrorText(added));
        }
        const int committed = avahi_entry_group_commit(group_);
        if (committed < 0) {
            throw MdnsPlatformError(
                kMdnsAdvertiseErrorCode,
                QStringLiteral("Failed to publish the service: ") + avahiErrorText(committed));
        }
    }

    QCoro::Task<> stop() override {
        freeGroup();
        co_return;
    }

  private:
    static void onGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<AvahiAdvertisement*>(userdata);
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                self->post(MdnsAdvertiseEventKind::Started);
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->post(MdnsAdvertiseEventKind::NameAlreadyExists);
                break;
            case AVAHI_ENTRY_GROUP_FAILURE:
                self->postError(QStringLiteral("Service registration failed: ") +
                                clientErrorText(avahi_entry_group_get_client(group)));
                break;
            case AVAHI_ENTRY_GROUP_UNCOMMITED:
            case AVAHI_ENTRY_GROUP_REGISTERING:
                break;
        }
    }

    void post(MdnsAdvertiseEventKind kind) {
        const MdnsAdvertiseEvent e{kind, spec_.name};
        QMetaObject::invokeMethod(
            this, [this, e] { emit event(e); }, Qt::QueuedConnection);
    }

    void postError(const QString& message) {
        const MdnsPlatformError e(kMdnsAdvertiseErrorCode, message);
        QMetaObject::invokeMethod(
            this, [this, e] { emit streamError(e); }, Qt::QueuedConnection);
    }

    void onLost(const QString& error) {
        const bool registered = group_ != nullptr;
        group_ = nullptr;  // freed with the client
        if (registered) {
            postError(QStringLiteral("Avahi daemon connection failed: ") + error);
        }
    }

    void freeGroup() {
        if (group_) {
            avahi_entry_group_free(group_);
            group_ = nullptr;
        }
    }

    std::shared_ptr<AvahiConnection> connection_;
    MdnsServiceSpec spec_;
    AvahiEntryGroup* group_ = nullptr;
};

// --- Browser ----------------------------------------------------------------

class AvahiBrowser : public MdnsBrowser {
  public:
    AvahiBrowser(std::shared_ptr<AvahiConnection> connection, QString type)
        : connection_(std::move(connection)), type_(std::move(type)) {
        QObject::connect(connection_.get(), &AvahiConnection::lost, this,
                         [this](const QString& error) { onLost(error); });
    }
    ~AvahiBrowser() override { freeAll(); }

    const QString& type() const override { return type_; }

    QCoro::Task<> ready() override {
        co_await AvahiConnection::waitRunning(connection_, kMdnsDiscoveryErrorCode);
    }

    QCoro::Task<> start() override {
        AvahiClient* client = connection_->client();
        if (!client) {
            throw connectionError(*connection_, kMdnsDiscoveryErrorCode);
        }
        freeAll();
        browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                             type_.toUtf8().constData(), nullptr,
                                             static_cast<AvahiLookupFlags>(0), &onBrowse, this);
        if (!browser_) {
            throw MdnsPlatformError(
                kMdnsDiscoveryErrorCode,
                QStringLiteral("Failed to start the service browser: ") + clientErrorText(client));
        }
        co_return;
    }

    QCoro::Task<> stop() override {
        freeAll();
        co_return;
    }

    QCoro::Task<> resolve(const MdnsService& service) override {
        AvahiClient* client = connection_->client();
        const auto found = instances_.find(service.name);
        if (!client || !browser_ || found == instances_.end() || found->second.empty()) {
            throw MdnsPlatformError(kMdnsDiscoveryErrorCode,
                                    kMdnsUndiscoveredServiceResolveFailedMessage.arg(service.name));
        }
        const Instance& where = *found->second.begin();
        AvahiServiceResolver* resolver = avahi_service_resolver_new(
            client, where.interfaceIndex, where.protocol, service.name.toUtf8().constData(),
            type_.toUtf8().constData(), where.domain.toUtf8().constData(), AVAHI_PROTO_INET,
            static_cast<AvahiLookupFlags>(0), &onResolve, this);
        if (!resolver) {
            throw MdnsPlatformError(
                kMdnsDiscoveryErrorCode,
                kMdnsServiceResolveFailedMessage.arg(service.name, clientErrorText(client)));
        }
        resolvers_.insert(resolver);
        co_return;
    }

  private:
    // Where the browser saw a service: one entry per interface and protocol.
    struct Instance {
        AvahiIfIndex interfaceIndex = AVAHI_IF_UNSPEC;
        AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
        QString domain;
        friend auto operator<=>(const Instance& a, const Instance& b) {
            if (a.interfaceIndex != b.interfaceIndex) {
                return a.interfaceIndex <=> b.interfaceIndex;
            }
            if (a.protocol != b.protocol) {
                return a.protocol <=> b.protocol;
            }
            return a.domain.compare(b.domain) <=> 0;
        }
        friend bool operator==(const Instance&, const Instance&) = default;
    };

    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interfaceIndex,
                         AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                         const char* type, const char* domain, AvahiLookupResultFlags,
                         void* userdata) {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        switch (event) {
            case AVAHI_BROWSER_NEW:
            case AVAHI_BROWSER_REMOVE: {
                MdnsService service;
                service.name = QString::fromUtf8(name);
                service.type = QString::fromUtf8(type);
                service.domain = QString::fromUtf8(domain);
                const Instance where{interfaceIndex, protocol, service.domain};
                std::set<Instance>& seen = self->instances_[service.name];
                const bool first = seen.empty();
                if (event == AVAHI_BROWSER_NEW) {
                    seen.insert(where);
                    if (first) {
                        self->post(MdnsBrowseEventKind::Found, service);
                    }
                } else {
                    seen.erase(where);
                    if (seen.empty()) {
                        self->instances_.erase(service.name);
                        if (!first) {
                            self->post(MdnsBrowseEventKind::Lost, service);
                        }
                    }
                }
                break;
            }
            case AVAHI_BROWSER_FAILURE:
                self->postError(QStringLiteral("Service browser failed: ") +
                                clientErrorText(avahi_service_browser_get_client(browser)));
                break;
            case AVAHI_BROWSER_CACHE_EXHAUSTED:
            case AVAHI_BROWSER_ALL_FOR_NOW:
                break;
        }
    }

    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                          AvahiResolverEvent event, const char* name, const char* type,
                          const char* domain, const char*, const AvahiAddress* address,
                          uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags,
                          void* userdata) {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        self->resolvers_.erase(resolver);
        const QString serviceName = QString::fromUtf8(name);
        if (event == AVAHI_RESOLVER_FOUND) {
            MdnsService service;
            service.name = serviceName;
            service.type = QString::fromUtf8(type);
            service.domain = QString::fromUtf8(domain);
            if (address && address->proto == AVAHI_PROTO_INET) {
                char text[AVAHI_ADDRESS_STR_MAX] = {};
                avahi_address_snprint(text, sizeof text, address);
                service.hostAddresses.append(QString::fromLatin1(text));
            }
            service.port = port;
            service.attributes = mdnsTextAttributesOf(txt);
            self->post(MdnsBrowseEventKind::Resolved, service);
        } else {
            self->postError(kMdnsServiceResolveFailedMessage.arg(
                serviceName, clientErrorText(avahi_service_resolver_get_client(resolver))));
        }
        avahi_service_resolver_free(resolver);
    }

    void post(MdnsBrowseEventKind kind, const MdnsService& service) {
        const MdnsBrowseEvent e{kind, service};
        QMetaObject::invokeMethod(
            this, [this, e] { emit event(e); }, Qt::QueuedConnection);
    }

    void postError(const QString& message) {
        const MdnsPlatformError e(kMdnsDiscoveryErrorCode, message);
        QMetaObject::invokeMethod(
            this, [this, e] { emit streamError(e); }, Qt::QueuedConnection);
    }

    void onLost(const QString& error) {
        const bool browsing = browser_ != nullptr;
        // Freed with the client.
        browser_ = nullptr;
        resolvers_.clear();
        instances_.clear();
        if (browsing) {
            postError(QStringLiteral("Avahi daemon connection failed: ") + error);
        }
    }

    void freeAll() {
        for (AvahiServiceResolver* resolver : resolvers_) {
            avahi_service_resolver_free(resolver);
        }
        resolvers_.clear();
        if (browser_) {
            avahi_service_browser_free(browser_);
            browser_ = nullptr;
        }
        instances_.clear();
    }

    std::shared_ptr<AvahiConnection> connection_;
    QString type_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::set<AvahiServiceResolver*> resolvers_;
    std::map<QString, std::set<Instance>> instances_;
};

}  // namespace

AvahiMdnsBackend::AvahiMdnsBackend() = default;
AvahiMdnsBackend::~AvahiMdnsBackend() = default;

std::shared_ptr<AvahiConnection> AvahiMdnsBackend::connection() {
    if (!connection_ || connection_->failed()) {
        connection_ = std::make_shared<AvahiConnection>();
    }
    return connection_;
}

std::shared_ptr<MdnsAdvertisement> AvahiMdnsBackend::createAdvertisement(
    const MdnsServiceSpec& spec) {
    return std::make_shared<AvahiAdvertisement>(connection(), spec);
}

std::shared_ptr<MdnsBrowser> AvahiMdnsBackend::createBrowser(const QString& type) {
    return std::make_shared<AvahiBrowser>(connection(), type);
}

QString alternativeServiceName(const QString& name) {
    char* next = avahi_alternative_service_name(name.toUtf8().constData());
    if (!next) {
        return name;
    }
    const QString result = QString::fromUtf8(next);
    avahi_free(next);
    return result;
}

}  // namespace vf
