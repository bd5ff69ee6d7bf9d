#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include "app/ui/showtab/show_targets.h"

namespace vf {

// One list of the show tab's targets, one tile per row.
class ShowTargetsModel : public QAbstractListModel {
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

    using QAbstractListModel::QAbstractListModel;

    const QList<ShowTarget>& targets() const { return targets_; }
    // Resets the rows when the list differs.
    void setTargets(QList<ShowTarget> targets);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    QList<ShowTarget> targets_;
};

}  // namespace vf
