#include "app/ui/devices/address_entry.h"

#include <QStringList>
#include <limits>

namespace vf {

std::optional<qint64> readIntegerText(QStringView text) {
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(u"0x")) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c.unicode() - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c.unicode() - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c.unicode() - u'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        if (value > (kLimit - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return negative ? -value : value;
}

std::optional<AddressEntry> parseAddressEntry(const QString& text, int defaultPort) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    AddressEntry entry{parts.first(), defaultPort};
    if (parts.size() >= 2) {
        if (const std::optional<qint64> port = readIntegerText(parts.at(1))) {
            entry.port = *port;
        }
    }
    return entry;
}

}  // namespace vf
