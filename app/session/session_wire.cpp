/*
 * Turns session records into JSON bodies and back. The larger bodies are put together from the
 * small ones: the create body from a presentation and items, the accept reply and the receiver
 * state from a display state. Most checks end in a throw that reaches the caller, but
 * readCreateSessionRequest catches the throws of its parts and records which of them could be
 * read. It checks the plain fields before the items, because the item check needs their itemCount.
 * No data is kept between calls.
 */
#include "app/session/session_wire.h"

#include <vector>

#include "app/session/display_edge.h"
#include "app/session/session_ids.h"

namespace vf {

namespace {

// An integral number within lo..hi, or none.
std::optional<qint64> integralIn(const Json& value, qint64 lo, qint64 hi) {
    // The integral test comes before the truncation, so 3.5 is refused and not read as 3. Both
    // bounds belong to the range.
    if (!jsonIsIntegral(value)) {
        return std::nullopt;
    }
    const qint64 v = jsonTruncatedInt64(value);
    if (v < lo || v > hi) {
        return std::nullopt;
    }
    return v;
}

// The type is tested first because get<bool> throws on anything but a boolean. The number 1, the
// text "true" and null therefore all count as false.
bool isTrue(const Json& value) {
    return value.is_boolean() && value.get<bool>();
}

}  // namespace

// --- Presentation object

Json presentationToJson(const GalleryPresentation& p) {
    Json j = Json::object();
    j["autoplay"] = p.autoplay;
    j["intervalSeconds"] = p.intervalSeconds;
    j["transitionType"] = jsonOf(slideshowTransitionTypeName(p.transitionType));
    j["loop"] = p.loop;
    j["shuffle"] = p.shuffle;
    j["fullscreen"] = p.fullscreen;
    return j;
}

GalleryPresentation presentationFromJson(const Json& object) {
    // This always throws, so the code after a check may use the values that the check has tested.
    const auto fail = [] { throw WireFormatError(kInvalidInitialPresentation); };
    if (!object.is_object()) {
        fail();
    }
    const Json& autoplay = jsonValueOf(object, "autoplay");
    const Json& interval = jsonValueOf(object, "intervalSeconds");
    const Json& transition = jsonValueOf(object, "transitionType");
    const Json& loop = jsonValueOf(object, "loop");
    const Json& shuffle = jsonValueOf(object, "shuffle");
    const Json& fullscreen = jsonValueOf(object, "fullscreen");
    // An interval of 2, 61 or 4.5 gives none here, and the joint test below then reports it with
    // the same text as a wrong type.
    const auto seconds = integralIn(interval, 3, 60);
    if (!autoplay.is_boolean() || !seconds || !transition.is_string() || !loop.is_boolean() ||
        !(shuffle.is_null() || shuffle.is_boolean()) || !fullscreen.is_boolean()) {
        fail();
    }
    // The name is looked up only once the whole shape has passed, so a body with both a bad
    // interval and an unknown name reports the general error, not the transition one.
    const auto type = slideshowTransitionTypeFromName(jsonText(transition));
    if (!type) {
        throw WireFormatError(kInvalidInitialPresentationTransition);
    }
    // The cast to int loses nothing, as seconds lies in 3..60. A null shuffle stops at the
    // is_boolean test and becomes false without reaching get<bool>, which would throw on it.
    return GalleryPresentation{
        .autoplay = autoplay.get<bool>(),
        .intervalSeconds = static_cast<int>(*seconds),
        .transitionType = *type,
        .loop = loop.get<bool>(),
        .shuffle = shuffle.is_boolean() && shuffle.get<bool>(),
        .fullscreen = fullscreen.get<bool>(),
    };
}

// --- Display state object

Json displayStateToJson(const GalleryDisplayState& s) {
    Json j = Json::object();
    j["currentIndex"] = s.currentIndex;
    j["playing"] = s.playing;
    j["intervalSeconds"] = s.intervalSeconds;
    j["loop"] = s.loop;
    j["transitionType"] = jsonOf(slideshowTransitionTypeName(s.transitionType));
    j["fullscreen"] = s.fullscreen;
    j["revision"] = s.revision;
    j["shuffle"] = s.shuffle;
    // displayStateFromJson demands an order whenever shuffle is true, so the two have to be
    // written together. With shuffle off the key is left out even if the state still holds an
    // order.
    if (s.shuffle) {
        Json order = Json::array();
        for (const int i : s.shuffleOrder) {
            order.push_back(i);
        }
        j["shuffleOrder"] = std::move(order);
    }
    j["orderRevision"] = s.orderRevision;
    return j;
}

namespace {

// Proves a permutation by length and seen flags: n different values within 0..n-1 leave none out.
// With n = 3, [2, 0, 1] passes, [0, 1, 1] stops at the second 1 and [0, 1, 3] stops at the 3.
QList<int> readShuffleOrder(const Json& order, qsizetype n) {
    // The length is checked before seen and out are sized by it, so an oversized array costs no
    // further memory. A value that is not an array gets the same length error, and so does a
    // one-item order even when n is 1.
    if (!order.is_array() || order.size() < 2 || order.size() > std::size_t(kMaxSessionItemCount) ||
        qsizetype(order.size()) != n) {
        throw WireFormatError(kInvalidShuffleOrderLength);
    }
    const auto length = static_cast<qint64>(order.size());
    std::vector<bool> seen(order.size(), false);
    QList<int> out;
    out.reserve(length);
    for (const Json& e : order) {
        // Integers only: 1.0 is a decimal here, not the item 1.
        if (!e.is_number_integer()) {
            throw WireFormatError(kInvalidShuffleOrder);
        }
        const qint64 v = jsonTruncatedInt64(e);
        // The range tests have to stand before the look into seen, since a negative or too large v
        // would index outside the vector.
        if (v < 0 || v >= length || seen[std::size_t(v)]) {
            throw WireFormatError(kInvalidShuffleOrder);
        }
        seen[std::size_t(v)] = true;
        out.append(static_cast<int>(v));
    }
    return out;
}

}  // namespace

// An empty object is valid input and gives the default state, which readAcceptReply relies on. The
// parameter n matters only when shuffle is on.
GalleryDisplayState displayStateFromJson(const Json& object, qsizetype n) {
    if (!object.is_object()) {
        throw WireTypeError(QStringLiteral("state"));
    }
    GalleryDisplayState s;
    s.currentIndex = wire::intOr(object, "currentIndex", 0);
    s.playing = wire::boolOr(object, "playing", false);
    s.intervalSeconds = wire::intOr(object, "intervalSeconds", 5);
    s.loop = wire::boolOr(object, "loop", true);
    const Json& transition = jsonValueOf(object, "transitionType");
    // A wrong type throws, while an unknown name falls back to slide below. presentationFromJson
    // is stricter and refuses both.
    if (!transition.is_null() && !transition.is_string()) {
        throw WireTypeError(QStringLiteral("transitionType"));
    }
    s.transitionType = transition.is_string()
                           ? slideshowTransitionTypeFromName(jsonText(transition))
                                 .value_or(SlideshowTransitionType::slide)
                           : SlideshowTransitionType::slide;
    s.fullscreen = wire::boolOr(object, "fullscreen", false);
    s.revision = wire::numberOr(object, "revision", 0);
    // A shuffle that is not exactly true counts as off, whatever its type. The order is then not
    // read at all, so even a malformed shuffleOrder does not fail the state and the list stays
    // empty.
    s.shuffle = isTrue(jsonValueOf(object, "shuffle"));
    if (s.shuffle) {
        s.shuffleOrder = readShuffleOrder(jsonValueOf(object, "shuffleOrder"), n);
    }
    s.orderRevision = wire::numberOr(object, "orderRevision", 0);
    return s;
}

// --- Session item object

Json sessionItemToJson(const GallerySessionItem& item) {
    Json j = Json::object();
    j["id"] = jsonOf(item.id);
    return j;
}

// The id may be any string here, even an empty one. readInitialItems holds its ids to
// isSessionIdText instead of calling this function.
GallerySessionItem sessionItemFromJson(const Json& object) {
    const Json& id = jsonValueOf(object, "id");
    if (!id.is_string()) {
        throw WireTypeError(QStringLiteral("id"));
    }
    return GallerySessionItem{jsonText(id)};
}

// --- Create body

QString GallerySessionCreateDto::toString() const {
    QStringList ids;
    for (const auto& item : initialItems) {
        ids.append(item.toString());
    }
    return QStringLiteral("GallerySessionCreateDto(sessionId: ") + sessionId +
           QStringLiteral(", pairId: ") + pairId + QStringLiteral(", token: ") + token.toString() +
           QStringLiteral(", sourcePort: ") + QString::number(sourcePort) +
           QStringLiteral(", sourceFingerprint: ") + sourceFingerprint +
           QStringLiteral(", sourceAlias: ") + sourceAlias +
           QStringLiteral(", sourceDeviceType: ") + sourceDeviceType +
           QStringLiteral(", itemCount: ") + QString::number(itemCount) +
           QStringLiteral(", supportsShuffle: ") +
           (supportsShuffle ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", initialPresentation: ") + initialPresentation.toString() +
           QStringLiteral(", initialItems: [") + ids.join(QStringLiteral(", ")) +
           QStringLiteral("])");
}

Json createBodyToJson(const GallerySessionCreateDto& b) {
    Json items = Json::array();
    for (const auto& item : b.initialItems) {
        items.push_back(sessionItemToJson(item));
    }
    Json j = Json::object();
    j["sessionId"] = jsonOf(b.sessionId);
    j["pairId"] = jsonOf(b.pairId);
    // The display needs the real token, so reveal is used here. The token's toString gives the
    // redacted form and would send a useless text.
    j["token"] = jsonOf(b.token.reveal());
    j["sourcePort"] = b.sourcePort;
    j["sourceFingerprint"] = jsonOf(b.sourceFingerprint);
    j["sourceAlias"] = jsonOf(b.sourceAlias);
    j["sourceDeviceType"] = jsonOf(b.sourceDeviceType);
    // This counts the whole show, while initialItems holds only its beginning. A show of 100 items
    // sends itemCount 100 with 32 initial items, and the writer does not compare the two.
    j["itemCount"] = b.itemCount;
    j["supportsShuffle"] = b.supportsShuffle;
    j["initialPresentation"] = presentationToJson(b.initialPresentation);
    j["initialItems"] = std::move(items);
    return j;
}

QList<GallerySessionItem> initialSessionItems(const OpaqueItemMap& itemsById) {
    QList<GallerySessionItem> out;
    for (const auto& e : itemsById.entries()) {
        // The test runs before the append, so the list stops at exactly 32. An empty map gives an
        // empty list, which readInitialItems on the other side refuses.
        if (out.size() == kMaxInitialItems) {
            break;
        }
        out.append(GallerySessionItem{e.opaqueId});
    }
    return out;
}

// A pairId of the wrong type gives none instead of a throw; readCreateSessionRequest calls this
// outside its try blocks.
std::optional<QString> createBodyPairId(const Json& body) {
    const Json& v = jsonValueOf(body, "pairId");
    return v.is_string() ? std::optional<QString>(jsonText(v)) : std::nullopt;
}

QString CheckedCreateFields::toString() const {
    // An absent value prints as null, which keeps it apart from an empty string.
    const auto opt = [](const std::optional<QString>& v) {
        return v.value_or(QStringLiteral("null"));
    };
    return QStringLiteral("CheckedCreateFields(sessionId: ") + sessionId +
           QStringLiteral(", token: ") + token.toString() + QStringLiteral(", itemCount: ") +
           QString::number(itemCount) + QStringLiteral(", sourcePort: ") +
           (sourcePort ? QString::number(*sourcePort) : QStringLiteral("null")) +
           QStringLiteral(", sourceFingerprint: ") + opt(sourceFingerprint) +
           QStringLiteral(", sourceAlias: ") + opt(sourceAlias) +
           QStringLiteral(", sourceDeviceType: ") + opt(sourceDeviceType) +
           QStringLiteral(", supportsShuffle: ") +
           (supportsShuffle ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

CheckedCreateFields checkCreateBodyFields(const Json& body) {
    // Names the key in the error text and always throws, so the values below are dereferenced only
    // after their check has passed. The first failure ends the reading: a body with a bad token
    // and a bad itemCount names the token.
    const auto fail = [](const char* key) {
        throw WireFormatError(QStringLiteral("Invalid create body key ") + QLatin1String(key));
    };
    if (!body.is_object()) {
        fail("body");
    }
    CheckedCreateFields out;

    const Json& sessionId = jsonValueOf(body, "sessionId");
    if (!sessionId.is_string() || !isSessionIdText(jsonText(sessionId))) {
        fail("sessionId");
    }
    out.sessionId = jsonText(sessionId);

    const Json& token = jsonValueOf(body, "token");
    if (!token.is_string() || !isSessionTokenText(jsonText(token))) {
        fail("token");
    }
    out.token = SessionToken(jsonText(token));

    // 0, 10001 and 2.5 all give none and fail the body, so later code can count on at least one
    // item.
    const auto itemCount = integralIn(jsonValueOf(body, "itemCount"), 1, kMaxSessionItemCount);
    if (!itemCount) {
        fail("itemCount");
    }
    out.itemCount = static_cast<int>(*itemCount);

    // Absence is tested on its own so that a none from integralIn can only mean a bad port.
    // Without the key sourcePort stays empty; a port of 0 or 65536 fails the whole body.
    if (!jsonIsAbsent(body, "sourcePort")) {
        const auto port = integralIn(jsonValueOf(body, "sourcePort"), 1, 65535);
        if (!port) {
            fail("sourcePort");
        }
        out.sourcePort = static_cast<int>(*port);
    }

    if (!jsonIsAbsent(body, "sourceAlias")) {
        const Json& alias = jsonValueOf(body, "sourceAlias");
        if (!alias.is_string()) {
            fail("sourceAlias");
        }
        // The length is measured on this untrimmed text, so blanks count: 99 letters and two
        // blanks make 101 units and are refused, though trimming would leave 99.
        const QString text = jsonText(alias);
        // QString counts UTF-16 code units, as the limit does.
        if (text.size() > kMaxSourceAliasLength || text.trimmed().isEmpty()) {
            fail("sourceAlias");
        }
        out.sourceAlias = text;
    }

    // The remaining fields do not fail the body when their type is wrong. A fingerprint or device
    // type that is no string stays none, as if absent, and supportsShuffle becomes false.
    const Json& fingerprint = jsonValueOf(body, "sourceFingerprint");
    if (fingerprint.is_string()) {
        out.sourceFingerprint = jsonText(fingerprint);
    }
    const Json& deviceType = jsonValueOf(body, "sourceDeviceType");
    if (deviceType.is_string()) {
        out.sourceDeviceType = jsonText(deviceType);
    }
    out.supportsShuffle = isTrue(jsonValueOf(body, "supportsShuffle"));
    return out;
}

std::optional<GalleryPresentation> readInitialPresentation(const Json& body) {
    const Json& v = jsonValueOf(body, "initialPresentation");
    // Null has to be caught here, since presentationFromJson refuses everything that is not an
    // object.
    if (v.is_null()) {
        return std::nullopt;
    }
    return presentationFromJson(v);
}

QList<GallerySessionItem> readInitialItems(const Json& body, int itemCount) {
    const auto fail = [] { throw WireFormatError(QStringLiteral("Invalid initial items")); };
    const Json& items = jsonValueOf(body, "initialItems");
    // With an itemCount of 5, six items fail although 32 would fit the fixed limit; fewer items
    // than itemCount are fine. Both sides of the last test are cast to qint64 because size() is
    // unsigned, and a negative itemCount would otherwise turn into a huge limit.
    if (!items.is_array() || items.empty() || items.size() > std::size_t(kMaxInitialItems) ||
        qint64(items.size()) > qint64(itemCount)) {
        fail();
    }
    QList<GallerySessionItem> out;
    out.reserve(qsizetype(items.size()));
    for (const Json& e : items) {
        // One bad id fails the whole list, so the caller never gets a part of it.
        const Json& id = jsonValueOf(e, "id");
        if (!id.is_string() || !isSessionIdText(jsonText(id))) {
            fail();
        }
        out.append(GallerySessionItem{jsonText(id)});
    }
    return out;
}

// Each part has its own try block, so one failure does not hide the others: a body with good
// fields and a broken presentation still delivers its fields and items.
CreateSessionRequest readCreateSessionRequest(const Json& body) {
    CreateSessionRequest out;
    out.pairId = createBodyPairId(body);
    try {
        out.fields = checkCreateBodyFields(body);
    } catch (const WireReadError&) {
        // Refused by the route as a malformed body.
    }
    try {
        out.presentation = readInitialPresentation(body);
    } catch (const WireReadError&) {
        // The presentation stays empty here just as for an absent one, and only this flag tells
        // the two cases apart.
        out.presentationUnreadable = true;
    }
    // The items can be measured only against a checked itemCount. When the fields failed they are
    // not tried, and an empty list with initialItemsUnreadable false then says nothing about the
    // items in the body.
    if (out.fields) {
        try {
            out.initialItems = readInitialItems(body, out.fields->itemCount);
        } catch (const WireReadError&) {
            out.initialItemsUnreadable = true;
        }
    }
    return out;
}

QString deviceTypeLabel(DeviceType type, const QStringList& labels) {
    // The second argument of value is returned for an index outside the list, so with three labels
    // a type at index 3 gets its wire name.
    return labels.value(deviceTypeIndex(type), deviceTypeName(type));
}

DeviceType deviceTypeFromLabel(const std::optional<QString>& label, const QStringList& labels,
                               DeviceType fallback) {
    if (!label) {
        return fallback;
    }
    // Both limits are needed: the list may be shorter than the number of types, and an entry
    // beyond the last type must not be cast to one.
    for (int i = 0; i < kDeviceTypeCount && i < labels.size(); ++i) {
        if (labels.at(i) == *label) {
            // The index itself becomes the enum value, so the labels have to stand in enum order.
            // The comparison is exact, and a label that differs even in letter case ends in the
            // fallback.
            return static_cast<DeviceType>(i);
        }
    }
    return fallback;
}

// --- Accept reply

Json acceptReplyToJson(const GallerySessionAcceptDto& r) {
    Json j = Json::object();
    j["sessionId"] = jsonOf(r.sessionId);
    j["supportsShuffle"] = r.supportsShuffle;
    j["shuffleReady"] = r.shuffleReady;
    j["canSourceControl"] = r.canSourceControl;
    j["state"] = displayStateToJson(r.state);
    j["displayEdge"] = r.displayEdge;
    return j;
}

AcceptReplyFields readAcceptReply(const Json& reply, qsizetype n) {
    if (!reply.is_object()) {
        throw WireTypeError(QStringLiteral("reply"));
    }
    AcceptReplyFields out;
    const Json& state = jsonValueOf(reply, "state");
    // Null is passed on as an empty object because displayStateFromJson throws for null itself.
    // The result is the default state, with index 0 and an interval of 5 seconds.
    if (state.is_null()) {
        out.state = displayStateFromJson(Json::object(), n);
    } else if (state.is_object()) {
        out.state = displayStateFromJson(state, n);
    } else {
        throw WireTypeError(QStringLiteral("state"));
    }
    const Json& edge = jsonValueOf(reply, "displayEdge");
    // Both the default and a received number go through selectDisplayEdge, so the raw number of
    // the peer is never stored. Any other type, such as the text "1920", is refused.
    if (edge.is_null()) {
        out.displayEdge = selectDisplayEdge(kDefaultDisplayEdge);
    } else if (edge.is_number()) {
        out.displayEdge = selectDisplayEdge(jsonTruncatedInt64(edge));
    } else {
        throw WireTypeError(QStringLiteral("displayEdge"));
    }
    // These two count only when exactly true, so a display that leaves them out is treated as
    // unable to shuffle.
    out.supportsShuffle = isTrue(jsonValueOf(reply, "supportsShuffle"));
    out.shuffleReady = isTrue(jsonValueOf(reply, "shuffleReady"));
    out.canSourceControl = wire::boolOr(reply, "canSourceControl", false);
    return out;
}

// --- Command body

GalleryCommand galleryCommand(const QString& action, const Json& value,
                              std::optional<int> itemIndex) {
    GalleryCommand command;
    command.action = action;
    command.value = value;
    if (itemIndex) {
        command.itemIndex = *itemIndex;
    }
    return command;
}

Json galleryCommandToJson(const GalleryCommand& command) {
    Json j = Json::object();
    j["action"] = jsonOf(command.action);
    j["value"] = command.value;
    // The test is for null and not for zero, so an item index of 0 is still sent.
    if (!command.itemIndex.is_null()) {
        j["itemIndex"] = command.itemIndex;
    }
    return j;
}

// --- Fullscreen body

Json fullscreenBodyToJson(bool fullscreen) {
    Json j = Json::object();
    j["fullscreen"] = fullscreen;
    return j;
}

GalleryCommand commandFromFullscreenBody(const Json& body) {
    if (!body.is_object()) {
        throw WireTypeError(QStringLiteral("body"));
    }
    // The value is passed on without a type check, so a text or a null reaches the command as it
    // came, and the code that applies the command has to deal with it.
    return galleryCommand(QStringLiteral("fullscreen"), jsonValueOf(body, "fullscreen"));
}

// --- State object

Json receiverStateToJson(const GalleryDisplayState& state, bool shuffleReady,
                         bool canSourceControl) {
    Json j = Json::object();
    j["state"] = displayStateToJson(state);
    j["shuffleReady"] = shuffleReady;
    j["canSourceControl"] = canSourceControl;
    return j;
}

ReceiverStateFields readReceiverState(const Json& body, qsizetype n) {
    if (!body.is_object()) {
        throw WireTypeError(QStringLiteral("body"));
    }
    ReceiverStateFields out;
    const Json& state = jsonValueOf(body, "state");
    // A nested state wins over the flat form. {"state": {"currentIndex": 4}} and {"currentIndex":
    // 4} both give index 4, and an empty body gives the default state. The two flags below are
    // read from the outer body in either form.
    if (state.is_object()) {
        out.state = displayStateFromJson(state, n);
    } else if (state.is_null()) {
        out.state = displayStateFromJson(body, n);
    } else {
        throw WireTypeError(QStringLiteral("state"));
    }
    out.shuffleReady = wire::optionalBool(body, "shuffleReady");
    out.canSourceControl = wire::optionalBool(body, "canSourceControl");
    return out;
}

// --- Item page

Json itemPageToJson(const QList<GallerySessionItem>& items, qint64 requestedOffset) {
    Json list = Json::array();
    for (const auto& item : items) {
        list.push_back(sessionItemToJson(item));
    }
    Json j = Json::object();
    j["items"] = std::move(list);
    // The offset repeats what was asked and is not worked out from the items, and count is the
    // size of this page, not of the show. An empty page asked for at 500 has offset 500 and count
    // 0.
    j["offset"] = requestedOffset;
    j["count"] = items.size();
    return j;
}

QList<GallerySessionItem> itemsOfPage(const Json& reply) {
    if (!reply.is_object()) {
        throw WireTypeError(QStringLiteral("reply"));
    }
    // Only the list is used; the offset and count that itemPageToJson writes beside it are not
    // compared with it.
    const Json& items = jsonValueOf(reply, "items");
    if (items.is_null()) {
        return {};
    }
    if (!items.is_array()) {
        throw WireTypeError(QStringLiteral("items"));
    }
    QList<GallerySessionItem> out;
    out.reserve(qsizetype(items.size()));
    for (const Json& e : items) {
        // A throw for one item drops the whole page, so the caller gets either every item or none.
        out.append(sessionItemFromJson(e));
    }
    return out;
}

// --- Error bodies

Json messageBody(const QString& message) {
    Json j = Json::object();
    j["message"] = jsonOf(message);
    return j;
}

Json createRefusalBody(const GallerySessionException& error) {
    Json j = Json::object();
    j["message"] = jsonOf(error.code());
    j["code"] = jsonOf(error.code());
    return j;
}

Json commandRefusalBody(const GallerySessionException& error,
                        const std::optional<Json>& stateObject) {
    Json j = Json::object();
    j["code"] = jsonOf(error.code());
    // Without a state object the body holds the code alone. The loop assigns by key, so a "code"
    // key in the state object would replace the one set above; receiverStateToJson writes no such
    // key.
    if (stateObject && stateObject->is_object()) {
        for (const auto& [key, value] : stateObject->items()) {
            j[key] = value;
        }
    }
    return j;
}

}  // namespace vf
