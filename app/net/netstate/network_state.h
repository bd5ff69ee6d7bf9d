#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace vf {

// The local IPv4 addresses this device calls its own. Held in memory only.
struct NetworkState {
    Q_GADGET
    Q_PROPERTY(QStringList localIps MEMBER localIps)
    Q_PROPERTY(bool initialized MEMBER initialized)
  public:
    // Private IPv4 addresses in display order, without duplicates; the
    // device's shown address is the first.
    QStringList localIps;
    // False until the first refresh has completed.
    bool initialized = false;

    friend bool operator==(const NetworkState&, const NetworkState&) = default;
    QString toString() const;
};

// One address of one network interface.
struct InterfaceAddress {
    QString address;
    QString interfaceName;
    qint64 interfaceIndex = 0;
    std::optional<qint64> prefixLength;  // absent for the platform's own listing
    bool isUp = false;
    bool isPreferred = false;

    friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
    // "192.168.1.20/24 (Ethernet #4, up: true, preferred: true)"; an absent
    // prefix prints as "null".
    QString toString() const;
};

// Reads one map of the host's answer: all six keys present, non-null and
// of their kinds (text, text, integer, integer, bool, bool); nothing otherwise.
std::optional<InterfaceAddress> interfaceAddressFromMap(const QVariant& value);

// 10/8, 172.16/12 and 192.168/16 only; false for anything that is not a
// dotted-quad IPv4 address.
bool isPrivateIpv4(const QString& address);

// Usable for the legacy scan: up, preferred and not a /32 (an absent prefix
// counts as usable).
bool isLegacyScanUsable(const InterfaceAddress& address);

// Ranks 10 (the preferred address), 0 (ends with ".1") and 1 (others),
// highest first; equal ranks keep their order.
QStringList sortAddresses(const QStringList& addresses, const std::optional<QString>& preferred);

// The preferred address first unless it ends with ".1", ".1" addresses
// last, duplicates dropped; a preferred address alone when the list is empty.
QStringList orderAddresses(const QStringList& addresses, const std::optional<QString>& preferred);

// What one address selection produced.
struct LocalAddressSelection {
    QStringList legacyScan;           // the addresses whose /24 the smart scan may walk
    QStringList localIps;             // NetworkState::localIps
    QList<InterfaceAddress> ignored;  // private addresses left out of the legacy scan
};

// The selection from the Wi-Fi address (kept only when it is a private
// IPv4 address) and the interface records.
LocalAddressSelection selectAddresses(const std::optional<QString>& wifiAddress,
                                      const QList<InterfaceAddress>& records);

// "[a, b]"; "[]" when empty.
QString addressListText(const QStringList& items);

}  // namespace vf

Q_DECLARE_METATYPE(vf::NetworkState)
