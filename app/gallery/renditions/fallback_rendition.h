#pragma once

#include <QByteArray>
#include <QCoroTask>

#include "app/gallery/renditions/gallery_asset_variant.h"

class QThreadPool;

namespace vf {

// What the in-process rendition is asked for.
struct FallbackRenditionRequest {
    GalleryAssetVariant variant = GalleryAssetVariant::display;
    int quality = kDisplayQuality;
    int thumbnailSize = kThumbnailEdge;
    int displayEdge = 1920;
};

// The bounded pool of the in-process renditions.
QThreadPool& renditionWorkerPool();

// The in-process rendition of a photo's file bytes, made on the rendition
// pool. Display pictures: edge clamped to 1280..3840, quality to 1..100.
// Thumbnails: size clamped to 128..512, always at quality 75.
QCoro::Task<QByteArray> createFallbackRendition(QByteArray fileBytes,
                                                FallbackRenditionRequest request);

// The work itself, on any thread: decode, apply the EXIF orientation,
// reduce the longer side to the edge (never enlarge), encode as JPEG at the
// quality. Bytes that cannot be decoded are returned as they are; a failed
// encoding throws.
QByteArray renderFallbackRendition(const QByteArray& bytes, int edge, int quality);

// A thumbnail made from the display picture of the same photo, so that a
// large photo is decoded once for both: the display JPEG is decoded at a
// reduction and scaled to the size the file's own thumbnail has (the file's
// stored size, turned as the display picture is, its longer side reduced to
// the edge), then encoded at the quality. Empty when the file's size or the
// picture cannot be read, or the picture is smaller than the thumbnail.
QByteArray thumbnailFromDisplayPicture(const QString& path, const QByteArray& display, int edge,
                                       int quality);
// The same on the rendition pool.
QCoro::Task<QByteArray> createThumbnailFromDisplayPicture(QString path, QByteArray display,
                                                          int edge, int quality);

}  // namespace vf
