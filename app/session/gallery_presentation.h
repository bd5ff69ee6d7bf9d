#pragma once

#include <QString>

#include "app/settings/settings_state.h"
#include "app/settings/slideshow_transition_type.h"

namespace vf {

// The options a show starts with.
struct GalleryPresentation {
    bool autoplay = true;
    int intervalSeconds = 5;  // 3..60
    SlideshowTransitionType transitionType = SlideshowTransitionType::slide;
    bool loop = true;
    bool shuffle = false;
    bool fullscreen = true;

    friend bool operator==(const GalleryPresentation&, const GalleryPresentation&) = default;
    QString toString() const;
};

// The six slideshow settings, field by field.
GalleryPresentation presentationFromSettings(const SettingsState& settings);

}  // namespace vf
