#pragma once

#include <QHash>
#include <QQmlEngine>

#include "app/net/peers/favorite_device.h"
#include "app/ui/devices/optimistic_reorderable_list.h"

namespace vf {

// The paired devices in the user's order, as the devices page's reorderable
// list shows them: one row per record, keyed by its id.
class PairedDevicesModel : public ReorderableItems<FavoriteDevice> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices page's view model")
  public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DeviceTypeRole, FingerprintRole };

    using ReorderableItems<FavoriteDevice>::ReorderableItems;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  protected:
    // A device's row stays while its record does (by id), so a changed
    // address or name redraws that row only.
    void followItems(QList<FavoriteDevice>& items, const QList<FavoriteDevice>& next) override {
        updateRows(items, next, [](const FavoriteDevice& device) { return device.id; });
    }
};

}  // namespace vf
