#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vf {

// How one slide replaces the next.
enum class SlideshowTransitionType { slide, fade, zoom, wipe, none };

inline constexpr std::array<SlideshowTransitionType, 5> kSlideshowTransitionTypes{
    SlideshowTransitionType::slide, SlideshowTransitionType::fade, SlideshowTransitionType::zoom,
    SlideshowTransitionType::wipe, SlideshowTransitionType::none};

QString slideshowTransitionTypeName(SlideshowTransitionType type);
// The exact name, or nothing.
std::optional<SlideshowTransitionType> slideshowTransitionTypeFromName(const QString& name);
// "SlideshowTransitionType." followed by the name.
QString slideshowTransitionTypeToString(SlideshowTransitionType type);
// The catalog key of the type's label: "transitionSlide" and so on.
QString slideshowTransitionLabelKey(SlideshowTransitionType type);

}  // namespace vf
