#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/library/gallery_item.h"
#include "app/library/recent_album.h"

namespace vf {

class GalleryRenditions;

// The photos of an album split by whether they are still there, each list
// in album order.
struct SplitItems {
    QList<GalleryItem> available;
    QList<GalleryItem> unavailable;
};

// Whether picked photos are still there: a library asset found again (or
// found less than 300 s ago), a file of unchanged size and time that can
// be read.
class GalleryAvailability {
  public:
    static constexpr int kGroupSize = 8;
    static constexpr int kMosaicSize = 8;

    explicit GalleryAvailability(GalleryRenditions& renditions) : renditions_(renditions) {}

    // Any failure counts as unavailable unless `strict`, which passes it on.
    QCoro::Task<bool> isGalleryItemAvailable(GalleryItem item, bool strict = false);
    // Same size and modification time (to the millisecond) as when picked,
    // where the item knows them, and one byte can be read.
    bool isDesktopFileUnchanged(const QString& path, const GalleryItem& item) const;
    // Tests the items 8 at a time, each group to its end before the next; in
    // strict mode a failure ends the split once its group has finished.
    QCoro::Task<SplitItems> splitAvailableItems(QList<GalleryItem> items, bool strict = false);
    // The first 8 available items, tested one after another.
    QCoro::Task<QList<GalleryItem>> firstAvailableItems(QList<GalleryItem> items);
    QCoro::Task<int> countUnavailableAlbumItems(RecentAlbum album);

  private:
    GalleryRenditions& renditions_;
};

}  // namespace vf
