#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "app/base/date_time.h"

namespace vf {

// How a picked photo is addressed: by the photo library's asset id, or by
// the path of a file on disk. Stored by name.
enum class GalleryItemKind { mobileLibraryAsset = 0, desktopFile = 1 };

// "mobileLibraryAsset" or "desktopFile".
QString galleryItemKindName(GalleryItemKind kind);
// "GalleryItemKind." followed by the name.
QString galleryItemKindToString(GalleryItemKind kind);
// The kind of that exact name; desktopFile for none or any other text.
GalleryItemKind parseGalleryItemKind(const std::optional<QString>& name);

inline const QString kDefaultPhotoName = QStringLiteral("Photo");

// One picked photo. Immutable once published: change a copy.
struct GalleryItem {
    GalleryItemKind kind = GalleryItemKind::desktopFile;
    QString displayName = kDefaultPhotoName;
    std::optional<QString> assetId;          // mobileLibraryAsset
    std::optional<QString> path;             // desktopFile: the full path
    std::optional<QString> bookmarkData;     // opaque, only carried through
    std::optional<QString> sourceAlbumName;  // the photo-library album
    std::optional<DateTime> takenAt;
    std::optional<qint64> size;          // bytes, when the file was picked
    std::optional<DateTime> modifiedAt;  // of the file when it was picked; UTC

    friend bool operator==(const GalleryItem&, const GalleryItem&) = default;
    // "GalleryItem(kind: GalleryItemKind.…, displayName: …, …)".
    QString toString() const;
};

// The identity of a photo: "file:" path ":" size ":" modification time in
// whole milliseconds (rounded toward minus infinity; -1 for a missing size
// or time), or "asset:" followed by the asset id. Names, album and capture
// time take no part.
QString galleryItemKey(const GalleryItem& item);

// True for a desktopFile item whose display name, file name or folder name
// looks like a photo-library export: trimmed, it starts with "uuid=" and
// contains "&code=", "&library=", "&type=" and "&mode=".
bool isPhotoLibraryUrlItem(const GalleryItem& item);

// The items with their file modification times as UTC (the same instants),
// so that their text form names the instant whatever the zone of the
// machine that reads it.
QList<GalleryItem> withUtcModifiedAt(QList<GalleryItem> items);

// The last-modification time of a file with microsecond precision, as UTC;
// none when the file's status cannot be read. For the pickers that build
// desktopFile items.
std::optional<DateTime> readFileModifiedAt(const QString& path);

// Path pieces by this platform's rules, as the title and export rules use
// them: the folder holding the path ("." for a bare name, "/" for a file in
// the root) and the last component ("/" for the root itself).
QString pathDirname(const QString& path);
QString pathBasename(const QString& path);

}  // namespace vf
