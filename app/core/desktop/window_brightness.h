#pragma once

class QWindow;

namespace vf {

class WindowManager;

// On X11, sets the window's _GTK_THEME_VARIANT property to "dark" or
// "light", which window managers read to draw a matching frame. Elsewhere
// (or without a native window yet) nothing happens.
void setX11ThemeVariant(QWindow& window, bool dark);

// The window's frame follows the given brightness; a failure is logged
// ("Failed to update window brightness") and swallowed.
void applyWindowBrightness(WindowManager& window, bool dark);

}  // namespace vf
