#pragma once

class QWindow;

namespace vf {

// On X11, sets the window's _GTK_THEME_VARIANT property to "dark" or
// "light", which window managers read to draw a matching frame. Elsewhere
// (or without a native window yet) nothing happens.
void setX11ThemeVariant(QWindow& window, bool dark);

}  // namespace vf
