#include "app/session/gallery_commands.h"

#include <algorithm>

namespace vf {

std::optional<bool> GalleryCommand::flag() const {
    return value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
}

std::optional<qint64> GalleryCommand::number() const {
    return value.is_number() ? std::optional<qint64>(jsonTruncatedInt64(value)) : std::nullopt;
}

std::optional<qint64> GalleryCommand::item() const {
    return itemIndex.is_number_integer() ? std::optional<qint64>(jsonTruncatedInt64(itemIndex))
                                         : std::nullopt;
}

std::optional<SlideshowTransitionType> GalleryCommand::transition() const {
    return value.is_string() ? slideshowTransitionTypeFromName(jsonText(value)) : std::nullopt;
}

bool isNavigationAction(const QString& action) {
    return action == galleryAction::next || action == galleryAction::previous ||
           action == galleryAction::jump;
}

bool GalleryCommand::isNavigation() const {
    return isNavigationAction(action);
}

GalleryCommand galleryCommandFromJson(const Json& command) {
    GalleryCommand out;
    if (const Json& action = jsonValueOf(command, "action"); action.is_string()) {
        out.action = jsonText(action);
    }
    out.value = jsonValueOf(command, "value");
    out.itemIndex = jsonValueOf(command, "itemIndex");
    return out;
}

bool isValidGalleryCommand(const GalleryCommand& command) {
    const QString& action = command.action;
    if (action == galleryAction::next || action == galleryAction::previous) {
        return true;
    }
    if (action == galleryAction::jump) {
        return command.number() && (command.itemIndex.is_null() || command.item());
    }
    if (action == galleryAction::toggleControls) {
        return command.value.is_null();
    }
    if (action == galleryAction::interval) {
        if (!jsonIsIntegral(command.value)) {
            return false;
        }
        const qint64 seconds = *command.number();
        return seconds >= kMinIntervalSeconds && seconds <= kMaxIntervalSeconds;
    }
    if (action == galleryAction::transition) {
        return command.transition().has_value();
    }
    if (action == galleryAction::playing || action == galleryAction::loop ||
        action == galleryAction::fullscreen || action == galleryAction::shuffle) {
        return command.flag().has_value();
    }
    return false;
}

bool commandNeedsForeground(const GalleryCommand& command, const GalleryDisplayState& state) {
    const QString& action = command.action;
    if (command.isNavigation() || action == galleryAction::toggleControls) {
        return true;
    }
    if (action == galleryAction::fullscreen) {
        return command.flag() != state.fullscreen;
    }
    if (action == galleryAction::playing) {
        return command.flag() == true && !state.playing;
    }
    return false;
}

namespace {

int clampToItems(qint64 index, int n) {
    return static_cast<int>(std::clamp<qint64>(index, 0, n - 1));
}

}  // namespace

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

std::optional<GalleryDisplayState> reduceDisplayState(const GalleryDisplayState& state,
                                                      const GalleryCommand& command, int n,
                                                      bool shuffleAllowed,
                                                      const ShuffleOrderMaker& newOrder) {
    const auto shown = shownSlide(state, n);
    if (!shown) {
        return std::nullopt;
    }
    GalleryDisplayState next = state;
    const QString& action = command.action;

    if (action == galleryAction::next || action == galleryAction::previous) {
        const int step = action == galleryAction::next ? 1 : -1;
        next.currentIndex = steppedPosition(shown->position, step, n, state.loop);
    } else if (action == galleryAction::jump) {
        if (const std::optional<qint64> itemIndex = command.item()) {
            const int item = clampToItems(*itemIndex, n);
            const int position = positionOfItem(state, item);
            next.currentIndex = position >= 0 ? position : item;
        } else {
            next.currentIndex = clampToItems(command.number().value_or(0), n);
        }
    } else if (action == galleryAction::playing) {
        next.playing = command.flag().value_or(!state.playing);
    } else if (action == galleryAction::interval) {
        const qint64 seconds = command.number().value_or(kDefaultIntervalSeconds);
        next.intervalSeconds =
            static_cast<int>(std::clamp<qint64>(seconds, kMinIntervalSeconds, kMaxIntervalSeconds));
    } else if (action == galleryAction::loop) {
        next.loop = command.flag().value_or(!state.loop);
    } else if (action == galleryAction::shuffle) {
        const bool wanted = command.flag().value_or(!state.shuffle);
        if (!shuffleAllowed || wanted == state.shuffle) {
            return std::nullopt;
        }
        const int item = shown->itemIndex;
        if (wanted) {
            next.shuffleOrder = newOrder(n);
            next.shuffle = true;
            const auto position = next.shuffleOrder.indexOf(item);
            next.currentIndex = position >= 0 ? static_cast<int>(position) : 0;
        } else {
            next.shuffleOrder.clear();
            next.shuffle = false;
            next.currentIndex = item;
        }
        next.orderRevision = state.orderRevision + 1;
    } else if (action == galleryAction::transition) {
        next.transitionType = command.transition().value_or(state.transitionType);
    } else if (action == galleryAction::fullscreen) {
        next.fullscreen = command.flag().value_or(!state.fullscreen);
    }
    // toggleControls and unknown actions change no field.
    next.revision = state.revision + 1;
    return next;
}

}  // namespace vf
