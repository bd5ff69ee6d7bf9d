#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/base/json_readers.h"
#include "app/session/display_state.h"
#include "app/settings/slideshow_transition_type.h"

// The commands that change a show's display state. On the wire a command is
// a JSON object {action, value, itemIndex?} (see galleryCommand in
// session_wire.h); it is read into a GalleryCommand once, where it arrives.
namespace vf {

namespace galleryAction {
inline const QString next = QStringLiteral("next");
inline const QString previous = QStringLiteral("previous");
inline const QString jump = QStringLiteral("jump");
inline const QString toggleControls = QStringLiteral("toggleControls");
inline const QString playing = QStringLiteral("playing");
inline const QString interval = QStringLiteral("interval");
inline const QString loop = QStringLiteral("loop");
inline const QString shuffle = QStringLiteral("shuffle");
inline const QString transition = QStringLiteral("transition");
inline const QString fullscreen = QStringLiteral("fullscreen");
}  // namespace galleryAction

inline constexpr int kMinIntervalSeconds = 3;
inline constexpr int kMaxIntervalSeconds = 60;
inline constexpr int kDefaultIntervalSeconds = 5;

// One command as read. The value and the item index keep the JSON value
// they came with, as the protocol's value takes several kinds and a
// display tells a value of the wrong kind from an absent one; the
// accessors give the kinds the commands use.
struct GalleryCommand {
    QString action;            // empty when the command names none as text
    Json value = nullptr;      // null when absent
    Json itemIndex = nullptr;  // null when absent

    // The value when it is a bool.
    std::optional<bool> flag() const;
    // The value truncated toward zero when it is a number.
    std::optional<qint64> number() const;
    // The item index when it is an integer number (7, not 7.0).
    std::optional<qint64> item() const;
    // The type the value names when it is the name of one.
    std::optional<SlideshowTransitionType> transition() const;

    bool isNavigation() const;  // next, previous or jump

    friend bool operator==(const GalleryCommand&, const GalleryCommand&) = default;
};

// Next, previous or jump.
bool isNavigationAction(const QString& action);

// Reads a command object: the action when it is a string, value and
// itemIndex as they are (null when absent or when `command` is no object).
GalleryCommand galleryCommandFromJson(const Json& command);

// The check a command from a source passes before anything else.
bool isValidGalleryCommand(const GalleryCommand& command);

// Whether the window comes to the front before the command is applied:
// navigation and toggleControls always, fullscreen when it changes the
// state, playing when it starts a stopped show.
bool commandNeedsForeground(const GalleryCommand& command, const GalleryDisplayState& state);

// One step (+1 or -1) from a position of a show of n items: past either
// end it wraps when loop is on, else it stays at that end.
int steppedPosition(int position, int step, int n, bool loop);

// Makes a new shuffle order of n items.
using ShuffleOrderMaker = std::function<QList<int>(int n)>;

// The state after one command for a show of n held items, or none when
// nothing changes at all: n = 0, or a shuffle that is not allowed now or
// asks for the mode already set. Every other command, an unknown one
// included, raises revision by 1. newOrder is called only to switch
// shuffle on.
std::optional<GalleryDisplayState> reduceDisplayState(const GalleryDisplayState& state,
                                                      const GalleryCommand& command, int n,
                                                      bool shuffleAllowed,
                                                      const ShuffleOrderMaker& newOrder);

}  // namespace vf
