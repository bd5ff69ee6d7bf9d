#include "app/net/discovery/mdns/mdns_backend.h"

namespace vf {

std::optional<QString> mdnsAttribute(const MdnsTextAttributes& attributes, const QString& key) {
    for (const auto& [k, v] : attributes) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

MdnsPlatformError::MdnsPlatformError(QString code, QString message)
    : std::runtime_error(message.toStdString()),
      code_(std::move(code)),
      message_(std::move(message)) {}

MdnsSubscription::MdnsSubscription(QList<QMetaObject::Connection> connections)
    : connections_(std::move(connections)) {}

MdnsSubscription::~MdnsSubscription() {
    cancel();
}

void MdnsSubscription::cancel() {
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
}

std::unique_ptr<MdnsSubscription> subscribeAdvertisement(
    MdnsAdvertisement& advertisement, std::function<void(const MdnsAdvertiseEvent&)> onEvent,
    std::function<void(const MdnsPlatformError&)> onError) {
    return std::make_unique<MdnsSubscription>(QList<QMetaObject::Connection>{
        QObject::connect(&advertisement, &MdnsAdvertisement::event, std::move(onEvent)),
        QObject::connect(&advertisement, &MdnsAdvertisement::streamError, std::move(onError))});
}

std::unique_ptr<MdnsSubscription> subscribeBrowser(
    MdnsBrowser& browser, std::function<void(const MdnsBrowseEvent&)> onEvent,
    std::function<void(const MdnsPlatformError&)> onError) {
    return std::make_unique<MdnsSubscription>(QList<QMetaObject::Connection>{
        QObject::connect(&browser, &MdnsBrowser::event, std::move(onEvent)),
        QObject::connect(&browser, &MdnsBrowser::streamError, std::move(onError))});
}

}  // namespace vf
