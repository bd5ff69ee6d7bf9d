#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHashFunctions>
#include <QImage>
#include <QString>
#include <optional>
#include <stdexcept>

#include "app/library/gallery_item.h"

namespace vf {

class GalleryRenditions;

// A picture of one item at a long edge and JPEG quality, for this device's
// own screen (the photo viewer, a local show's slides). Two are equal when
// their item keys, edges and qualities are.
struct GalleryPreview {
    GalleryItem item;
    int edge = 0;
    int quality = 85;

    friend bool operator==(const GalleryPreview& a, const GalleryPreview& b) {
        return a.edge == b.edge && a.quality == b.quality &&
               galleryItemKey(a.item) == galleryItemKey(b.item);
    }
    // "GalleryPreview(" + item key + ")".
    QString label() const;
};

size_t qHash(const GalleryPreview& preview, size_t seed = 0);

// The error of a preview whose item has no picture.
class GalleryItemUnavailable : public std::logic_error {
  public:
    explicit GalleryItemUnavailable(const QString& itemKey)
        : std::logic_error(
              (QStringLiteral("Gallery item is unavailable: ") + itemKey).toStdString()) {}
};

// The JPEG of the item at the edge and quality: the host's rendition, else
// the in-process one (at least 1280 and at most 3840 on the long side), or
// the photo library's; none when the photo is gone or cannot be rendered.
QCoro::Task<std::optional<QByteArray>> galleryPreviewBytes(GalleryRenditions& renditions,
                                                           GalleryItem item, int edge, int quality);

// The preview decoded; throws GalleryItemUnavailable when there are no bytes.
QCoro::Task<QImage> loadGalleryPreview(GalleryRenditions& renditions, GalleryPreview preview);

}  // namespace vf
