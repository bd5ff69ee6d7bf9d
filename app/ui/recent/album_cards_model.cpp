#include "app/ui/recent/album_cards_model.h"

#include <QHash>

namespace vf {

QStringList mosaicKeys(const QList<GalleryItem>& items) {
    QStringList keys;
    for (const GalleryItem& item : items.mid(0, AlbumCardsModel::kMosaicPhotos)) {
        keys.append(galleryItemKey(item));
    }
    return keys;
}

int AlbumCardsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AlbumCardsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) {
        return {};
    }
    const AlbumCardRow& row = rows_.at(index.row());
    switch (role) {
        case AlbumIdRole:
            return row.album.id;
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case PinnedRole:
            return row.album.pinned;
        case SelectedRole:
            return row.selected;
        case OpeningRole:
            return row.opening;
        case ItemCountRole:
            return int(row.album.orderedItems.size());
        case UseCountRole:
            return row.useCount;
        case UnavailableCountRole:
            return row.unavailableCount.value_or(0);
        case MosaicPendingRole:
            return !row.mosaicItems.has_value();
        case MosaicKeysRole:
            return row.mosaicItems ? mosaicKeys(*row.mosaicItems) : QStringList();
        default:
            return {};
    }
}

QHash<int, QByteArray> AlbumCardsModel::roleNames() const {
    return {{AlbumIdRole, "albumId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {PinnedRole, "pinned"},
            {SelectedRole, "selected"},
            {OpeningRole, "opening"},
            {ItemCountRole, "itemCount"},
            {UseCountRole, "useCount"},
            {UnavailableCountRole, "unavailableCount"},
            {MosaicPendingRole, "mosaicPending"},
            {MosaicKeysRole, "mosaicKeys"}};
}

void AlbumCardsModel::setRows(QList<AlbumCardRow> rows) {
    QHash<QString, const AlbumCardRow*> before;
    for (const AlbumCardRow& row : rows_) {
        before.insert(row.album.id, &row);
    }
    bool sameAlbums = rows.size() == rows_.size();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        AlbumCardRow& row = rows[i];
        sameAlbums = sameAlbums && rows_.at(i).album.id == row.album.id;
        const AlbumCardRow* old = before.value(row.album.id);
        if (!old) {
            continue;
        }
        if (!row.unavailableCount) {
            row.unavailableCount = old->unavailableCount;
        }
        if (!row.mosaicItems) {
            row.mosaicItems = old->mosaicItems;
        }
    }
    if (!sameAlbums) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    rows_ = std::move(rows);
    if (!rows_.isEmpty()) {
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
    }
}

void AlbumCardsModel::takeCount(const std::shared_ptr<SharedResult<int>>& result,
                                std::optional<int> count) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].countResult == result) {
            // A failed count shows no chip.
            rows_[i].unavailableCount = count.value_or(0);
            emit dataChanged(index(int(i)), index(int(i)), {UnavailableCountRole});
        }
    }
}

void AlbumCardsModel::takeMosaic(const std::shared_ptr<SharedResult<QList<GalleryItem>>>& result,
                                 std::optional<QList<GalleryItem>> items) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].mosaicResult == result) {
            // A failed mosaic shows the empty one.
            rows_[i].mosaicItems = items.value_or(QList<GalleryItem>());
            emit dataChanged(index(int(i)), index(int(i)), {MosaicPendingRole, MosaicKeysRole});
        }
    }
}

}  // namespace vf
