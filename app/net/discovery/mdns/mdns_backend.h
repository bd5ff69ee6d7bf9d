#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vf {

// Text attributes of a DNS-SD service, in record order. A key written
// without "=" has an empty value.
using MdnsTextAttributes = QList<QPair<QString, QString>>;

// The value of the first attribute with exactly this key; none when absent.
std::optional<QString> mdnsAttribute(const MdnsTextAttributes& attributes, const QString& key);

// What an advertisement publishes.
struct MdnsServiceSpec {
    QString name;
    QString type;
    int port = 0;
    MdnsTextAttributes attributes;

    friend bool operator==(const MdnsServiceSpec&, const MdnsServiceSpec&) = default;
};

// A service seen by a browser. A found service carries no addresses yet;
// a resolved one carries its host addresses, port and text attributes.
struct MdnsService {
    QString name;
    QString type;
    QString domain;
    QStringList hostAddresses;
    int port = 0;
    MdnsTextAttributes attributes;

    friend bool operator==(const MdnsService&, const MdnsService&) = default;
};

// An error reported by the DNS-SD component: a code ("discoveryError" for
// browsing and resolving, "advertiseError" for advertising) and a message.
// what() is the message.
class MdnsPlatformError : public std::runtime_error {
  public:
    MdnsPlatformError(QString code, QString message);
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

  private:
    QString code_;
    QString message_;
};

inline const QString kMdnsDiscoveryErrorCode = QStringLiteral("discoveryError");
inline const QString kMdnsAdvertiseErrorCode = QStringLiteral("advertiseError");

// The component's messages for the three kinds of resolve failure, and
// their names. A browse-stream error whose message is one of the names or
// begins with the text before the first placeholder of one of the messages
// is a resolve failure: browsing goes on.
inline const QString kMdnsServiceResolveFailed = QStringLiteral("discoveryServiceResolveFailed");
inline const QString kMdnsUndiscoveredServiceResolveFailed =
    QStringLiteral("discoveryUndiscoveredServiceResolveFailed");
inline const QString kMdnsTxtResolveFailed = QStringLiteral("discoveryTxtResolveFailed");
inline const QString kMdnsServiceResolveFailedMessage =
    QStringLiteral("Failed to resolve service \"%1\": %2");
inline const QString kMdnsUndiscoveredServiceResolveFailedMessage =
    QStringLiteral("Cannot resolve a service that was not discovered: \"%1\"");
inline const QString kMdnsTxtResolveFailedMessage =
    QStringLiteral("Failed to read the text attributes of \"%1\": %2");

enum class MdnsAdvertiseEventKind { Started, NameAlreadyExists, Stopped };

struct MdnsAdvertiseEvent {
    MdnsAdvertiseEventKind kind = MdnsAdvertiseEventKind::Started;
    QString serviceName;
};

enum class MdnsBrowseEventKind { Started, Found, Resolved, Updated, ResolveFailed, Lost, Stopped };

struct MdnsBrowseEvent {
    MdnsBrowseEventKind kind = MdnsBrowseEventKind::Started;
    MdnsService service;
};

// One registration of a service. Events and stream errors are delivered
// from the event loop, never from inside a call to the object.
class MdnsAdvertisement : public QObject {
    Q_OBJECT
  public:
    virtual const MdnsServiceSpec& spec() const = 0;
    // Completes when the component can take the registration.
    virtual QCoro::Task<> ready() = 0;
    // Hands the registration to the component; a name conflict found later
    // arrives as a NameAlreadyExists event.
    virtual QCoro::Task<> start() = 0;
    // Withdraws the service.
    virtual QCoro::Task<> stop() = 0;

  signals:
    void event(const vf::MdnsAdvertiseEvent& event);
    void streamError(const vf::MdnsPlatformError& error);
};

// One browser for one service type.
class MdnsBrowser : public QObject {
    Q_OBJECT
  public:
    virtual const QString& type() const = 0;
    virtual QCoro::Task<> ready() = 0;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    // Asks for the addresses, port and text attributes of a found service;
    // the answer arrives later as a Resolved event (or a stream error).
    virtual QCoro::Task<> resolve(const MdnsService& service) = 0;

  signals:
    void event(const vf::MdnsBrowseEvent& event);
    void streamError(const vf::MdnsPlatformError& error);
};

// The DNS-SD component.
class MdnsBackend {
  public:
    virtual ~MdnsBackend() = default;
    virtual std::shared_ptr<MdnsAdvertisement> createAdvertisement(const MdnsServiceSpec& spec) = 0;
    virtual std::shared_ptr<MdnsBrowser> createBrowser(const QString& type) = 0;
};

// A subscriber's connection to an advertisement's or a browser's events;
// cancelling (or destroying) it stops the delivery at once.
class MdnsSubscription {
  public:
    explicit MdnsSubscription(QList<QMetaObject::Connection> connections);
    ~MdnsSubscription();
    MdnsSubscription(const MdnsSubscription&) = delete;
    MdnsSubscription& operator=(const MdnsSubscription&) = delete;
    void cancel();

  private:
    QList<QMetaObject::Connection> connections_;
};

std::unique_ptr<MdnsSubscription> subscribeAdvertisement(
    MdnsAdvertisement& advertisement, std::function<void(const MdnsAdvertiseEvent&)> onEvent,
    std::function<void(const MdnsPlatformError&)> onError);
std::unique_ptr<MdnsSubscription> subscribeBrowser(
    MdnsBrowser& browser, std::function<void(const MdnsBrowseEvent&)> onEvent,
    std::function<void(const MdnsPlatformError&)> onError);

}  // namespace vf
