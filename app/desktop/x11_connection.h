#pragma once

#include <xcb/xcb.h>

class QWindow;

namespace vf {

// The X connection a window of the xcb platform was made on; null on any
// other platform (offscreen answers the native interface without one) and
// for a window without its platform window yet.
xcb_connection_t* x11ConnectionOf(const QWindow& window);

}  // namespace vf
