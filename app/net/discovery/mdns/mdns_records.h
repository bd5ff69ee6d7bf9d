#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/net/discovery/mdns/mdns_backend.h"

namespace vf {

inline const QString kMdnsServiceType = QStringLiteral("_tarnwell-lumenhost._tcp");
// The longest `ip4` value: with "ip4=" the attribute takes at most 255 bytes.
inline constexpr int kMdnsMaxIp4Length = 251;
// A DNS label, and so a service name, holds at most 63 bytes.
inline constexpr int kMdnsMaxNameBytes = 63;

// A verified endpoint of one browsed service: the address that answered the
// greeting, the port the peer reported in its answer, and its fingerprint.
struct MdnsEndpoint {
    QString ip;
    int port = 0;
    QString fingerprint;

    friend bool operator==(const MdnsEndpoint&, const MdnsEndpoint&) = default;
};

// A peer device as the discovery sees it: where it was reached and who it is.
struct MdnsPeer {
    QString ip;
    int port = 0;
    QString fingerprint;

    friend bool operator==(const MdnsPeer&, const MdnsPeer&) = default;
};

// The UTF-8 form of `text` cut to at most `maxBytes` bytes, never inside a
// character.
QByteArray truncateUtf8(const QString& text, int maxBytes);

// The advertised name: the device name as stored when it holds anything
// besides white space, else the product name; cut to 63 bytes on a
// character boundary.
QString mdnsServiceName(const QString& deviceName);

// The IPv4 addresses of `localIps`, in order, joined by "," while the text
// stays within 251 characters; the first address that does not fit ends it.
QString joinTxtAddresses(const QStringList& localIps);

// `v`, `fp` and, when there is an address, `ip4`.
MdnsTextAttributes mdnsTextAttributes(const QString& certificateHash, const QStringList& localIps);

// True for four dot-separated decimal numbers, each 0..255.
bool isIpv4Address(const QString& text);

// 1000 for the known address; 900 - j for the first local address (index j)
// in the same /24; 700 - j for the first in the same /16; 300 for other
// private addresses, 100 for link-local ones, 0 otherwise.
int endpointScore(const QString& address, const QStringList& localIps,
                  const std::optional<QString>& knownIp);

// The candidate addresses of a resolved service, best first: the `ip4`
// entries and then the host addresses, IPv4 only, without duplicates,
// sorted by endpointScore (equal scores keep their order).
QStringList rankMdnsEndpoints(const MdnsService& service, const QStringList& localIps,
                              const std::optional<QString>& knownIp);

// Whether a browse-stream error only reports a failed resolve.
bool isMdnsResolveFailure(const MdnsPlatformError& error);

}  // namespace vf
