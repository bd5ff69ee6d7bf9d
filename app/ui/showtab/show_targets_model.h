#pragma once

#include <QQmlEngine>

#include "app/ui/components/row_list_model.h"
#include "app/ui/showtab/show_targets.h"

namespace vf {

// One list of the show tab's targets, one tile per row; a row is a device
// (its fingerprint at its address) or this device.
class ShowTargetsModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the show tab's view model")
  public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ConfirmedRole,
        ThisDeviceRole,
        DeviceTypeRole,
        DeviceModelRole,
        AddressRole,
    };

    using RowListModel::RowListModel;

    const QList<ShowTarget>& targets() const { return targets_; }
    // Changes the rows that differ: a tile of a target that stays is kept.
    void setTargets(const QList<ShowTarget>& targets);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    QList<ShowTarget> targets_;
};

}  // namespace vf
