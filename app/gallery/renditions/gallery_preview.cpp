#include "app/gallery/renditions/gallery_preview.h"

#include "app/gallery/renditions/gallery_renditions.h"

namespace vf {

QString GalleryPreview::label() const {
    return QStringLiteral("GalleryPreview(") + galleryItemKey(item) + QLatin1Char(')');
}

size_t qHash(const GalleryPreview& preview, size_t seed) {
    return qHashMulti(seed, galleryItemKey(preview.item), preview.edge, preview.quality);
}

QCoro::Task<std::optional<QByteArray>> galleryPreviewBytes(GalleryRenditions& renditions,
                                                           GalleryItem item, int edge,
                                                           int quality) {
    FallbackRenditionRequest fallback;
    fallback.variant = GalleryAssetVariant::display;
    fallback.quality = quality;
    fallback.displayEdge = edge;
    auto rendering = renditions.renderItem(item, edge, quality, fallback);
    std::optional<QByteArray> bytes = co_await rendering;
    co_return bytes;
}

QCoro::Task<QImage> loadGalleryPreview(GalleryRenditions& renditions, GalleryPreview preview) {
    auto loading = galleryPreviewBytes(renditions, preview.item, preview.edge, preview.quality);
    const std::optional<QByteArray> bytes = co_await loading;
    if (!bytes) {
        throw GalleryItemUnavailable(galleryItemKey(preview.item));
    }
    co_return QImage::fromData(*bytes);
}

}  // namespace vf
