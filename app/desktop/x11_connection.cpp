#include "app/desktop/x11_connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>

namespace vf {

xcb_connection_t* x11ConnectionOf(const QWindow& window) {
    if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb") || !window.handle()) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace vf
