/*
 * Maps transition types to their short names and back. The reverse lookup runs the forward mapping
 * over the list of types, so the names are spelled in one place only.
 */
#include "app/core/settings/slideshow_transition_type.h"

namespace vf {

QString slideshowTransitionTypeName(SlideshowTransitionType type) {
    switch (type) {
        case SlideshowTransitionType::slide:
            return QStringLiteral("slide");
        case SlideshowTransitionType::fade:
            return QStringLiteral("fade");
        case SlideshowTransitionType::zoom:
            return QStringLiteral("zoom");
        case SlideshowTransitionType::wipe:
            return QStringLiteral("wipe");
        case SlideshowTransitionType::none:
            return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators, which then reads as "slide".
    return QStringLiteral("slide");
}

std::optional<SlideshowTransitionType> slideshowTransitionTypeFromName(const QString& name) {
    for (const auto t : kSlideshowTransitionTypes) {
        // The match is exact and case-sensitive: "fade" is found, "Fade" gives nothing.
        if (slideshowTransitionTypeName(t) == name) {
            return t;
        }
    }
    return std::nullopt;
}

QString slideshowTransitionTypeToString(SlideshowTransitionType type) {
    return QStringLiteral("SlideshowTransitionType.") + slideshowTransitionTypeName(type);
}

}  // namespace vf
