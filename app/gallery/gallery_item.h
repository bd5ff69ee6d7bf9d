#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "app/core/date_time.h"

namespace vf {

// How a picked photo is addressed.
enum class GalleryItemKind { mobileLibraryAsset = 0, desktopFile = 1 };

QString galleryItemKindName(GalleryItemKind kind);

// One picked photo.
struct GalleryItem {
    GalleryItemKind kind = GalleryItemKind::desktopFile;
    QString displayName;
    std::optional<QString> assetId;       // set for mobileLibraryAsset
    std::optional<QString> path;          // set for desktopFile
    std::optional<QString> bookmarkData;  // carried, never interpreted
    std::optional<QString> sourceAlbumName;
    std::optional<DateTime> takenAt;
    std::optional<qint64> size;
    std::optional<DateTime> modifiedAt;

    friend bool operator==(const GalleryItem&, const GalleryItem&) = default;
    // "GalleryItem(kind: GalleryItemKind.…, displayName: …, …)".
    QString toString() const;
};

}  // namespace vf
