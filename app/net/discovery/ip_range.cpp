#include "app/net/discovery/ip_range.h"

#include <QSet>

namespace vf {

namespace {

// Decimal digits only, 0..255.
std::optional<quint32> readOctet(QStringView part) {
    if (part.isEmpty()) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<quint32>(c.unicode() - '0');
        if (value > 255) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

std::optional<quint32> ipv4ToInt(const QString& text) {
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('.'));
    if (parts.size() < 4) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<quint32> octet = readOctet(parts.at(i));
        if (!octet) {
            return std::nullopt;
        }
        value = (value << 8) | *octet;
    }
    return value;
}

QString intToIpv4(quint32 value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

std::optional<IpRange> parseIpRange(const QString& text, quint64 maxAddresses) {
    const QStringList halves = text.split(QLatin1Char('-'));
    if (halves.size() != 2 || halves.at(0).split(QLatin1Char('.')).size() != 4) {
        return std::nullopt;
    }
    const std::optional<quint32> start = ipv4ToInt(halves.at(0).trimmed());
    if (!start) {
        return std::nullopt;
    }
    const QString endText = halves.at(1).trimmed();
    quint32 end = 0;
    if (!endText.contains(QLatin1Char('.'))) {
        // The short form: any integer, of which the low 8 bits replace the last octet.
        bool ok = false;
        const qlonglong n = endText.toLongLong(&ok, 10);
        if (!ok) {
            return std::nullopt;
        }
        end = (*start & 0xFFFFFF00u) | static_cast<quint32>(static_cast<quint64>(n) & 0xFFu);
    } else {
        const std::optional<quint32> full = ipv4ToInt(endText);
        if (!full) {
            return std::nullopt;
        }
        end = *full;
    }
    if (end < *start) {
        return std::nullopt;
    }
    IpRange range{*start, end};
    if (range.size() > maxAddresses) {
        return std::nullopt;
    }
    return range;
}

bool isUsableHostAddress(const QString& text) {
    const std::optional<quint32> value = ipv4ToInt(text);
    if (!value) {
        return false;
    }
    const quint32 last = *value & 0xFF;
    return last != 0 && last != 255;
}

QStringList firstAddressPerSubnet(const QStringList& addresses) {
    QStringList result;
    QSet<quint32> seen;
    for (const QString& address : addresses) {
        const std::optional<quint32> value = ipv4ToInt(address);
        if (!value) {
            continue;
        }
        const quint32 subnet = subnetOf(*value);
        if (!seen.contains(subnet)) {
            seen.insert(subnet);
            result.append(address);
        }
    }
    return result;
}

}  // namespace vf
