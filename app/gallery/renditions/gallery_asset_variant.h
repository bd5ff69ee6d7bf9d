#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "app/library/gallery_item.h"

namespace vf {

// The two kinds of JPEG rendition a source sends; sent by name.
enum class GalleryAssetVariant { thumbnail = 0, display = 1 };

QString galleryAssetVariantName(GalleryAssetVariant variant);
// The variant of exactly that name (case-sensitive); none for any other text.
std::optional<GalleryAssetVariant> parseGalleryAssetVariant(QStringView name);

inline constexpr int kThumbnailEdge = 256;
inline constexpr int kThumbnailQuality = 75;
inline constexpr int kDisplayQuality = 85;

// 75 for thumbnails, 85 for display pictures.
int renditionQuality(GalleryAssetVariant variant);
// 256 for thumbnails, else the display edge the wanted one selects.
int normalisedRenditionEdge(GalleryAssetVariant variant, qint64 edge);

// The key of a rendition in the memory cache and among the productions
// under way: prefix, item key, variant name and normalised edge, joined by
// ":". The prefix names the show (or "library-preview" outside one).
QString renditionKey(const QString& prefix, const GalleryItem& item, GalleryAssetVariant variant,
                     qint64 edge);

// The file name of a rendition on disk: the lower-case hex SHA-256 of
// "item key:variant:edge:quality", then ".jpg". No session in it, so a file
// serves every later show of the same photo.
QString renditionFileName(const GalleryItem& item, GalleryAssetVariant variant, int edge,
                          int quality);

}  // namespace vf
