#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/library/gallery_item.h"

namespace vf {

// Finds the GalleryItem behind a `galleryItemKey`, for the thumbnails that
// QML names by key. It looks, in this order, at the items that views handed
// to `remember` (the preview's own copy, a running show's items), then at
// the sources start-up gives it: the working selection and the photos of
// the recent shows. Remembered items are kept for the most recent
// `kCapacity` keys.
class GalleryItemDirectory {
  public:
    static constexpr int kCapacity = 2048;
    using Source = std::function<QList<GalleryItem>()>;

    void addSource(Source source) { sources_.append(std::move(source)); }
    void remember(const QList<GalleryItem>& items);
    std::optional<GalleryItem> find(const QString& key) const;

  private:
    QList<Source> sources_;
    QHash<QString, GalleryItem> remembered_;
    QList<QString> order_;  // oldest first
};

}  // namespace vf
