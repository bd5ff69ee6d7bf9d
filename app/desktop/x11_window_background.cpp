#include "app/desktop/x11_window_background.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>

namespace vf {

void setX11BlackBackground(QWindow& window, bool black) {
    // Only the xcb platform has a connection (offscreen answers the
    // interface without one).
    if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb") || !window.handle()) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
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
