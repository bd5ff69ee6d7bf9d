#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/base/device_info.h"
#include "app/base/json_readers.h"
#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_presentation.h"
#include "app/session/session_records.h"

// The JSON bodies of the session protocol, their writers and readers.
// Readers throw WireFormatError for a broken rule and WireTypeError for a
// value of the wrong JSON type; they never repair what they read.
namespace vf {

inline constexpr int kMaxSessionItemCount = 10000;
inline constexpr int kMaxInitialItems = 32;
inline constexpr int kMaxSourceAliasLength = 100;  // UTF-16 code units

// Format texts of the readers.
inline const QString kInvalidInitialPresentation = QStringLiteral("Invalid initial presentation");
inline const QString kInvalidInitialPresentationTransition =
    QStringLiteral("Invalid initial presentation transition");
inline const QString kInvalidShuffleOrderLength = QStringLiteral("Invalid shuffle order length");
inline const QString kInvalidShuffleOrder = QStringLiteral("Invalid shuffle order");

// --- Presentation object (initialPresentation of the create body)

// All six keys, always.
Json presentationToJson(const GalleryPresentation& presentation);
// Strict: bools must be bools, intervalSeconds an integral number in 3..60,
// shuffle may be absent or null (off); any other shape fails with
// "Invalid initial presentation", a transition name that names no type
// with "Invalid initial presentation transition".
GalleryPresentation presentationFromJson(const Json& object);

// --- Display state object

// shuffleOrder is written only while shuffle is on.
Json displayStateToJson(const GalleryDisplayState& state);
// Lenient about absent keys (defaults 0, false, 5, true, slide, false, 0,
// false, [], 0) and unknown transition names (slide); strict about the
// shuffle order, which must be a permutation of 0..n-1 with 2 <= n <= 10000.
// currentIndex is not checked against n.
GalleryDisplayState displayStateFromJson(const Json& object, qsizetype n);

// --- Session item object

Json sessionItemToJson(const GallerySessionItem& item);
GallerySessionItem sessionItemFromJson(const Json& object);

// --- Create body (source to display)

struct GallerySessionCreateDto {
    QString sessionId;
    QString pairId;
    SessionToken token;
    int sourcePort = 0;
    QString sourceFingerprint;
    QString sourceAlias;
    QString sourceDeviceType;  // the device type's label in the source's language
    int itemCount = 0;
    bool supportsShuffle = true;
    GalleryPresentation initialPresentation;
    QList<GallerySessionItem> initialItems;  // at most 32

    friend bool operator==(const GallerySessionCreateDto&,
                           const GallerySessionCreateDto&) = default;
    QString toString() const;  // the token redacted
};

Json createBodyToJson(const GallerySessionCreateDto& body);

// The first 32 entries of the map as session items, in manifest order.
QList<GallerySessionItem> initialSessionItems(const OpaqueItemMap& itemsById);

// The body's pairId when it is a string.
std::optional<QString> createBodyPairId(const Json& body);

// The fields a display checks before it compares the fingerprint.
struct CheckedCreateFields {
    QString sessionId;
    SessionToken token;
    int itemCount = 0;
    std::optional<int> sourcePort;             // absent: the paired device's
    std::optional<QString> sourceFingerprint;  // when a string
    std::optional<QString> sourceAlias;        // untrimmed; absent: the paired device's
    std::optional<QString> sourceDeviceType;   // when a string
    bool supportsShuffle = false;              // exactly true

