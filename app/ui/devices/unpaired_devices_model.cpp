#include "app/ui/devices/unpaired_devices_model.h"

#include "app/base/log_text.h"

namespace vf {

namespace {

QString rowKey(const Device& device) {
    return device.fingerprint + QLatin1Char('@') + device.ip;
}

}  // namespace

void UnpairedDevicesModel::setDevices(const QList<Device>& devices) {
    updateRows(devices_, devices, rowKey);
}

int UnpairedDevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

QVariant UnpairedDevicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= devices_.size()) {
        return {};
    }
    const Device& device = devices_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return shownPeerText(device.alias);
        case DeviceTypeRole:
            return static_cast<int>(device.deviceType);
        default:
            return {};
    }
}

QHash<int, QByteArray> UnpairedDevicesModel::roleNames() const {
    return {{NameRole, "name"}, {DeviceTypeRole, "deviceType"}};
}

}  // namespace vf
