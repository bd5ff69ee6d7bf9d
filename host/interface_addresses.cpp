#include "host/interface_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QVariantMap>

#include <bit>
#include <cstring>
#include <map>
#include <utility>

namespace vf::host {

namespace {

// Address flags of the kernel, by (interface index, IPv4 address in
// network byte order).
using AddressFlags = std::map<std::pair<int, quint32>, quint32>;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Asks the kernel for every IPv4 address with its flags. The reply is local
// and quick; a receive time-out keeps a silent kernel from blocking the
// caller for long.
std::optional<AddressFlags> dumpIpv4AddressFlags() {
    FileDescriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (socket.get() < 0) {
        return std::nullopt;
    }
    timeval timeout{1, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.get(), &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        return std::nullopt;
    }

    AddressFlags flags;
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t received = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (received <= 0) {
            return std::nullopt;
        }
        int remaining = int(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                return flags;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return std::nullopt;
            }
            if (header->nlmsg_type != RTM_NEWADDR) {
                continue;
            }
            const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
            if (message->ifa_family != AF_INET) {
                continue;
            }
            quint32 addressFlags = message->ifa_flags;
            std::optional<quint32> local, address;
            int attributesLength = int(IFA_PAYLOAD(header));
            for (auto* attribute = IFA_RTA(message); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                if (RTA_PAYLOAD(attribute) < sizeof(quint32)) {
                    continue;
                }
                quint32 value;
                std::memcpy(&value, RTA_DATA(attribute), sizeof value);
                if (attribute->rta_type == IFA_LOCAL) {
                    local = value;
                } else if (attribute->rta_type == IFA_ADDRESS) {
                    address = value;
                } else if (attribute->rta_type == IFA_FLAGS) {
                    addressFlags = value;  // the full 32-bit flags
                }
            }
            // For IPv4 the local address is the interface's own one; the
            // address attribute is the peer on point-to-point links.
            if (local || address) {
                flags[{int(message->ifa_index), local.value_or(address.value_or(0))}] =
                    addressFlags;
            }
        }
    }
}

bool isPreferredAddress(quint32 flags) {
    return (flags & (IFA_F_TENTATIVE | IFA_F_DEPRECATED | IFA_F_DADFAILED)) == 0;
}

// The index of an interface name; IPv4 alias labels ("eth0:1") name their
// interface before the colon.
int interfaceIndexOf(const char* name) {
    if (const unsigned index = ::if_nametoindex(name)) {
        return int(index);
    }
    const QByteArray base = QByteArray(name).split(':').value(0);
    return int(::if_nametoindex(base.constData()));
}

}  // namespace

int prefixLengthOfNetmask(quint32 netmaskNetworkOrder) {
    return std::countl_one(ntohl(netmaskNetworkOrder));
}

std::optional<QList<HostInterfaceAddress>> SystemInterfaceAddressSource::list() {
    const std::optional<AddressFlags> flags = dumpIpv4AddressFlags();
    if (!flags) {
        return std::nullopt;
    }
    ifaddrs* first = nullptr;
    if (::getifaddrs(&first) != 0) {
        return std::nullopt;
    }
    QList<HostInterfaceAddress> addresses;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text)) {
            continue;
        }
        HostInterfaceAddress address;
        address.address = QString::fromLatin1(text);
        address.interfaceName = QString::fromUtf8(entry->ifa_name);
        address.interfaceIndex = interfaceIndexOf(entry->ifa_name);
        if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET) {
            address.prefixLength = prefixLengthOfNetmask(
                reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        }
        address.isUp = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        // An address the dump did not report is changing right now: not preferred.
        const auto found = flags->find({address.interfaceIndex, ip->sin_addr.s_addr});
        address.isPreferred = found != flags->end() && isPreferredAddress(found->second);
        addresses.append(address);
    }
    ::freeifaddrs(first);
    return addresses;
}

QVariant interfaceAddressesValue(const std::optional<QList<HostInterfaceAddress>>& addresses) {
    if (!addresses) {
        return {};
    }
    QVariantList list;
    list.reserve(addresses->size());
    for (const HostInterfaceAddress& a : *addresses) {
        list.append(QVariantMap{
            {QStringLiteral("address"), a.address},
            {QStringLiteral("interfaceName"), a.interfaceName},
            {QStringLiteral("interfaceIndex"), QVariant(int(a.interfaceIndex))},
            {QStringLiteral("prefixLength"), QVariant(int(a.prefixLength))},
            {QStringLiteral("isUp"), a.isUp},
            {QStringLiteral("isPreferred"), a.isPreferred},
        });
    }
    return list;
}

}  // namespace vf::host
