#pragma once

#include <QByteArray>
#include <QList>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/base/date_time.h"
#include "app/library/gallery_item.h"
#include "app/library/library_format_error.h"
#include "app/library/recent_album.h"

namespace vf {

inline constexpr int kGalleryLibraryVersion = 1;

// Records to the file's objects, keys in the file's order, keys of absent
// values left out. A file's modification time is always written as UTC.
nlohmann::ordered_json galleryItemToJson(const GalleryItem& item);
nlohmann::ordered_json recentAlbumTargetToJson(const RecentAlbumTarget& target);
nlohmann::ordered_json recentAlbumToJson(const RecentAlbum& album);

// The whole document as compact UTF-8 JSON.
QByteArray encodeGalleryLibrary(const QList<GalleryItem>& workingItems,
                                const std::optional<DateTime>& modifiedAt,
                                const QList<RecentAlbum>& history);

// The file's objects to records, leniently: unknown keys are ignored, null
// counts as absent, numbers are cut toward zero. A wrong type, a missing
// required key or a bad required date-time throws LibraryFormatError. A
// file's modification time is read as UTC (a text without a zone names the
// local time of that instant), so a record reads back as it was written.
GalleryItem galleryItemFromJson(const nlohmann::json& json);
RecentAlbumTarget recentAlbumTargetFromJson(const nlohmann::json& json);
RecentAlbum recentAlbumFromJson(const nlohmann::json& json);

struct DecodedLibrary {
    QList<GalleryItem> workingItems;  // as stored, not de-duplicated
    std::optional<DateTime> modifiedAt;
    QList<RecentAlbum> history;  // in the file's order
};

// The document read; throws LibraryVersionError for another "version",
// LibraryFormatError for anything else that breaks the rules (invalid JSON too).
// Read from the parser's events (library_document_reader.cpp).
DecodedLibrary decodeGalleryLibrary(const QByteArray& bytes);

}  // namespace vf
