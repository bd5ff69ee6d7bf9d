#pragma once

#include <QCoroTask>
#include <QStringList>
#include <memory>

#include "app/core/base/app_container.h"

namespace vf {

struct HostStartup;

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

// Prepares everything that must exist before the first frame and returns
// the provider container, or nothing when a running instance took over.
QCoro::Task<std::unique_ptr<AppContainer>> bootstrap(QStringList arguments);

// Runs bootstrap, then puts the root view into the main window.
QCoro::Task<> appMain(QStringList arguments);

}  // namespace vf
