#include "app/desktop/x11_theme_variant.h"

#include <xcb/xcb.h>
#include <QWindow>
#include <cstdlib>
#include <stdexcept>

#include "app/desktop/x11_connection.h"

namespace vf {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

void setX11ThemeVariant(QWindow& window, bool dark) {
    xcb_connection_t* connection = x11ConnectionOf(window);
    if (!connection) {
        return;  // not on X
    }
    const xcb_atom_t property = internAtom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        throw std::runtime_error("X11 atoms unavailable");
    }
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), property, utf8, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
    xcb_flush(connection);
}

}  // namespace vf
