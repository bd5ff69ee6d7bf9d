#include "app/ui/thumbnails/gallery_item_directory.h"

namespace vf {

namespace {

// Whether `galleryItemKey(item)` is `key`, without building the key for the
// items it is not: a search through a large selection allocates nothing for
// the items that differ. The key is a fixed prefix, the path or asset id,
// and for a file a short tail, built only for an item whose path matches.
bool hasKey(const GalleryItem& item, QStringView key) {
    const bool asset = item.kind == GalleryItemKind::mobileLibraryAsset;
    const QLatin1String prefix = asset ? QLatin1String("asset:") : QLatin1String("file:");
    if (!key.startsWith(prefix)) {
        return false;
    }
    key = key.mid(prefix.size());
    const std::optional<QString>& name = asset ? item.assetId : item.path;
    const QStringView named = name ? QStringView(*name) : QStringView();
    if (asset) {
        return key == named;
    }
    if (!key.startsWith(named)) {
        return false;
    }
    const qint64 size = item.size.value_or(-1);
    const qint64 millis = item.modifiedAt ? item.modifiedAt->millisSinceEpochFloor() : -1;
    const QString tail =
        QLatin1Char(':') + QString::number(size) + QLatin1Char(':') + QString::number(millis);
    return key.mid(named.size()) == tail;
}

}  // namespace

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
        // Held const: a loop over the temporary itself would copy every item.
        const QList<GalleryItem> items = source();
        for (const GalleryItem& item : items) {
            if (hasKey(item, key)) {
                return item;
            }
        }
    }
    return std::nullopt;
}

}  // namespace vf