    QString toString() const;  // the token redacted
};
// sessionId of 32 hex digits, token of 40 to 64 base64url characters,
// itemCount integral in 1..10000, sourcePort integral in 1..65535 when
// given, sourceAlias when given a string of at most 100 UTF-16 code units
// that is not blank once trimmed. Any failure: WireFormatError.
CheckedCreateFields checkCreateBodyFields(const Json& body);

// None when absent or null; otherwise presentationFromJson of it (a value
// that is not an object fails with "Invalid initial presentation").
std::optional<GalleryPresentation> readInitialPresentation(const Json& body);

// A non-empty array of at most 32 and at most itemCount session items with
// ids of 32 hex digits. Any failure: WireFormatError.
QList<GallerySessionItem> readInitialItems(const Json& body, int itemCount);

// A create body read once, where it arrives. The route refuses an unpaired
// pairId, then broken fields, then a foreign fingerprint; the accept
// refuses a busy display and a source that may not start shows before it
// looks at the presentation and the items. Each part therefore keeps
// whether it could be read, and the refusal comes in that order.
struct CreateSessionRequest {
    std::optional<QString> pairId;                    // when a string
    std::optional<CheckedCreateFields> fields;        // none: checkCreateBodyFields failed
    std::optional<GalleryPresentation> presentation;  // none: absent, null or unreadable
    bool presentationUnreadable = false;
    QList<GallerySessionItem> initialItems;  // read when the fields are
    bool initialItemsUnreadable = false;
};
CreateSessionRequest readCreateSessionRequest(const Json& body);

// The device type's label: the entry at its index of the language's seven
// labels (deviceTypeNames), or its wire name when the list is short.
QString deviceTypeLabel(DeviceType type, const QStringList& labels);
// The first type whose label equals the received one; the fallback (the
// paired device's stored type) when none does or nothing was received.
DeviceType deviceTypeFromLabel(const std::optional<QString>& label, const QStringList& labels,
                               DeviceType fallback);

// --- Accept reply (display to source)

struct GallerySessionAcceptDto {
    QString sessionId;
    bool supportsShuffle = false;
    bool shuffleReady = false;
    bool canSourceControl = false;
    GalleryDisplayState state;
    int displayEdge = 1920;

    friend bool operator==(const GallerySessionAcceptDto&,
                           const GallerySessionAcceptDto&) = default;
};

Json acceptReplyToJson(const GallerySessionAcceptDto& reply);

// What the source takes from an accept reply (it ignores sessionId).
struct AcceptReplyFields {
    GalleryDisplayState state;  // reader defaults when absent or null
    int displayEdge = 1920;     // absent or null: 1920; then snapped up
    bool supportsShuffle = false;
    bool shuffleReady = false;
    bool canSourceControl = false;
};
AcceptReplyFields readAcceptReply(const Json& reply, qsizetype n);

// --- Command body (source to display); also the command of the reducer

// The command of that action and value, with the item index when given.
GalleryCommand galleryCommand(const QString& action, const Json& value = nullptr,
                              std::optional<int> itemIndex = std::nullopt);
// {action, value} with value null when none, then itemIndex when there is
// one.
Json galleryCommandToJson(const GalleryCommand& command);

// --- Fullscreen body (the display route)

Json fullscreenBodyToJson(bool fullscreen);
// The command "fullscreen" with the body's value (null when absent). The
// body must be an object.
GalleryCommand commandFromFullscreenBody(const Json& body);

// --- State object (command reply, state reply, receiver-state push)

Json receiverStateToJson(const GalleryDisplayState& state, bool shuffleReady,
                         bool canSourceControl);

struct ReceiverStateFields {
    GalleryDisplayState state;
    std::optional<bool> shuffleReady;      // absent or null: keep the held value
    std::optional<bool> canSourceControl;  // absent or null: keep the held value
};
// The state from `state` when it is an object, else from the whole body.
ReceiverStateFields readReceiverState(const Json& body, qsizetype n);

// --- Item page (source to display)

Json itemPageToJson(const QList<GallerySessionItem>& items, qint64 requestedOffset);
// The page's items; an absent or null `items` is an empty page.
QList<GallerySessionItem> itemsOfPage(const Json& reply);

// --- Error bodies

Json messageBody(const QString& message);
// A refused create request: message and code, both the code.
Json createRefusalBody(const GallerySessionException& error);
// A refused command: code, then the keys of the state object when a show
// still exists.
Json commandRefusalBody(const GallerySessionException& error,
                        const std::optional<Json>& stateObject);

}  // namespace vf
