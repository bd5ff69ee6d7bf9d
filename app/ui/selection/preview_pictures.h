#pragma once

#include <QCoroTask>
#include <QImage>
#include <functional>

#include "app/library/gallery_item.h"

namespace vf {

class GalleryRenditions;

// The JPEG quality of the viewer's preview pictures.
inline constexpr int kPreviewPictureQuality = 82;

// How the viewer has the preview picture of an item at an edge (its
// `previewImage`).
using PreviewPictureLoader = std::function<QCoro::Task<QImage>(GalleryItem, int edge)>;

// The item's GalleryPreview at the edge and the viewer's quality, from the
// renditions `renditions` gives when a picture is asked for.
PreviewPictureLoader previewPictures(std::function<GalleryRenditions&()> renditions);

}  // namespace vf
