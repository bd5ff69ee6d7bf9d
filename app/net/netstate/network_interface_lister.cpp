#include "app/net/netstate/network_interface_lister.h"

#include <QNetworkInterface>

namespace vf {

QCoro::Task<QList<NetworkInterface>> SystemNetworkInterfaceLister::listNetworkInterfaces() {
    QList<NetworkInterface> result;
    const auto flagsNeeded = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if ((iface.flags() & flagsNeeded) != flagsNeeded ||
            (iface.flags() & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        NetworkInterface entry{iface.name(), iface.index(), {}};
        for (const QNetworkAddressEntry& address : iface.addressEntries()) {
            const QHostAddress ip = address.ip();
            if (ip.isLinkLocal() || ip.isLoopback()) {
                continue;
            }
            entry.addresses.append(ip.toString());
        }
        if (!entry.addresses.isEmpty()) {
            result.append(entry);
        }
    }
    co_return result;
}

}  // namespace vf
