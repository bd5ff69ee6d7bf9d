#include "app/ui/showtab/show_targets_model.h"

#include "app/base/log_text.h"

namespace vf {

namespace {

QString rowKey(const ShowTarget& target) {
    if (target.isThisDevice) {
        return QStringLiteral("this device");
    }
    return target.device.fingerprint + QLatin1Char('@') + target.device.ip;
}

}  // namespace

void ShowTargetsModel::setTargets(const QList<ShowTarget>& targets) {
    updateRows(targets_, targets, rowKey);
}

int ShowTargetsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(targets_.size());
}

QVariant ShowTargetsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= targets_.size()) {
        return {};
    }
    const ShowTarget& target = targets_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return target.name();
        case ConfirmedRole:
            return target.confirmed();
        case ThisDeviceRole:
            return target.isThisDevice;
        case DeviceTypeRole:
            return static_cast<int>(target.device.deviceType);
        case DeviceModelRole:
            return shownPeerText(target.device.deviceModel.value_or(QString()));
        case AddressRole:
            // This device is named by its alias, any other by its address.
            return target.isThisDevice ? target.device.alias : target.device.ip;
        default:
            return {};
    }
}

QHash<int, QByteArray> ShowTargetsModel::roleNames() const {
    return {{NameRole, "name"},
            {ConfirmedRole, "confirmed"},
            {ThisDeviceRole, "isThisDevice"},
            {DeviceTypeRole, "deviceType"},
            {DeviceModelRole, "deviceModel"},
            {AddressRole, "address"}};
}

}  // namespace vf
