#pragma once

#include <QList>

#include "app/library/gallery_item.h"

namespace vf {

// The items in order, each key once: the first occurrence wins.
QList<GalleryItem> uniqueByKey(const QList<GalleryItem>& items);

// The item at `from` moved so that it lands before the item that was at
// `to` (`to` may be the length: the end). 0 <= from < length, 0 <= to <= length.
QList<GalleryItem> movedItem(QList<GalleryItem> items, qsizetype from, qsizetype to);

// The items whose key differs from the item's key.
QList<GalleryItem> withoutKey(const QList<GalleryItem>& items, const GalleryItem& item);

}  // namespace vf
