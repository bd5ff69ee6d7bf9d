#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vf {

// What the user typed in the address lookup: the address as typed and the
// port to ask on. The port is not range-checked here.
struct AddressEntry {
    QString ip;
    qint64 port = 0;

    friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
};

// An integer as the address field reads one: an optional sign, then decimal
// digits, or hexadecimal digits after "0x". Leading zeros are decimal
// ("010" is ten); anything else, white space included, is none.
std::optional<qint64> readIntegerText(QStringView text);

// Splits the entry at its colons: the first part is the address, unchanged;
// the port is the second part when it reads as an integer, else
// `defaultPort`; further parts are ignored. None for an empty entry.
std::optional<AddressEntry> parseAddressEntry(const QString& text, int defaultPort);

}  // namespace vf
