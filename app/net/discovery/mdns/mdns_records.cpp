#include "app/net/discovery/mdns/mdns_records.h"

#include <QSet>
#include <algorithm>
#include <array>

#include "app/net/netstate/network_state.h"
#include "app/net/peers/wire_records.h"
#include "build_constants.h"

namespace vf {

namespace {

using Octets = std::array<int, 4>;

std::optional<Octets> parseIpv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // Dotted decimal only: "010" would name octet 8 to the URL parser
        // that connects, so a greeting would go to another address than
        // the one ranked.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == QLatin1Char('0'))) {
            return std::nullopt;
        }
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        const int value = part.toInt();
        if (value > 255) {
            return std::nullopt;
        }
        octets[i] = value;
    }
    return octets;
}

bool sameNetwork(const Octets& a, const Octets& b, int leadingOctets) {
    return std::equal(a.begin(), a.begin() + leadingOctets, b.begin());
}

// The index of the first local address sharing the leading octets.
std::optional<int> firstLocalInNetwork(const Octets& address, const QStringList& localIps,
                                       int leadingOctets) {
    for (int j = 0; j < localIps.size(); ++j) {
        const std::optional<Octets> local = parseIpv4(localIps[j]);
        if (local && sameNetwork(address, *local, leadingOctets)) {
            return j;
        }
    }
    return std::nullopt;
}

QString openingOf(const QString& message) {
    return message.left(message.indexOf(QLatin1Char('%')));
}

}  // namespace

QByteArray truncateUtf8(const QString& text, int maxBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    int end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
        --end;
    }
    bytes.truncate(end);
    return bytes;
}

QString mdnsServiceName(const QString& deviceName) {
    const QString name =
        deviceName.trimmed().isEmpty() ? QStringLiteral(VF_PRODUCT_NAME) : deviceName;
    return QString::fromUtf8(truncateUtf8(name, kMdnsMaxNameBytes));
}

QString joinTxtAddresses(const QStringList& localIps) {
    QString joined;
    for (const QString& address : localIps) {
        if (!isIpv4Address(address)) {
            continue;
        }
        const qsizetype length =
            joined.isEmpty() ? address.size() : joined.size() + 1 + address.size();
        if (length > kMdnsMaxIp4Length) {
            break;
        }
        if (!joined.isEmpty()) {
            joined += QLatin1Char(',');
        }
        joined += address;
    }
    return joined;
}

MdnsTextAttributes mdnsTextAttributes(const QString& certificateHash, const QStringList& localIps) {
    MdnsTextAttributes attributes{{QStringLiteral("v"), kProtocolVersion},
                                  {QStringLiteral("fp"), certificateHash}};
    const QString ip4 = joinTxtAddresses(localIps);
    if (!ip4.isEmpty()) {
        attributes.append({QStringLiteral("ip4"), ip4});
    }
    return attributes;
}

bool isIpv4Address(const QString& text) {
    return parseIpv4(text).has_value();
}

int endpointScore(const QString& address, const QStringList& localIps,
                  const std::optional<QString>& knownIp) {
    if (knownIp && address == *knownIp) {
        return 1000;
    }
    const std::optional<Octets> parsed = parseIpv4(address);
    if (!parsed) {
        return 0;
    }
    if (const std::optional<int> j = firstLocalInNetwork(*parsed, localIps, 3)) {
        return 900 - *j;
    }
    if (const std::optional<int> j = firstLocalInNetwork(*parsed, localIps, 2)) {
        return 700 - *j;
    }
    if (isPrivateIpv4(address)) {
        return 300;
    }
    if ((*parsed)[0] == 169 && (*parsed)[1] == 254) {
        return 100;
    }
    return 0;
}

QStringList rankMdnsEndpoints(const MdnsService& service, const QStringList& localIps,
                              const std::optional<QString>& knownIp) {
    QStringList candidates;
    QSet<QString> seen;
    const auto collect = [&](const QString& address) {
        if (!seen.contains(address)) {
            seen.insert(address);
            candidates.append(address);
        }
    };
    if (const std::optional<QString> ip4 =
            mdnsAttribute(service.attributes, QStringLiteral("ip4"))) {
        for (const QString& entry : ip4->split(QLatin1Char(','))) {
            collect(entry.trimmed());
        }
    }
    for (const QString& address : service.hostAddresses) {
        collect(address);
    }
    candidates.removeIf([](const QString& address) { return !isIpv4Address(address); });

    QList<QPair<int, QString>> scored;
    for (const QString& address : candidates) {
        scored.append({endpointScore(address, localIps, knownIp), address});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ranked;
    for (const auto& [score, address] : scored) {
        ranked.append(address);
    }
    return ranked;
}

bool isMdnsResolveFailure(const MdnsPlatformError& error) {
    if (error.code() != kMdnsDiscoveryErrorCode) {
        return false;
    }
    const QString& message = error.message();
    for (const QString& name : {kMdnsServiceResolveFailed, kMdnsUndiscoveredServiceResolveFailed,
                                kMdnsTxtResolveFailed}) {
        if (message == name) {
            return true;
        }
    }
    for (const QString& text :
         {kMdnsServiceResolveFailedMessage, kMdnsUndiscoveredServiceResolveFailedMessage,
          kMdnsTxtResolveFailedMessage}) {
        if (message.startsWith(openingOf(text))) {
            return true;
        }
    }
    return message.startsWith(QStringLiteral("Failed to register service info callback (error "));
}

}  // namespace vf
