#include "app/net/netstate/network_state.h"

#include <arpa/inet.h>
#include <QSet>

#include <algorithm>

#include "app/base/host_channel.h"

namespace vf {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool endsWithDotOne(const QString& address) {
    return address.endsWith(QStringLiteral(".1"));
}

}  // namespace

QString NetworkState::toString() const {
    return QStringLiteral("NetworkState(localIps: ") + addressListText(localIps) +
           QStringLiteral(", initialized: ") + boolText(initialized) + QLatin1Char(')');
}

QString InterfaceAddress::toString() const {
    return address + QLatin1Char('/') +
           (prefixLength ? QString::number(*prefixLength) : QStringLiteral("null")) +
           QStringLiteral(" (") + interfaceName + QStringLiteral(" #") +
           QString::number(interfaceIndex) + QStringLiteral(", up: ") + boolText(isUp) +
           QStringLiteral(", preferred: ") + boolText(isPreferred) + QLatin1Char(')');
}

std::optional<InterfaceAddress> interfaceAddressFromMap(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    const QVariant address = map.value(QStringLiteral("address"));
    const QVariant name = map.value(QStringLiteral("interfaceName"));
    const QVariant index = map.value(QStringLiteral("interfaceIndex"));
    const QVariant prefix = map.value(QStringLiteral("prefixLength"));
    const QVariant up = map.value(QStringLiteral("isUp"));
    const QVariant preferred = map.value(QStringLiteral("isPreferred"));
    // A missing key reads as an invalid (null) value and fails its kind.
    if (address.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString ||
        !isHostInteger(index) || !isHostInteger(prefix) || up.typeId() != QMetaType::Bool ||
        preferred.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return InterfaceAddress{address.toString(),  name.toString(), index.toLongLong(),
                            prefix.toLongLong(), up.toBool(),     preferred.toBool()};
}

bool isPrivateIpv4(const QString& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1) {
        return false;
    }
    const quint32 host = ntohl(parsed.s_addr);
    const int first = int(host >> 24);
    const int second = int((host >> 16) & 0xFF);
    return first == 10 || (first == 192 && second == 168) ||
           (first == 172 && second >= 16 && second <= 31);
}

bool isLegacyScanUsable(const InterfaceAddress& address) {
    return address.isUp && address.isPreferred && address.prefixLength != 32;
}

QStringList sortAddresses(const QStringList& addresses, const std::optional<QString>& preferred) {
    auto rank = [&](const QString& address) {
        if (preferred && address == *preferred) {
            return 10;
        }
        return endsWithDotOne(address) ? 0 : 1;
    };
    QStringList sorted = addresses;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString& a, const QString& b) { return rank(a) > rank(b); });
    return sorted;
}

QStringList orderAddresses(const QStringList& addresses, const std::optional<QString>& preferred) {
    if (preferred && addresses.isEmpty()) {
        return {*preferred};
    }
    QStringList unique;
    QSet<QString> seen;
    auto add = [&](const QString& address) {
        if (!seen.contains(address)) {
            seen.insert(address);
            unique.append(address);
        }
    };
    if (preferred) {
        add(*preferred);
    }
    for (const QString& address : addresses) {
        add(address);
    }
    if (!preferred || endsWithDotOne(*preferred)) {
        return sortAddresses(unique, std::nullopt);
    }
    return sortAddresses(unique, preferred);
}

LocalAddressSelection selectAddresses(const std::optional<QString>& wifiAddress,
                                      const QList<InterfaceAddress>& records) {
    std::optional<QString> wifi;
    if (wifiAddress && isPrivateIpv4(*wifiAddress)) {
        wifi = *wifiAddress;
    }
    LocalAddressSelection selection;
    QList<InterfaceAddress> candidates;
    for (const InterfaceAddress& record : records) {
        const bool isPrivate = isPrivateIpv4(record.address);
        if (record.isUp && record.isPreferred && isPrivate) {
            candidates.append(record);
        }
        if (isPrivate && !isLegacyScanUsable(record)) {
            selection.ignored.append(record);
        }
    }
    QStringList candidateAddresses;
    QStringList usable;
    std::optional<QString> legacyPreferred = wifi;
    for (const InterfaceAddress& candidate : candidates) {
        candidateAddresses.append(candidate.address);
        if (isLegacyScanUsable(candidate)) {
            usable.append(candidate.address);
        } else if (wifi && candidate.address == *wifi) {
            // The Wi-Fi address itself is not fit for the scan.
            legacyPreferred.reset();
        }
    }
    selection.localIps = orderAddresses(candidateAddresses, wifi);
    selection.legacyScan = orderAddresses(usable, legacyPreferred);
    return selection;
}

QString addressListText(const QStringList& items) {
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace vf
