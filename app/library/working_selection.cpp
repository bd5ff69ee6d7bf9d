#include "app/library/working_selection.h"

#include <QSet>

namespace vf {

QList<GalleryItem> uniqueByKey(const QList<GalleryItem>& items) {
    QSet<QString> seen;
    seen.reserve(items.size());
    QList<GalleryItem> kept;
    kept.reserve(items.size());
    for (const GalleryItem& item : items) {
        const QString key = galleryItemKey(item);
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(item);
        }
    }
    return kept;
}

QList<GalleryItem> movedItem(QList<GalleryItem> items, qsizetype from, qsizetype to) {
    GalleryItem moving = items.takeAt(from);
    items.insert(from < to ? to - 1 : to, std::move(moving));
    return items;
}

QList<GalleryItem> withoutKey(const QList<GalleryItem>& items, const GalleryItem& item) {
    const QString key = galleryItemKey(item);
    QList<GalleryItem> kept;
    for (const GalleryItem& i : items) {
        if (galleryItemKey(i) != key) {
            kept.append(i);
        }
    }
    return kept;
}

}  // namespace vf
