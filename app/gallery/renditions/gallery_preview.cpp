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
    if (item.kind == GalleryItemKind::mobileLibraryAsset) {
        auto resolving = renditions.resolveLibraryAsset(item);
        const std::optional<PhotoLibraryAsset> asset = co_await resolving;
        if (!asset) {
            co_return std::nullopt;
        }
        const QSize asked = libraryThumbnailSize(*asset, edge);
        auto thumbnail = renditions.sources().photoLibrary->thumbnail(*asset, asked.width(),
                                                                      asked.height(), quality);
        QByteArray bytes = co_await thumbnail;
        co_return bytes;
    }
    try {
        auto resolving = renditions.resolveGalleryItemFile(item);
        const std::optional<QString> path = co_await resolving;
        if (!path) {
            co_return std::nullopt;
        }
        FallbackRenditionRequest request;
        request.variant = GalleryAssetVariant::display;
        request.quality = quality;
        request.displayEdge = edge;
        auto rendering = renditions.renderFile(*path, edge, quality, request);
        QByteArray bytes = co_await rendering;
        co_return bytes;
    } catch (...) {
        co_return std::nullopt;
    }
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
