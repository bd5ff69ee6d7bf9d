// The DNS-SD text record of a resolved service, from its wire form (the
// length-prefixed strings of the TXT record's data) through the Avahi
// library's list to the attributes, and the readers of those attributes:
// the fingerprint, the version and the ranked `ip4` endpoints.

#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_records.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AvahiStringList* list = nullptr;
    if (avahi_string_list_parse(data, size, &list) != 0) {
        return 0;
    }
    vf::MdnsService service;
    service.name = QStringLiteral("Peer");
    service.type = vf::kMdnsServiceType;
    service.port = 41287;
    service.hostAddresses = {QStringLiteral("10.231.0.7"), QStringLiteral("192.168.1.20")};
    service.attributes = vf::mdnsTextAttributesOf(list);
    avahi_string_list_free(list);

    (void)vf::mdnsAttribute(service.attributes, QStringLiteral("fp"));
    (void)vf::mdnsAttribute(service.attributes, QStringLiteral("v"));
    const QStringList localIps = {QStringLiteral("10.231.0.1"), QStringLiteral("192.168.7.3")};
    const QStringList ranked =
        vf::rankMdnsEndpoints(service, localIps, QStringLiteral("192.168.1.20"));
    for (const QString& address : ranked) {
        if (!vf::isIpv4Address(address)) {
            vf::fuzz::broken("a ranked endpoint that is no IPv4 address");
        }
    }
    return 0;
}
