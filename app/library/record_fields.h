#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/date_time.h"
#include "app/library/gallery_item.h"
#include "app/library/recent_album.h"

namespace vf {

// The value of one key of a library record, as the read rules see it: null
// counts as absent, a number is kept cut toward zero (saturated), and an
// array or an object is only something that is no text, number or boolean.
struct RecordValue {
    enum class Type : quint8 { absent, text, number, boolean, other };
    Type type = Type::absent;
    bool boolean = false;
    qint64 number = 0;
    QString text;

    static RecordValue textOf(QString text);
    static RecordValue otherOf();
    // Any JSON value, a text's characters copied.
    static RecordValue of(const nlohmann::json& value);
};

// The keys each record reads; its values are kept in this order.
inline constexpr std::array<std::string_view, 9> kItemKeys{
    "kind",    "displayName", "assetId",   "path", "bookmarkData", "sourceAlbumName",
    "takenAt", "size",        "modifiedAt"};
enum ItemKey : int {
    itemKind,
    itemDisplayName,
    itemAssetId,
    itemPath,
    itemBookmarkData,
    itemSourceAlbumName,
    itemTakenAt,
    itemSize,
    itemModifiedAt
};

inline constexpr std::array<std::string_view, 5> kTargetKeys{"fingerprint", "alias", "deviceType",
                                                             "lastUsedAt", "useCount"};
enum TargetKey : int {
    targetFingerprint,
    targetAlias,
    targetDeviceType,
    targetLastUsedAt,
    targetUseCount
};

// An album's values besides its two arrays, "targets" and "orderedItems".
inline constexpr std::array<std::string_view, 6> kAlbumKeys{
    "id", "selectionHash", "generatedTitle", "customTitle", "createdAt", "pinned"};
enum AlbumKey : int {
    albumId,
    albumSelectionHash,
    albumGeneratedTitle,
    albumCustomTitle,
    albumCreatedAt,
    albumPinned
};

using ItemFields = std::array<RecordValue, kItemKeys.size()>;
using TargetFields = std::array<RecordValue, kTargetKeys.size()>;
using AlbumFields = std::array<RecordValue, kAlbumKeys.size()>;

// The index of `key` in a key table, or -1.
template <std::size_t N>
int recordKeyIndex(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (keys[i] == key) {
            return int(i);
        }
    }
    return -1;
}

// An array of records under one key, as read: whether it was there and an
// array, whether it held anything but objects, how many objects it held,
// and the records made of them in order up to the first one that broke the
// rules, whose error is kept.
struct RecordArrayShape {
    enum class Type : quint8 { absent, array, other };
    Type type = Type::absent;
    bool holdsNonObject = false;
    qsizetype objects = 0;
    std::optional<std::string> error;
};

template <class T>
struct RecordArray : RecordArrayShape {
    QList<T> records;
};

[[noreturn]] void failLibraryFormat(const std::string& message);
[[noreturn]] void failWrongType(const char* key, const char* expected);

// Throws what the rules throw first for an array of objects under `key`: a
// missing one when it is required, a value that is no array, an element
// that is no object. The records' own errors are left to the caller.
void checkArrayOfObjects(const RecordArrayShape& array, const char* key, bool required);
// Throws the first record's error, if any.
void throwFirstRecordError(const RecordArrayShape& array);

// The records made of their values, which they take. Each throws
// LibraryFormatError as the library codec documents.
GalleryItem galleryItemFrom(ItemFields& fields);
RecentAlbumTarget recentAlbumTargetFrom(TargetFields& fields);
RecentAlbum recentAlbumFrom(AlbumFields& fields, RecordArray<RecentAlbumTarget>& targets,
                            RecordArray<GalleryItem>& items);
// A text or absent; a text that is no date-time gives none.
std::optional<DateTime> lenientRecordDate(RecordValue& value, const char* key);

}  // namespace vf
