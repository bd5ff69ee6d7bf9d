#pragma once

#include <QQmlEngine>

#include "app/net/peers/wire_records.h"
#include "app/ui/components/row_list_model.h"

namespace vf {

// The nearby devices that can be paired, as the add-device dialog lists
// them: one row per device (its fingerprint at its address), so a device
// that appears or goes changes its row only.
class UnpairedDevicesModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices page's view model")
  public:
    enum Role { NameRole = Qt::UserRole + 1, DeviceTypeRole };

    using RowListModel::RowListModel;

    const QList<Device>& devices() const { return devices_; }
    void setDevices(const QList<Device>& devices);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    QList<Device> devices_;
};

}  // namespace vf
