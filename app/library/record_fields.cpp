/*
 * Turns the collected values of one record into an item, a target or an album, and throws a format
 * error at the first rule the record breaks. Values first get a small type tag, and a reader then
 * fetches them by index and names the key in its errors. The builders read the fields in a fixed
 * order, which decides the error reported for a record with several faults. Nested arrays arrive
 * already read, with their own first error stored until the album's checks reach them.
 */
#include "app/library/record_fields.h"

#include <algorithm>

#include "app/base/json_readers.h"
#include "app/library/library_format_error.h"

namespace vf {

RecordValue RecordValue::textOf(QString text) {
    RecordValue value;
    value.type = Type::text;
    value.text = std::move(text);
    return value;
}

RecordValue RecordValue::otherOf() {
    RecordValue value;
    value.type = Type::other;
    return value;
}

RecordValue RecordValue::of(const nlohmann::json& json) {
    RecordValue value;
    // A null returns the value as it was made, with neither a type nor content set from the JSON.
    if (json.is_null()) {
        return value;
    }
    if (json.is_string()) {
        return textOf(jsonText(json));
    }
    if (json.is_number()) {
        value.type = Type::number;
        value.number = jsonTruncatedInt64(json);
    } else if (json.is_boolean()) {
        value.type = Type::boolean;
        value.boolean = json.get<bool>();
    } else {
        // Arrays and objects end up here. They keep only the fact that they are present, which is
        // enough for a reader to reject them by type.
        value.type = Type::other;
    }
    return value;
}

void failLibraryFormat(const std::string& message) {
    throw LibraryFormatError(message);
}

void failWrongType(const char* key, const char* expected) {
    failLibraryFormat(std::string("Key \"") + key + "\" is not " + expected);
}

namespace {

[[noreturn]] void failMissing(const char* key) {
    failLibraryFormat(std::string("Missing key \"") + key + "\"");
}

// The values of one record with the names of their keys, read by the rules
// every record shares. A text is moved out of its value.
template <std::size_t N>
class FieldReader {
  public:
    // Keeps references to both arrays, so they must outlive the reader. Texts are moved out of
    // `values`, which changes the caller's record.
    FieldReader(std::array<RecordValue, N>& values, const std::array<std::string_view, N>& keys)
        : values_(values), keys_(keys) {}

    std::optional<QString> optionalText(int index) {
        RecordValue& value = values_[std::size_t(index)];
        switch (value.type) {
            case RecordValue::Type::absent:
                return std::nullopt;
            case RecordValue::Type::text:
                // The type stays `text` after the move, so a second read of the same index would
                // not fail but could yield an emptied text. Each text is therefore to be read
                // once.
                return std::move(value.text);
            default:
                failWrongType(key(index), "a text");
        }
    }

    QString requiredText(int index) {
        requirePresent(index);
        // The result holds a text here: an absent value has failed above, and a wrong type throws
        // inside the call.
        return *optionalText(index);
    }

    std::optional<qint64> optionalNumber(int index) {
        const RecordValue& value = values_[std::size_t(index)];
        switch (value.type) {
            case RecordValue::Type::absent:
                return std::nullopt;
            case RecordValue::Type::number:
                return value.number;
            default:
                failWrongType(key(index), "a number");
        }
    }

    qint64 requiredNumber(int index) {
        requirePresent(index);
        return *optionalNumber(index);
    }

    bool requiredBool(int index) {
        requirePresent(index);
        const RecordValue& value = values_[std::size_t(index)];
        if (value.type != RecordValue::Type::boolean) {
            failWrongType(key(index), "a boolean");
        }
        return value.boolean;
    }

    std::optional<DateTime> lenientDate(int index) {
        return lenientRecordDate(values_[std::size_t(index)], key(index));
    }

    DateTime requiredDate(int index) {
        // Fails in three steps: a missing key, a value that is no text, then a text that does not
        // parse.
        const std::optional<DateTime> date = DateTime::parseIso8601(requiredText(index));
        if (!date) {
            failLibraryFormat(std::string("Key \"") + key(index) + "\" is no valid date-time");
        }
        return *date;
    }

  private:
    // The view's data is used as a C string, so each key name must be followed by a terminating
    // zero, as a string literal is.
    const char* key(int index) const { return keys_[std::size_t(index)].data(); }
    void requirePresent(int index) const {
        if (values_[std::size_t(index)].type == RecordValue::Type::absent) {
            failMissing(key(index));
        }
    }

