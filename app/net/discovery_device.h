#pragma once

// The peer record discovery works with. The wire records (Device,
// RegisterDto, the protocol version) belong to the server side; until they
// are part of this build, this header holds the same Device and version tag,
// field for field, and gives way to the wire records' header once they are.

#include <QString>
#include <optional>

#include "app/core/device_info.h"

namespace vf {

// The protocol version tag this system writes; a peer is compatible when
// its version starts with "K".
inline const QString kProtocolVersion = QStringLiteral("K10");

// A peer as this instance knows it.
struct Device {
    QString ip;
    int port = 0;
    QString fingerprint;  // lower-case hex SHA-1 of its certificate, as the peer made it
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::Unknown;

    friend bool operator==(const Device&, const Device&) = default;
};

}  // namespace vf
