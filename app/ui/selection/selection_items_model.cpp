#include "app/ui/selection/selection_items_model.h"

namespace vf {

QVariant SelectionItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items().size()) {
        return {};
    }
    const GalleryItem& item = items().at(index.row());
    switch (role) {
        case KeyRole:
            return galleryItemKey(item);
        case Qt::DisplayRole:
        case DisplayNameRole:
            return item.displayName;
        case AlbumNameRole:
            return item.sourceAlbumName.value_or(QString());
        default:
            return {};
    }
}

QHash<int, QByteArray> SelectionItemsModel::roleNames() const {
    return {{KeyRole, "itemKey"}, {DisplayNameRole, "displayName"}, {AlbumNameRole, "albumName"}};
}

}  // namespace vf
