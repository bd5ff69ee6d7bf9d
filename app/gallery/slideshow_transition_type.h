#pragma once

#include <QString>
#include <optional>

namespace vf {

// How one slide replaces the next.
enum class SlideshowTransitionType { slide, fade, zoom, wipe, none };

QString slideshowTransitionTypeName(SlideshowTransitionType type);
// The exact name, or nothing.
std::optional<SlideshowTransitionType> slideshowTransitionTypeFromName(const QString& name);

}  // namespace vf
