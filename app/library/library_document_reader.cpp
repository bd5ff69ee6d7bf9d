/*
 * Decodes the library document in one pass over the parser's events, without building a tree of
 * it. A stack of frames tells which container is open, and the last key tells where the next value
 * belongs; together they select what an event does. Values gather in the item, target or album
 * being read, which becomes a record when its object ends. Problems found on the way are stored,
 * not thrown, and once parsing is over result() raises the first in a fixed order. The nesting
 * check and the capacity must come before the parse, and result() after it.
 */
#include <string>
#include <string_view>
#include <vector>

#include "app/base/json_depth.h"
#include "app/library/library_codec.h"
#include "app/library/record_fields.h"

namespace vf {

namespace {

using nlohmann::json;

// What the parser is inside of.
enum class Frame : quint8 {
    skip,       // a value nothing is read from
    document,   // the top-level object
    selection,  // "workingSelection"
    history,    // "history"
    album,      // one of its objects
    targets,    // an album's "targets"
    target,     // one of its objects
    items,      // an "orderedItems" of the selection or of an album
    item,       // one of its objects
    tree,       // inside "version", kept as a JSON value for its message
};

// What the value after a key, or the next element of an array, is.
enum class Place : quint8 {
    top,
    // The value has no reader, as under an unknown key. A scalar is dropped, and a container gets
    // a skip frame so that its contents are dropped too.
    nothing,
    tree,
    version,
    selection,
    history,
    albumElement,
    targets,
    targetElement,
    items,
    itemElement,
    field,
};

// The keys a known object reads beyond its fields.
enum class StructureKey : quint8 { none, version, selection, history, targets, items };

// Keeps a missing or null selection, which reads as an empty one, apart from a value of the wrong
// type, which is an error in result().
struct Selection {
    enum class Type : quint8 { absent, object, other };
    Type type = Type::absent;
    RecordArray<GalleryItem> items;
    RecordValue modifiedAt;
};

struct AlbumParts {
    AlbumFields fields;
    RecordArray<RecentAlbumTarget> targets;
    RecordArray<GalleryItem> items;
};

// One album, one target and one item are enough as working storage, because a record never holds
// another of its own kind: an object under a key the reader does not know is skipped, not read.
// Each is reset when its object starts.
class Reader {
  public:
    // The parser's events (nlohmann's SAX interface). Each answers true:
    // the whole text is parsed, so that a syntax error anywhere comes first.
    bool null() {
        return scalar([] { return json(nullptr); });
    }
    bool boolean(bool value) {
        return scalar([value] { return json(value); });
    }
    bool number_integer(json::number_integer_t value) {
        return scalar([value] { return json(value); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return scalar([value] { return json(value); });
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return scalar([value] { return json(value); });
    }
    bool string(json::string_t& value) {
        // The text of a record field goes straight into its slot, without a JSON value in between.
        // Elsewhere the lambda copies the string only if scalar() asks for it, so skipped strings
        // are not copied.
        if (place() == Place::field) {
            *field_ = RecordValue::textOf(QString::fromUtf8(value.data(), qsizetype(value.size())));
            return true;
        }
        return scalar([&value] { return json(value); });
    }
    // JSON text has no binary values; the parser's interface merely requires the method.
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) {
        startContainer(true);
        return true;
    }
    bool start_array(std::size_t) {
        startContainer(false);
        return true;
    }
    bool key(json::string_t& key);
    bool end_object();
    bool end_array();
    bool parse_error(std::size_t, const std::string&, const json::exception& error) {
        // Answering false stops the parser. The message is kept and result() throws it ahead of
        // all other findings.
        parseError_ = error.what();
        return false;
    }

    DecodedLibrary result();

    // The working selection's list is made this large at once: growing it
    // item by item would write every item again into fresh memory at each
    // doubling, which costs more than the items themselves.
    void setSelectionCapacity(qsizetype capacity) { selectionCapacity_ = capacity; }

  private:
    Place place() const;
    template <class Make>
    bool scalar(Make make);
    void startContainer(bool isObject);
    void push(Frame frame) { frames_.push_back(frame); }
    // The slot in the version's tree for the next value.
    json* treeSlot();
    void finishItem();
    void finishTarget();
    void finishAlbum();

    // One entry for each open container, the innermost last. Every start event pushes exactly one
    // and every end event pops one.
    std::vector<Frame> frames_;
    // At most one of key_ and field_ is set. Both describe the key just read and are cleared by
    // the next key and by the end of a container.
    StructureKey key_ = StructureKey::none;
    RecordValue* field_ = nullptr;  // the value the next one goes to

    std::optional<std::string> parseError_;
    bool notObject_ = false;
    // Starts as null, so a document without a version and one with a null version are refused
    // alike.
    json version_;
    // The open containers inside version_, outermost first. The pointers stay valid because values
    // are added only to the innermost one, so no array grows while one of its elements is still
    // open.
    std::vector<json*> tree_;
    std::string treeKey_;
    RecordArray<RecentAlbum> history_;
    Selection selection_;
    AlbumParts album_;
    TargetFields target_;
    ItemFields item_;
    // Points into selection_ or album_. It is set when an items array starts, and the item events
    // that follow depend on it.
    RecordArray<GalleryItem>* items_ = nullptr;  // the array being read
    qsizetype selectionCapacity_ = 0;
};

// The objects in a JSON text, counting every '{' outside strings: at least
// the number of items in any one of its arrays.
qsizetype objectsIn(const char* begin, const char* end) {
    qsizetype objects = 0;
    bool inString = false;
    for (const char* p = begin; p != end; ++p) {
        const char c = *p;
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string. In {"a":"\"{","b":[{}]} the brace inside the string is not counted and the
            // result is 2. A text that ends right after a backslash leaves the loop here, before
            // the pointer can run past the end.
            if (c == '\\') {
                if (++p == end) {
                    break;
                }
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++objects;
        }
    }
    return objects;
}

Place Reader::place() const {
    if (frames_.empty()) {
        return Place::top;
    }
    // Inside an array or a skipped value the frame alone decides. Inside a known object the answer
    // depends on the last key, so those frames go on to the checks below.
    switch (frames_.back()) {
        case Frame::skip:
            return Place::nothing;
        case Frame::tree:
            return Place::tree;
        case Frame::history:
            return Place::albumElement;
        case Frame::targets:
            return Place::targetElement;
        case Frame::items:
            return Place::itemElement;
        case Frame::document:
        case Frame::selection:
        case Frame::album:
        case Frame::target:
        case Frame::item:
            break;
    }
    if (field_ != nullptr) {
        return Place::field;
    }
    switch (key_) {
        case StructureKey::none:
            return Place::nothing;
        case StructureKey::version:
            return Place::version;
        case StructureKey::selection:
            return Place::selection;
        case StructureKey::history:
            return Place::history;
        case StructureKey::targets:
            return Place::targets;
        case StructureKey::items:
            return Place::items;
    }
    return Place::nothing;
}

bool Reader::key(json::string_t& key) {
    // Cleared first, so that a key matched by none of the cases leaves the next value without a
    // destination and it is skipped.
    key_ = StructureKey::none;
    field_ = nullptr;
    const std::string_view name(key);
    int index = -1;
    switch (frames_.back()) {
        case Frame::document:
            if (name == "version") {
                key_ = StructureKey::version;
            } else if (name == "workingSelection") {
                key_ = StructureKey::selection;
            } else if (name == "history") {
                key_ = StructureKey::history;
            }
            break;
        case Frame::selection:
            if (name == "orderedItems") {
                key_ = StructureKey::items;
            } else if (name == "modifiedAt") {
                field_ = &selection_.modifiedAt;
            }
            break;
        case Frame::album:
            if (name == "targets") {
                key_ = StructureKey::targets;
            } else if (name == "orderedItems") {
                key_ = StructureKey::items;
            } else if ((index = recordKeyIndex(kAlbumKeys, name)) >= 0) {
                field_ = &album_.fields[std::size_t(index)];
            }
            break;
        case Frame::target:
            if ((index = recordKeyIndex(kTargetKeys, name)) >= 0) {
                field_ = &target_[std::size_t(index)];
            }
            break;
        case Frame::item:
            if ((index = recordKeyIndex(kItemKeys, name)) >= 0) {
                field_ = &item_[std::size_t(index)];
            }
            break;
        case Frame::tree:
            // Kept until the value arrives. A nested object may overwrite it, but by then the slot
            // for that object has already been taken.
            treeKey_ = key;
            break;
        case Frame::skip:
        case Frame::history:
        case Frame::targets:
        case Frame::items:
            break;
    }
    return true;
}

json* Reader::treeSlot() {
    json* container = tree_.back();
    if (container->is_array()) {
        container->push_back(json());
        return &container->back();
    }
    // Creates the member, or returns the existing one when the key is repeated, so that the later
    // value replaces the earlier.
    return &(*container)[treeKey_];
}

template <class Make>
bool Reader::scalar(Make make) {
    // make() is called only where the value is stored or tested for null. Where an object or array
    // was expected, the earlier content is dropped first, so the last of a repeated key counts; a
    // null then leaves it absent and any other scalar marks a wrong type.
    switch (place()) {
        case Place::top:
            notObject_ = true;
            break;
        case Place::nothing:
            break;
        case Place::tree:
            *treeSlot() = make();
            break;
        case Place::version:
            version_ = make();
            break;
        case Place::selection:
            selection_ = Selection{};
            if (!make().is_null()) {
                selection_.type = Selection::Type::other;
            }
            break;
        case Place::history:
            history_ = RecordArray<RecentAlbum>{};
            if (!make().is_null()) {
                history_.type = RecordArrayShape::Type::other;
            }
            break;
        case Place::targets:
            album_.targets = RecordArray<RecentAlbumTarget>{};
            if (!make().is_null()) {
                album_.targets.type = RecordArrayShape::Type::other;
            }
            break;
        case Place::items: {
            RecordArray<GalleryItem>& items =
                frames_.back() == Frame::album ? album_.items : selection_.items;
            items = RecordArray<GalleryItem>{};
            if (!make().is_null()) {
                items.type = RecordArrayShape::Type::other;
            }
            break;
        }
        case Place::albumElement:
            // A scalar among the elements, null included, is only noted. result() reports it after
            // the whole text has been parsed.
            history_.holdsNonObject = true;
            break;
        case Place::targetElement:
            album_.targets.holdsNonObject = true;
            break;
        case Place::itemElement:
            items_->holdsNonObject = true;
            break;
        case Place::field:
            *field_ = RecordValue::of(make());
            break;
    }
    return true;
}

void Reader::startContainer(bool isObject) {
    const auto empty = [isObject] { return isObject ? json::object() : json::array(); };
    constexpr auto array = RecordArrayShape::Type::array;
    constexpr auto other = RecordArrayShape::Type::other;
    // Cases that read the container push their own frame and return. Those that break fall through
    // to the skip frame at the end.
    switch (place()) {
        case Place::top:
            if (isObject) {
                push(Frame::document);
                return;
            }
            notObject_ = true;
            break;
        case Place::nothing:
            break;
        case Place::tree: {
            json* slot = treeSlot();
            *slot = empty();
            tree_.push_back(slot);
            push(Frame::tree);
            return;
        }
        case Place::version:
            version_ = empty();
            // Replaces whatever a repeated "version" key left behind, so the tree starts again at
            // the new value.
            tree_.assign(1, &version_);
            push(Frame::tree);
            return;
        case Place::selection:
            // A second "workingSelection" discards the first completely, its items and date
            // included, even when the new one lacks those keys.
            selection_ = Selection{};
            if (isObject) {
                selection_.type = Selection::Type::object;
                push(Frame::selection);
                return;
            }
            selection_.type = Selection::Type::other;
            break;
        case Place::history:
            history_ = RecordArray<RecentAlbum>{};
            history_.type = isObject ? other : array;
            if (!isObject) {
                push(Frame::history);
                return;
            }
            break;
        case Place::targets:
            album_.targets = RecordArray<RecentAlbumTarget>{};
            album_.targets.type = isObject ? other : array;
            if (!isObject) {
                push(Frame::targets);
                return;
            }
            break;
        case Place::items:
            // The frame on top is still the owner of the array, so this must be read before the
            // items frame is pushed.
            items_ = frames_.back() == Frame::album ? &album_.items : &selection_.items;
            *items_ = RecordArray<GalleryItem>{};
            items_->type = isObject ? other : array;
            if (!isObject) {
                // The capacity counts the objects of the whole document, so it is reserved once
                // for the selection's list. Reserving it for every album would claim that much
                // memory for each of them.
                if (items_ == &selection_.items) {
                    items_->records.reserve(selectionCapacity_);
                }
                push(Frame::items);
                return;
            }
            break;
        case Place::albumElement:
            if (!isObject) {
                history_.holdsNonObject = true;
                break;
            }
            ++history_.objects;
            // After the first broken album none is made.
            if (history_.error) {
                break;
            }
            // Starts empty, so that a key missing from this album does not keep the previous
            // album's value.
            album_ = AlbumParts{};
            push(Frame::album);
            return;
        case Place::targetElement:
            if (!isObject) {
                album_.targets.holdsNonObject = true;
                break;
            }
            ++album_.targets.objects;
            // Counted above even when skipped, so the number of objects stays complete after a
            // broken target.
            if (album_.targets.error) {
                break;
            }
            target_ = TargetFields{};
            push(Frame::target);
            return;
        case Place::itemElement:
            if (!isObject) {
                items_->holdsNonObject = true;
                break;
            }
            ++items_->objects;
            if (items_->error) {
                break;
            }
            item_ = ItemFields{};
            push(Frame::item);
            return;
        case Place::field:
            *field_ = RecordValue::otherOf();
            break;
    }
    // The skipped container still needs a frame of its own: its end event pops one, and without
    // this it would remove the frame of the container around it.
    push(Frame::skip);
}

void Reader::finishItem() {
    // An exception must not leave the parser's event, or a syntax error further on would go
    // unnoticed. Once the error is set, later items of this array are skipped, so the first
    // message is never overwritten.
    try {
        items_->records.append(galleryItemFrom(item_));
    } catch (const LibraryFormatError& e) {
        items_->error = e.what();
    }
}

void Reader::finishTarget() {
    try {
        album_.targets.records.append(recentAlbumTargetFrom(target_));
    } catch (const LibraryFormatError& e) {
        album_.targets.error = e.what();
    }
}

void Reader::finishAlbum() {
    try {
        // Errors met in the album's targets or items travel along inside those arrays, so the
        // album is judged as a whole, in the order recentAlbumFrom checks its parts.
        history_.records.append(recentAlbumFrom(album_.fields, album_.targets, album_.items));
    } catch (const LibraryFormatError& e) {
        history_.error = e.what();
    }
}

bool Reader::end_object() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    switch (frame) {
        case Frame::item:
            finishItem();
            break;
        case Frame::target:
            finishTarget();
            break;
        case Frame::album:
            finishAlbum();
            break;
        case Frame::tree:
            tree_.pop_back();
            break;
        // The document, the selection and skipped objects need no finishing: their values are
        // already in place or were dropped.
        default:
            break;
    }
    // The object was a value of the one around it; what follows is a key.
    field_ = nullptr;
    key_ = StructureKey::none;
    return true;
}

bool Reader::end_array() {
    // The stack of tree containers must shrink together with the frames, or the next value would
    // be added to an array that has ended.
    if (frames_.back() == Frame::tree) {
        tree_.pop_back();
    }
    frames_.pop_back();
    field_ = nullptr;
    key_ = StructureKey::none;
    return true;
}

DecodedLibrary Reader::result() {
    if (parseError_) {
        failLibraryFormat(*parseError_);
    }
    if (notObject_) {
        failLibraryFormat("The gallery library is not a JSON object");
    }
    const json* version = version_.is_null() ? nullptr : &version_;
    // Compared as a double, so 1 and 1.0 both pass, while the text "1" and true are refused as no
    // numbers. The message shows the value as JSON, which is why a version that is an object or
    // array is kept whole: [1,2] is reported as [1,2].
    if (version == nullptr || !version->is_number() ||
        version->get<double>() != double(kGalleryLibraryVersion)) {
        throw LibraryVersionError("Unsupported gallery library version " +
                                  (version == nullptr ? std::string("none") : version->dump()));
    }
    DecodedLibrary decoded;
    // The shape of the array is checked before the stored record error is raised, and the history
    // is dealt with completely before the selection. Changing this order changes which error a
    // document with several faults reports.
    checkArrayOfObjects(history_, "history", false);
    throwFirstRecordError(history_);
    decoded.history = std::move(history_.records);
    switch (selection_.type) {
        case Selection::Type::absent:
            break;
        case Selection::Type::other:
            failWrongType("workingSelection", "an object");
        case Selection::Type::object:
            checkArrayOfObjects(selection_.items, "orderedItems", false);
            throwFirstRecordError(selection_.items);
            decoded.workingItems = std::move(selection_.items.records);
            decoded.modifiedAt = lenientRecordDate(selection_.modifiedAt, "modifiedAt");
            break;
    }
    return decoded;
}

}  // namespace

// The records are made as their objects end, from the values of the keys
// they read, without a tree of the whole document. The outcome is the one
// the read rules give for the parsed document: a syntax error first, then a
// top level that is no object, another version, the recent shows in order
// and the working selection, each record's keys checked in the order the
// rules check them, the last of a repeated key counting.
DecodedLibrary decodeGalleryLibrary(const QByteArray& bytes) {
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // Runs on the raw bytes ahead of the parser, so a text that nests too deeply is refused
    // without any event reaching the reader.
    if (!jsonNestingWithin(begin, end)) {
        failLibraryFormat("The gallery library nests deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels");
    }
    Reader reader;
    reader.setSelectionCapacity(objectsIn(begin, end));
    // The returned flag is not needed: the one event that answers false is parse_error, and
    // result() throws the message it kept.
    json::sax_parse(begin, end, &reader);
    return reader.result();
}

}  // namespace vf
