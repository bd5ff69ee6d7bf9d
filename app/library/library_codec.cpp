/*
 * Turns library records into the document's JSON, and single parsed objects back into records.
 * Writing nests: the document is put together from albums and items, each built key by key in an
 * ordered_json, so the order of the assignments is the order of the keys in the file. Reading
 * takes two steps: the values of the known keys are collected first, and the record is then made
 * from them in a call that sees them together.
 */
#include "app/library/library_codec.h"

#include <array>
#include <string>
#include <string_view>

#include "app/base/json_readers.h"
#include "app/library/record_fields.h"

namespace vf {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The values of a record's keys in a parsed object.
template <std::size_t N>
std::array<RecordValue, N> fieldsOf(const json& object,
                                    const std::array<std::string_view, N>& keys) {
    // values[i] belongs to keys[i], and the functions that take the fields rely on that order.
    // Only the pointer of each key is passed on, without its length, so the key texts must end in
    // a null character, as string literals do.
    std::array<RecordValue, N> values;
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = RecordValue::of(jsonValueOf(object, keys[i].data()));
    }
    return values;
}

// The records of the array under `key` in a parsed object, read by `read`.
template <class T, class Read>
RecordArray<T> recordArrayOf(const json& object, const char* key, Read read) {
    // A missing key and a null both leave the array in its initial state, while any other value
    // that is no array is marked as such. Nothing is thrown for either; the caller gets the
    // finding with the array.
    RecordArray<T> array;
    const json& value = jsonValueOf(object, key);
    if (value.is_null()) {
        return array;
    }
    if (!value.is_array()) {
        array.type = RecordArrayShape::Type::other;
        return array;
    }
    array.type = RecordArrayShape::Type::array;
    for (const json& element : value) {
        if (!element.is_object()) {
            array.holdsNonObject = true;
            continue;
        }
        ++array.objects;
        // After the first broken record no more are read and its message is kept. The loop still
        // runs to the end, so that the object count and holdsNonObject describe the whole array.
        if (array.error) {
            continue;
        }
        try {
            array.records.append(read(element));
        } catch (const LibraryFormatError& e) {
            array.error = e.what();
        }
    }
    return array;
}

void putText(ordered_json& object, const char* key, const std::optional<QString>& text) {
    // An absent text leaves the key out, but an empty one is still written, so the two stay
    // distinct in the file.
    if (text) {
        object[key] = utf8(*text);
    }
}

void putDate(ordered_json& object, const char* key, const std::optional<DateTime>& date) {
    if (date) {
        object[key] = utf8(date->toIso8601());
    }
}

ordered_json itemsToJson(const QList<GalleryItem>& items) {
    ordered_json array = ordered_json::array();
    for (const GalleryItem& item : items) {
        array.push_back(galleryItemToJson(item));
    }
    return array;
}

}  // namespace

ordered_json galleryItemToJson(const GalleryItem& item) {
    ordered_json object = ordered_json::object();
    object["kind"] = utf8(galleryItemKindName(item.kind));
    object["displayName"] = utf8(item.displayName);
    putText(object, "assetId", item.assetId);
    putText(object, "path", item.path);
    putText(object, "bookmarkData", item.bookmarkData);
    putText(object, "sourceAlbumName", item.sourceAlbumName);
    putDate(object, "takenAt", item.takenAt);
    if (item.size) {
        object["size"] = std::int64_t(*item.size);
    }
    if (item.modifiedAt) {
        putDate(object, "modifiedAt", item.modifiedAt->toUtc());
    }
    return object;
}

ordered_json recentAlbumTargetToJson(const RecentAlbumTarget& target) {
    ordered_json object = ordered_json::object();
    putText(object, "fingerprint", target.fingerprint);
    object["alias"] = utf8(target.alias);
    object["deviceType"] = deviceTypeIndex(target.deviceType);
    object["lastUsedAt"] = utf8(target.lastUsedAt.toIso8601());
    object["useCount"] = std::int64_t(target.useCount);
    return object;
}

ordered_json recentAlbumToJson(const RecentAlbum& album) {
    ordered_json object = ordered_json::object();
    object["id"] = utf8(album.id);
    object["orderedItems"] = itemsToJson(album.orderedItems);
    object["selectionHash"] = utf8(album.selectionHash);
    object["generatedTitle"] = utf8(album.generatedTitle);
    putText(object, "customTitle", album.customTitle);
    object["createdAt"] = utf8(album.createdAt.toIso8601());
    object["pinned"] = album.pinned;
    ordered_json targets = ordered_json::array();
    for (const RecentAlbumTarget& t : album.targets) {
        targets.push_back(recentAlbumTargetToJson(t));
    }
    object["targets"] = std::move(targets);
    return object;
}

QByteArray encodeGalleryLibrary(const QList<GalleryItem>& workingItems,
                                const std::optional<DateTime>& modifiedAt,
                                const QList<RecentAlbum>& history) {
    ordered_json selection = ordered_json::object();
    selection["orderedItems"] = itemsToJson(workingItems);
    // Unlike the optional values of a record, an absent date is written here as an explicit null,
    // so the key is present in every document.
    selection["modifiedAt"] =
        modifiedAt ? ordered_json(utf8(modifiedAt->toIso8601())) : ordered_json(nullptr);
    ordered_json albums = ordered_json::array();
    for (const RecentAlbum& album : history) {
        albums.push_back(recentAlbumToJson(album));
    }
    ordered_json document = ordered_json::object();
    document["version"] = kGalleryLibraryVersion;
    document["workingSelection"] = std::move(selection);
    document["history"] = std::move(albums);
    // An indent of -1 gives one line without extra spaces, and false leaves non-ASCII characters
    // as UTF-8. The replace handler puts a replacement character where the text is not valid
    // UTF-8; the default handler would throw and the save would fail.
    const std::string text = document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

GalleryItem galleryItemFromJson(const json& object) {
    ItemFields fields = fieldsOf(object, kItemKeys);
    return galleryItemFrom(fields);
}

RecentAlbumTarget recentAlbumTargetFromJson(const json& object) {
    TargetFields fields = fieldsOf(object, kTargetKeys);
    return recentAlbumTargetFrom(fields);
}

RecentAlbum recentAlbumFromJson(const json& object) {
    AlbumFields fields = fieldsOf(object, kAlbumKeys);
    // A format error in a target or an item is caught and stored in its array, so one broken
    // element does not end the reading here. recentAlbumFrom receives the fields and both arrays
    // with their findings.
    auto targets = recordArrayOf<RecentAlbumTarget>(object, "targets", &recentAlbumTargetFromJson);
    auto items = recordArrayOf<GalleryItem>(object, "orderedItems", &galleryItemFromJson);
    return recentAlbumFrom(fields, targets, items);
}

}  // namespace vf
