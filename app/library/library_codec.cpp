#include "app/library/library_codec.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/base/json_depth.h"
#include "app/base/json_readers.h"

namespace vf {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

[[noreturn]] void fail(const std::string& message) {
    throw LibraryFormatError(message);
}

// The value under `key`, or nullptr when the key is absent or null.
const json* present(const json& object, const char* key) {
    const json& value = jsonValueOf(object, key);
    return value.is_null() ? nullptr : &value;
}

const json& required(const json& object, const char* key) {
    const json* value = present(object, key);
    if (value == nullptr) {
        fail(std::string("Missing key \"") + key + "\"");
    }
    return *value;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
    fail(std::string("Key \"") + key + "\" is not " + expected);
}

std::optional<QString> optionalText(const json& object, const char* key) {
    const json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, "a text");
    }
    return jsonText(*value);
}

QString requiredText(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_string()) {
        wrongType(key, "a text");
    }
    return jsonText(value);
}

std::optional<qint64> optionalNumber(const json& object, const char* key) {
    const json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        wrongType(key, "a number");
    }
    return jsonTruncatedInt64(*value);
}

qint64 requiredNumber(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_number()) {
        wrongType(key, "a number");
    }
    return jsonTruncatedInt64(value);
}

bool requiredBool(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_boolean()) {
        wrongType(key, "a boolean");
    }
    return value.get<bool>();
}

// A text or absent; a text that is no date-time gives none.
std::optional<DateTime> lenientDate(const json& object, const char* key) {
    const std::optional<QString> text = optionalText(object, key);
    return text ? DateTime::parseIso8601(*text) : std::nullopt;
}

DateTime requiredDate(const json& object, const char* key) {
    const std::optional<DateTime> date = DateTime::parseIso8601(requiredText(object, key));
    if (!date) {
        fail(std::string("Key \"") + key + "\" is no valid date-time");
    }
    return *date;
}

// An array of objects, or nullptr when absent and not required.
const json* arrayOfObjects(const json& object, const char* key, bool isRequired) {
    const json* value = isRequired ? &required(object, key) : present(object, key);
    if (value == nullptr) {
        return nullptr;
    }
    if (!value->is_array()) {
        wrongType(key, "an array");
    }
    for (const json& element : *value) {
        if (!element.is_object()) {
            fail(std::string("Key \"") + key + "\" holds a value that is no object");
        }
    }
    return value;
}

QList<GalleryItem> itemsFrom(const json& array) {
    QList<GalleryItem> items;
    items.reserve(qsizetype(array.size()));
    for (const json& element : array) {
        items.append(galleryItemFromJson(element));
    }
    return items;
}

void putText(ordered_json& object, const char* key, const std::optional<QString>& text) {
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
    const std::string text = document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

GalleryItem galleryItemFromJson(const json& object) {
    GalleryItem item;
    item.kind = parseGalleryItemKind(optionalText(object, "kind"));
    item.displayName = optionalText(object, "displayName").value_or(kDefaultPhotoName);
    item.assetId = optionalText(object, "assetId");
    item.path = optionalText(object, "path");
    item.bookmarkData = optionalText(object, "bookmarkData");
    item.sourceAlbumName = optionalText(object, "sourceAlbumName");
    item.takenAt = lenientDate(object, "takenAt");
    item.size = optionalNumber(object, "size");
    // Kept as UTC, as it is written; a text without a zone is this
    // machine's local time, the same instant.
    const std::optional<DateTime> modifiedAt = lenientDate(object, "modifiedAt");
    item.modifiedAt = modifiedAt ? std::optional(modifiedAt->toUtc()) : std::nullopt;
    return item;
}

RecentAlbumTarget recentAlbumTargetFromJson(const json& object) {
    RecentAlbumTarget target;
    target.fingerprint = optionalText(object, "fingerprint");
    target.alias = requiredText(object, "alias");
    const qint64 index =
        std::clamp<qint64>(requiredNumber(object, "deviceType"), 0, kDeviceTypeCount - 1);
    target.deviceType = static_cast<DeviceType>(index);
    target.lastUsedAt = requiredDate(object, "lastUsedAt");
    target.useCount = requiredNumber(object, "useCount");
    return target;
}

RecentAlbum recentAlbumFromJson(const json& object) {
    RecentAlbum album;
    const json& targets = *arrayOfObjects(object, "targets", true);
    if (targets.empty()) {
        fail("Recent album has no targets");
    }
    for (const json& t : targets) {
        album.targets.append(recentAlbumTargetFromJson(t));
    }
    album.id = requiredText(object, "id");
    album.orderedItems = itemsFrom(*arrayOfObjects(object, "orderedItems", true));
    album.selectionHash = requiredText(object, "selectionHash");
    album.generatedTitle = requiredText(object, "generatedTitle");
    album.customTitle = optionalText(object, "customTitle");
    album.createdAt = requiredDate(object, "createdAt");
    album.pinned = requiredBool(object, "pinned");
    return album;
}

DecodedLibrary decodeGalleryLibrary(const QByteArray& bytes) {
    if (!jsonNestingWithin(bytes.constData(), bytes.constData() + bytes.size())) {
        fail("The gallery library nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    json document;
    try {
        document = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        fail(e.what());
    }
    if (!document.is_object()) {
        fail("The gallery library is not a JSON object");
    }
    const json* version = present(document, "version");
    if (version == nullptr || !version->is_number() ||
        version->get<double>() != double(kGalleryLibraryVersion)) {
        throw LibraryVersionError("Unsupported gallery library version " +
                                  (version == nullptr ? std::string("none") : version->dump()));
    }
    DecodedLibrary decoded;
    if (const json* history = arrayOfObjects(document, "history", false)) {
        decoded.history.reserve(qsizetype(history->size()));
        for (const json& album : *history) {
            decoded.history.append(recentAlbumFromJson(album));
        }
    }
    if (const json* selection = present(document, "workingSelection")) {
        if (!selection->is_object()) {
            wrongType("workingSelection", "an object");
        }
        if (const json* items = arrayOfObjects(*selection, "orderedItems", false)) {
            decoded.workingItems = itemsFrom(*items);
        }
        decoded.modifiedAt = lenientDate(*selection, "modifiedAt");
    }
    return decoded;
}

}  // namespace vf