    std::array<RecordValue, N>& values_;
    const std::array<std::string_view, N>& keys_;
};

}  // namespace

// Lenient about the content only: a text that is no date gives none, as an absent value does,
// while a number or boolean still fails.
std::optional<DateTime> lenientRecordDate(RecordValue& value, const char* key) {
    switch (value.type) {
        case RecordValue::Type::absent:
            return std::nullopt;
        case RecordValue::Type::text:
            return DateTime::parseIso8601(value.text);
        default:
            failWrongType(key, "a text");
    }
}

void checkArrayOfObjects(const RecordArrayShape& array, const char* key, bool required) {
    switch (array.type) {
        case RecordArrayShape::Type::absent:
            // An optional array may be missing, and the caller then goes on with no records.
            if (required) {
                failMissing(key);
            }
            return;
        case RecordArrayShape::Type::other:
            // This call throws, so control does not run on into the next case.
            failWrongType(key, "an array");
        case RecordArrayShape::Type::array:
            break;
    }
    // Tells of a wrong element before any error inside the objects, since callers raise the stored
    // record error only after this check.
    if (array.holdsNonObject) {
        failLibraryFormat(std::string("Key \"") + key + "\" holds a value that is no object");
    }
}

// The error was kept as text when it was found; throwing it here gives it its place in the order
// of the checks.
void throwFirstRecordError(const RecordArrayShape& array) {
    if (array.error) {
        failLibraryFormat(*array.error);
    }
}

// The order of the reads is the order of the errors: with both a wrong path and a wrong size, the
// path is reported. No key is required, but one that is present must have the right type.
GalleryItem galleryItemFrom(ItemFields& fields) {
    FieldReader read(fields, kItemKeys);
    GalleryItem item;
    item.kind = parseGalleryItemKind(read.optionalText(itemKind));
    std::optional<QString> displayName = read.optionalText(itemDisplayName);
    // Without a display name the item keeps the one it was made with.
    if (displayName) {
        item.displayName = std::move(*displayName);
    }
    item.assetId = read.optionalText(itemAssetId);
    item.path = read.optionalText(itemPath);
    item.bookmarkData = read.optionalText(itemBookmarkData);
    item.sourceAlbumName = read.optionalText(itemSourceAlbumName);
    item.takenAt = read.lenientDate(itemTakenAt);
    item.size = read.optionalNumber(itemSize);
    // Kept as UTC, as it is written; a text without a zone is this
    // machine's local time, the same instant.
    const std::optional<DateTime> modifiedAt = read.lenientDate(itemModifiedAt);
    item.modifiedAt = modifiedAt ? std::optional(modifiedAt->toUtc()) : std::nullopt;
    return item;
}

RecentAlbumTarget recentAlbumTargetFrom(TargetFields& fields) {
    FieldReader read(fields, kTargetKeys);
    RecentAlbumTarget target;
    target.fingerprint = read.optionalText(targetFingerprint);
    target.alias = read.requiredText(targetAlias);
    // Brought into range before the cast, so the enum gets a listed value: -1 becomes 0, and a
    // number past the end becomes the last type. A missing or non-numeric value still fails.
    const qint64 index =
        std::clamp<qint64>(read.requiredNumber(targetDeviceType), 0, kDeviceTypeCount - 1);
    target.deviceType = static_cast<DeviceType>(index);
    target.lastUsedAt = read.requiredDate(targetLastUsedAt);
    target.useCount = read.requiredNumber(targetUseCount);
    return target;
}

// Consumes its arguments: texts and both record lists are moved into the album. The checks run
// from the targets through the id and the items to the remaining fields, so an album with no
// targets and no id is reported for its targets.
RecentAlbum recentAlbumFrom(AlbumFields& fields, RecordArray<RecentAlbumTarget>& targets,
                            RecordArray<GalleryItem>& items) {
    FieldReader read(fields, kAlbumKeys);
    RecentAlbum album;
    checkArrayOfObjects(targets, "targets", true);
    // An empty list of targets is an error, while an empty list of items passes.
    if (targets.objects == 0) {
        failLibraryFormat("Recent album has no targets");
    }
    // Must come before the records are taken, so that an album is not built from targets of which
    // one failed.
    throwFirstRecordError(targets);
    album.targets = std::move(targets.records);
    album.id = read.requiredText(albumId);
    checkArrayOfObjects(items, "orderedItems", true);
    throwFirstRecordError(items);
    album.orderedItems = std::move(items.records);
    album.selectionHash = read.requiredText(albumSelectionHash);
    album.generatedTitle = read.requiredText(albumGeneratedTitle);
    album.customTitle = read.optionalText(albumCustomTitle);
    album.createdAt = read.requiredDate(albumCreatedAt);
    album.pinned = read.requiredBool(albumPinned);
    return album;
}

}  // namespace vf
