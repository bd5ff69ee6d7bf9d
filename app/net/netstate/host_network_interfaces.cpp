#include "app/net/netstate/host_network_interfaces.h"

#include <optional>

#include "app/base/host_channel_calls.h"
#include "app/base/host_environment.h"

namespace vf {

namespace {

// The host's list, or nothing when any part of it is not as expected.
std::optional<QList<InterfaceAddress>> interfaceAddressesFromReply(const QVariant& reply) {
    if (reply.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QList<InterfaceAddress> addresses;
    for (const QVariant& element : reply.toList()) {
        std::optional<InterfaceAddress> address = interfaceAddressFromMap(element);
        if (!address) {
            return std::nullopt;
        }
        addresses.append(std::move(*address));
    }
    return addresses;
}

QCoro::Task<std::optional<QList<InterfaceAddress>>> hostInterfaceAddresses(HostChannel* channel) {
    try {
        const QString method = QStringLiteral("getNetworkInterfaceAddresses");
        const QVariant reply = co_await invokeHostMethod(channel, method);
        co_return interfaceAddressesFromReply(reply);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces(HostChannel* channel,
                                                              NetworkInterfaceLister& lister) {
    if (std::optional<QList<InterfaceAddress>> fromHost =
            co_await hostInterfaceAddresses(channel)) {
        co_return *fromHost;
    }
    QList<InterfaceAddress> addresses;
    for (const NetworkInterface& iface : co_await lister.listNetworkInterfaces()) {
        for (const QString& address : iface.addresses) {
            addresses.append(
                InterfaceAddress{address, iface.name, iface.index, std::nullopt, true, true});
        }
    }
    co_return addresses;
}

QCoro::Task<QList<InterfaceAddress>> getHostNetworkInterfaces() {
    SystemNetworkInterfaceLister lister;
    co_return co_await getHostNetworkInterfaces(hostEnvironment().channel, lister);
}

}  // namespace vf
