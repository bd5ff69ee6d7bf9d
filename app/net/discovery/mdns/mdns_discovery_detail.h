#pragma once

// Helpers shared by the parts of MdnsDiscovery (advertising, browsing,
// endpoint verification); not for use outside them.

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>

#include "app/net/discovery/mdns/mdns_backend.h"
#include "app/net/discovery/mdns/mdns_records.h"

namespace vf::mdns_detail {

inline QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MdnsPlatformError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Lets a started task run on by itself; its result is not wanted.
inline void detach(QCoro::Task<> task) {
    Q_UNUSED(task);
}

inline std::optional<QString> serviceFingerprint(const MdnsService& service) {
    std::optional<QString> fingerprint = mdnsAttribute(service.attributes, QStringLiteral("fp"));
    if (fingerprint && fingerprint->isEmpty()) {
        return std::nullopt;
    }
    return fingerprint;
}

inline QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace vf::mdns_detail
