#pragma once

class QWindow;

namespace vf {

// On X11, gives the window a black background, which the X server paints
// wherever the window grows before the program draws there (a window that
// turns full screen), or takes it away again, as Qt creates its windows.
// Elsewhere (or without a native window yet) nothing happens.
void setX11BlackBackground(QWindow& window, bool black);

}  // namespace vf
