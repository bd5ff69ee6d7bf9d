#include "app/desktop/x11_window_background.h"

#include <xcb/xcb.h>
#include <QWindow>

#include "app/desktop/x11_connection.h"

namespace vf {

void setX11BlackBackground(QWindow& window, bool black) {
    xcb_connection_t* connection = x11ConnectionOf(window);
    if (!connection) {
        return;  // not on X
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (black) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t pixel = screen ? screen->black_pixel : 0;
        xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    } else {
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &none);
    }
    xcb_flush(connection);
}

}  // namespace vf
