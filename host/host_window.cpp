#include "host/host_window.h"

#include <QQuickItem>

#include "build_constants.h"

namespace vf::host {

HostWindow::HostWindow() {
    setTitle(QStringLiteral(VF_PRODUCT_NAME));
    // Logical pixels: Qt scales them to the screen's device pixels.
    setGeometry(kOriginX, kOriginY, kWidth, kHeight);
}

bool HostWindow::event(QEvent* event) {
    const bool handled = QQuickWindow::event(event);
    if (event->type() == QEvent::Close && event->isAccepted()) {
        deleteLater();
    }
    return handled;
}

void releaseWindowAfterLoop(QQuickWindow* window) {
    window->hide();
    const QList<QQuickItem*> content = window->contentItem()->childItems();
    qDeleteAll(content);
    delete window;
}

}  // namespace vf::host
