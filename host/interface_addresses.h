#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace vf::host {

// One IPv4 unicast address of one network interface, as the host channel
// reports it.
struct HostInterfaceAddress {
    QString address;        // dotted decimal
    QString interfaceName;  // the interface's name, such as "eth0"
    int interfaceIndex = 0;
    int prefixLength = 0;      // 0 to 32
    bool isUp = false;         // the interface is up and running
    bool isPreferred = false;  // the address is fully usable (no pending or failed checks)

    friend bool operator==(const HostInterfaceAddress&, const HostInterfaceAddress&) = default;
};

// Where the host reads the machine's interface addresses from.
class InterfaceAddressSource {
  public:
    virtual ~InterfaceAddressSource() = default;
    // Every IPv4 address of every interface in the system's order, loop-back
    // and interfaces that are down included; nothing when the query fails.
    virtual std::optional<QList<HostInterfaceAddress>> list() = 0;
};

// The system's addresses: getifaddrs for the addresses, indexes and prefix
// lengths, an rtnetlink address dump for whether each address is preferred.
class SystemInterfaceAddressSource : public InterfaceAddressSource {
  public:
    std::optional<QList<HostInterfaceAddress>> list() override;
};

// The channel value: a list of maps with the six keys (index and prefix as
// 32-bit integers), or null when there is no list.
QVariant interfaceAddressesValue(const std::optional<QList<HostInterfaceAddress>>& addresses);

// Number of leading one bits of an IPv4 netmask given in network byte order.
int prefixLengthOfNetmask(quint32 netmaskNetworkOrder);

}  // namespace vf::host
