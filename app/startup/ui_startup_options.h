#pragma once

#include <QtGlobal>

namespace vf {

inline constexpr qint64 kDesktopImageCacheBytes = 268'435'456;
inline constexpr qint64 kMobileImageCacheBytes = 134'217'728;

// Page-transition and image-cache choices made at start-up for the screens:
// the root navigator's page slide and the byte limit of the slides' decoded
// pictures.
struct UiStartupOptions {
    bool horizontalSlidePageTransition = false;
    qint64 imageCacheLimitBytes = kDesktopImageCacheBytes;
};
const UiStartupOptions& uiStartupOptions();

}  // namespace vf
