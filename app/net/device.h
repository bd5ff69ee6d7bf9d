#pragma once

#include <QString>
#include <optional>

#include "app/core/device_info.h"

namespace vf {

// A peer as this instance knows it. Its identity is the fingerprint.
struct Device {
    QString ip;           // dotted IPv4 address
    int port = 0;         // TCP port of the peer's HTTPS server
    QString fingerprint;  // lower-case hex SHA-1 of the peer's certificate
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::Unknown;

    friend bool operator==(const Device&, const Device&) = default;
    // "Device(ip: …, port: …, …)" with every field in order.
    QString toString() const;
};

}  // namespace vf
