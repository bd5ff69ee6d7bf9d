#pragma once

#include <QString>
#include <optional>

#include "app/base/device_info.h"
#include "app/base/json_readers.h"

namespace vf {

// A paired device: a peer with which this device completed a pairing,
// known by its certificate fingerprint.
struct FavoriteDevice {
    QString id;  // this device's id for it: a v1 UUID, 32 lower-case hex digits
    QString fingerprint;
    QString ip;     // last known address
    int port = 0;   // last known server port
    QString alias;  // the name it gives itself
    DeviceType deviceType = DeviceType::Unknown;
    std::optional<QString> deviceModel;
    std::optional<QString> pairId;  // its id for this device, once paired on both sides
    bool allowStartShow = true;
    bool allowControlShow = true;
    bool hideDevice = false;
    std::optional<QString> editedAlias;  // a name chosen here

    friend bool operator==(const FavoriteDevice&, const FavoriteDevice&) = default;

    // The name shown wherever the device is named.
    QString displayName() const { return editedAlias.value_or(alias); }

    // Takes the choices made here about the device from its earlier record:
    // its permissions, whether it is hidden, and its edited name.
    void keepLocalChoicesOf(const FavoriteDevice& known);

    Json toJson() const;
    // Throws RecordReadError.
    static FavoriteDevice fromJson(const Json& value);
    QString toString() const;
};

}  // namespace vf
