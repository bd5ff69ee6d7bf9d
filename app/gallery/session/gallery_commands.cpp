/*
 * Checks gallery commands that arrive as JSON and applies them to a display state. The functions
 * keep no state of their own: one judges the form of a command, one tells from the current state
 * whether it needs the foreground, and reduceDisplayState builds the next state from a copy. The
 * reducer does not call the validator; it clamps numbers and falls back on values of the wrong
 * type. Throughout, a position in the play order and an item index are different numbers while the
 * show is shuffled.
 */
#include "app/gallery/session/gallery_commands.h"

#include <algorithm>

#include "app/core/settings/slideshow_transition_type.h"

namespace vf {

// An action that is not a string gives nothing, which the validator refuses and
// commandNeedsForeground answers with false.
std::optional<QString> commandAction(const Json& command) {
    const Json& action = jsonValueOf(command, "action");
    return action.is_string() ? std::optional<QString>(jsonText(action)) : std::nullopt;
}

bool isValidGalleryCommand(const Json& command) {
    const auto action = commandAction(command);
    if (!action) {
        return false;
    }
    const Json& value = jsonValueOf(command, "value");
    if (*action == galleryAction::next || *action == galleryAction::previous) {
        return true;
    }
    if (*action == galleryAction::jump) {
        const Json& itemIndex = jsonValueOf(command, "itemIndex");
        // The numeric value is required even when itemIndex is present, although the reducer then
        // goes by itemIndex alone.
        return value.is_number() && (itemIndex.is_null() || itemIndex.is_number_integer());
    }
    if (*action == galleryAction::toggleControls) {
        return value.is_null();
    }
    if (*action == galleryAction::interval) {
        if (!jsonIsIntegral(value)) {
            return false;
        }
        const qint64 seconds = jsonTruncatedInt64(value);
        // The range is tested on the 64-bit number, so a huge value is refused before it could be
        // narrowed to int.
        return seconds >= kMinIntervalSeconds && seconds <= kMaxIntervalSeconds;
    }
    if (*action == galleryAction::transition) {
        return value.is_string() && slideshowTransitionTypeFromName(jsonText(value)).has_value();
    }
    if (*action == galleryAction::playing || *action == galleryAction::loop ||
        *action == galleryAction::fullscreen || *action == galleryAction::shuffle) {
        // Only a real bool passes here, whereas the reducer reads anything else as a request to
        // toggle.
        return value.is_boolean();
    }
    return false;
}

bool commandNeedsForeground(const Json& command, const GalleryDisplayState& state) {
    const auto action = commandAction(command);
    if (!action) {
        return false;
    }
    const Json& value = jsonValueOf(command, "value");
    if (*action == galleryAction::next || *action == galleryAction::previous ||
        *action == galleryAction::jump || *action == galleryAction::toggleControls) {
        return true;
    }
    if (*action == galleryAction::fullscreen) {
        // A fullscreen command that asks for the mode already in force needs nothing; one without
        // a bool toggles, so it counts as a change.
        return !(value.is_boolean() && value.get<bool>() == state.fullscreen);
    }
    if (*action == galleryAction::playing) {
        // Only starting a paused show counts; pausing, or playing one that already plays, does
        // not.
        return value.is_boolean() && value.get<bool>() && !state.playing;
    }
    return false;
}

namespace {

// The bool value, or the opposite of the current one when there is none.
bool boolOrToggle(const Json& value, bool current) {
    return value.is_boolean() ? value.get<bool>() : !current;
}

// Needs n of at least 1, because std::clamp requires a lower bound no greater than the upper one.
// Clamping comes before the cast, so an index beyond the int range ends on the last item.
int clampToItems(qint64 index, int n) {
    return static_cast<int>(std::clamp<qint64>(index, 0, n - 1));
}

}  // namespace

// The sum is made in 64 bits so that it cannot overflow. With n = 5, position 4 and step 1 give 5,
// which becomes 0 in a loop and 4 otherwise; position 0 and step -1 give 4 or 0. Larger steps do
// not wrap by remainder: they also land on the first or last slide.
int steppedPosition(int position, int step, int n, bool loop) {
    const qint64 p = qint64(position) + step;
    if (p >= n) {
        return loop ? 0 : n - 1;
    }
    if (p < 0) {
        return loop ? n - 1 : 0;
    }
    return static_cast<int>(p);
}

// Returns nothing when no slide is shown or a shuffle command is refused or already satisfied, so
// the caller can tell these from an accepted command. The passed state is not modified.
std::optional<GalleryDisplayState> reduceDisplayState(const GalleryDisplayState& state,
                                                      const Json& command, int n,
                                                      bool shuffleAllowed,
                                                      const ShuffleOrderMaker& newOrder) {
    const auto shown = shownSlide(state, n);
    if (!shown) {
        return std::nullopt;
    }
    GalleryDisplayState next = state;
    const QString action = commandAction(command).value_or(QString());
    const Json& value = jsonValueOf(command, "value");

    if (action == galleryAction::next || action == galleryAction::previous) {
        const int step = action == galleryAction::next ? 1 : -1;
        next.currentIndex = steppedPosition(shown->position, step, n, state.loop);
    } else if (action == galleryAction::jump) {
        const Json& itemIndex = jsonValueOf(command, "itemIndex");
        if (itemIndex.is_number_integer()) {
            // itemIndex names a photo, so it is translated into its place in the play order; when
            // no place is found, the item number itself serves as the position.
            const int item = clampToItems(jsonTruncatedInt64(itemIndex), n);
            const int position = positionOfItem(state, item);
            next.currentIndex = position >= 0 ? position : item;
        } else {
            // Without itemIndex the value is already a position in the play order, and a value
            // that is not a number means the first slide.
            next.currentIndex = clampToItems(value.is_number() ? jsonTruncatedInt64(value) : 0, n);
        }
    } else if (action == galleryAction::playing) {
        next.playing = boolOrToggle(value, state.playing);
    } else if (action == galleryAction::interval) {
        const qint64 seconds =
            value.is_number() ? jsonTruncatedInt64(value) : kDefaultIntervalSeconds;
        next.intervalSeconds =
            static_cast<int>(std::clamp<qint64>(seconds, kMinIntervalSeconds, kMaxIntervalSeconds));
    } else if (action == galleryAction::loop) {
        next.loop = boolOrToggle(value, state.loop);
    } else if (action == galleryAction::shuffle) {
        const bool wanted = boolOrToggle(value, state.shuffle);
        // Leaving here keeps the present order and both revisions, so repeating "shuffle on" does
        // not draw a new order.
        if (!shuffleAllowed || wanted == state.shuffle) {
            return std::nullopt;
        }
        const int item = shown->itemIndex;
        if (wanted) {
            next.shuffleOrder = newOrder(n);
            next.shuffle = true;
            // The photo on screen stays the same while its position changes: if item 0 is shown
            // and the new order is 2, 0, 1, currentIndex becomes 1.
            const auto position = next.shuffleOrder.indexOf(item);
            next.currentIndex = position >= 0 ? static_cast<int>(position) : 0;
        } else {
            next.shuffleOrder.clear();
            next.shuffle = false;
            // Without a shuffle order the position equals the item index, so this also keeps the
            // photo on screen.
            next.currentIndex = item;
        }
        next.orderRevision = state.orderRevision + 1;
    } else if (action == galleryAction::transition) {
        if (value.is_string()) {
            // An unknown name keeps the current transition.
            next.transitionType =
                slideshowTransitionTypeFromName(jsonText(value)).value_or(state.transitionType);
        }
    } else if (action == galleryAction::fullscreen) {
        next.fullscreen = boolOrToggle(value, state.fullscreen);
    }
    // toggleControls and unknown actions change no field.
    next.revision = state.revision + 1;
    // The revision has risen even if no other field differs, as with "next" on the last slide of a
    // show that does not loop.
    return next;
}

}  // namespace vf
