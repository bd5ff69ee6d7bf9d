#include "app/ui/selection/preview_pictures.h"

#include "app/gallery/renditions/gallery_preview.h"

namespace vf {

namespace {

QCoro::Task<QImage> previewPicture(GalleryRenditions& renditions, GalleryItem item, int edge) {
    // A named object, not a temporary of the co_await expression: GCC 12
    // destroys an aggregate made there twice, and with it the references
    // of the item's texts that the viewer's own copy still holds.
    GalleryPreview preview{std::move(item), edge, kPreviewPictureQuality};
    auto loading = loadGalleryPreview(renditions, std::move(preview));
    co_return co_await loading;
}

}  // namespace

PreviewPictureLoader previewPictures(std::function<GalleryRenditions&()> renditions) {
    return [renditions = std::move(renditions)](GalleryItem item, int edge) {
        return previewPicture(renditions(), std::move(item), edge);
    };
}

}  // namespace vf
