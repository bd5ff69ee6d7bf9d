#pragma once

namespace vf {

class WindowManager;

// The window's frame follows the given brightness; a failure is logged
// ("Failed to update window brightness") and swallowed.
void applyWindowBrightness(WindowManager& window, bool dark);

}  // namespace vf
