#pragma once

#include <QList>
#include <optional>

#include "app/base/device_info.h"
#include "app/net/peers/favorite_device.h"
#include "app/net/peers/wire_records.h"

namespace vf {

// The rank of a nearby device without a paired record: after every paired
// one, whose rank is its place in the user's order.
inline constexpr int kUnpairedTargetRank = 1 << 20;

// One device a show can be started on, as a tile shows it.
struct ShowTarget {
    Device device;
    std::optional<FavoriteDevice> paired;
    bool isThisDevice = false;

    // This device, or a paired device whose pairing was completed.
    bool confirmed() const { return isThisDevice || (paired && paired->pairId.has_value()); }
    // The paired record's edited name, else its alias, else the device's own.
    QString name() const;

    friend bool operator==(const ShowTarget&, const ShowTarget&) = default;
};

// What the show tab filters by.
struct ShowTargetFilter {
    QList<DeviceType> hiddenTypes;
    bool hideUnpaired = false;
};

// The show tab's targets: the nearby devices split into the shown and the
// hidden ones, each list with paired devices first in the user's order and
// the unpaired ones after them in the registry's order; and this device,
// hidden when its type is.
struct ShowTargets {
    QList<ShowTarget> visible;
    QList<ShowTarget> hidden;
    ShowTarget thisDevice;
    bool thisDeviceHidden = true;

    // Visible devices plus this device when it is visible.
    int visibleCount() const {
        return static_cast<int>(visible.size()) + (thisDeviceHidden ? 0 : 1);
    }
    bool hasVisibleTargets() const { return visibleCount() > 0; }

    friend bool operator==(const ShowTargets&, const ShowTargets&) = default;
};

// The device types whose bit is set in the mask, in the order android, ios,
// mac, windows, linux, unknown, thisDevice.
QList<DeviceType> hiddenDeviceTypes(int mask);

// Removes the type from the list when it is there, else appends it.
void toggleDeviceTypeInList(QList<DeviceType>& types, DeviceType type);

// `thisDevice` is this device's description; it is listed with the
// configured server port.
ShowTargets partitionShowTargets(const QList<Device>& nearby, const QList<FavoriteDevice>& paired,
                                 const ShowTargetFilter& filter, const Device& thisDevice,
                                 int configuredPort);

}  // namespace vf
