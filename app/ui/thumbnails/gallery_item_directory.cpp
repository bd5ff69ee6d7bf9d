#include "app/ui/thumbnails/gallery_item_directory.h"

namespace vf {

void GalleryItemDirectory::remember(const QList<GalleryItem>& items) {
    for (const GalleryItem& item : items) {
        const QString key = galleryItemKey(item);
        if (!remembered_.contains(key)) {
            order_.append(key);
        }
        remembered_.insert(key, item);
    }
    while (order_.size() > kCapacity) {
        remembered_.remove(order_.takeFirst());
    }
}

std::optional<GalleryItem> GalleryItemDirectory::find(const QString& key) const {
    const auto known = remembered_.constFind(key);
    if (known != remembered_.constEnd()) {
        return known.value();
    }
    for (const Source& source : sources_) {
        for (const GalleryItem& item : source()) {
            if (galleryItemKey(item) == key) {
                return item;
            }
        }
    }
    return std::nullopt;
}

}  // namespace vf
