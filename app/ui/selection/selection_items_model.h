#pragma once

#include <QQmlEngine>

#include "app/library/gallery_item.h"
#include "app/ui/devices/optimistic_reorderable_list.h"

namespace vf {

// The working selection as the panel's list and grid show it, in show
// order: each row's key, name, album and position. A drop moves the row at
// once and hands the move to the owner.
class SelectionItemsModel : public ReorderableItems<GalleryItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the selection panel's view model")
  public:
    enum Role { KeyRole = Qt::UserRole + 1, DisplayNameRole, AlbumNameRole };

    using ReorderableItems<GalleryItem>::ReorderableItems;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

}  // namespace vf
