#include "app/desktop/window_brightness.h"

#include "app/base/logging.h"
#include "app/desktop/window_manager.h"

namespace vf {

void applyWindowBrightness(WindowManager& window, bool dark) {
    try {
        window.setDarkFrame(dark);
    } catch (const std::exception& e) {
        loggers::windowWatcher().warning(QStringLiteral("Failed to update window brightness"),
                                         QString::fromUtf8(e.what()));
    }
}

}  // namespace vf
