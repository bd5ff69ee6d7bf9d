#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

#include "app/base/shared_result.h"
#include "app/library/gallery_item.h"
#include "app/library/recent_album.h"

namespace vf {

// What one album card shows. The unavailable count and the mosaic come from
// the card caches and arrive later; until then the card keeps what it
// showed before (nothing on a new card).
struct AlbumCardRow {
    RecentAlbum album;
    QString title;
    QString subtitle;
    bool selected = false;
    bool opening = false;
    qint64 useCount = 0;
    std::optional<int> unavailableCount;            // none while pending
    std::optional<QList<GalleryItem>> mosaicItems;  // none while pending
    std::shared_ptr<SharedResult<int>> countResult;
    std::shared_ptr<SharedResult<QList<GalleryItem>>> mosaicResult;
};

// The recent tab's cards, in display order.
class AlbumCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recent tab's view model")
  public:
    // The mosaic uses this many photos at most.
    static constexpr int kMosaicPhotos = 4;

    enum Role {
        AlbumIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        PinnedRole,
        SelectedRole,
        OpeningRole,
        ItemCountRole,
        UseCountRole,
        UnavailableCountRole,
        MosaicPendingRole,
        MosaicKeysRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AlbumCardRow>& rows() const { return rows_; }
    // Replaces the rows: in place when the same albums are listed in the
    // same order, else by a reset. A row whose result is still pending keeps
    // the value its album had.
    void setRows(QList<AlbumCardRow> rows);
    // Takes a finished result when the album's row still waits for it.
    void takeCount(const std::shared_ptr<SharedResult<int>>& result, std::optional<int> count);
    void takeMosaic(const std::shared_ptr<SharedResult<QList<GalleryItem>>>& result,
                    std::optional<QList<GalleryItem>> items);

  private:
    QList<AlbumCardRow> rows_;
};

// The item keys a mosaic shows: the first four available photos'.
QStringList mosaicKeys(const QList<GalleryItem>& items);

}  // namespace vf
