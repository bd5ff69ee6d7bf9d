#include "app/ui/devices/paired_devices_model.h"

#include "app/base/log_text.h"

namespace vf {

QVariant PairedDevicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items().size()) {
        return {};
    }
    const FavoriteDevice& device = items().at(index.row());
    switch (role) {
        case IdRole:
            return device.id;
        case Qt::DisplayRole:
        case NameRole:
            return shownPeerText(device.displayName());
        case DeviceTypeRole:
            return static_cast<int>(device.deviceType);
        case FingerprintRole:
            return device.fingerprint;
        default:
            return {};
    }
}

QHash<int, QByteArray> PairedDevicesModel::roleNames() const {
    return {{IdRole, "deviceId"},
            {NameRole, "name"},
            {DeviceTypeRole, "deviceType"},
            {FingerprintRole, "fingerprint"}};
}

}  // namespace vf
