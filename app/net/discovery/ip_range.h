#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vf {

// The most addresses one range text may cover; a wider range is refused.
inline constexpr quint64 kMaxRangeAddresses = 65'536;

// The 32-bit value a·2^24 + b·2^16 + c·2^8 + d of a dotted address. The text
// must have at least four parts at "."; the first four are read, each made
// of decimal digits only and within 0..255. Anything else gives none.
std::optional<quint32> ipv4ToInt(const QString& text);

// Four decimal octets joined by ".".
QString intToIpv4(quint32 value);

// The /24 of an address value: its low 8 bits cleared.
inline quint32 subnetOf(quint32 value) {
    return value & 0xFFFFFF00u;
}

// An inclusive range of address values, start ≤ end.
struct IpRange {
    quint32 start = 0;
    quint32 end = 0;

    quint64 size() const { return quint64(end) - start + 1; }
    friend bool operator==(const IpRange&, const IpRange&) = default;
};

// Reads "a.b.c.d-N" (the last octet of the start replaced by N modulo 256)
// or "a.b.c.d-e.f.g.h". None when the text is not such a range, when the end
// lies below the start, or when the range covers more than
// `maxAddresses` addresses.
std::optional<IpRange> parseIpRange(const QString& text, quint64 maxAddresses = kMaxRangeAddresses);

// False when the text does not parse or its last octet is 0 or 255.
bool isUsableHostAddress(const QString& text);

// One address per /24: the first of each, in list order. Addresses that do
// not parse are left out.
QStringList firstAddressPerSubnet(const QStringList& addresses);

}  // namespace vf
