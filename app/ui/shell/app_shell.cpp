#include "app/ui/shell/app_shell.h"

#include <QCoroTask>
#include <QQuickWindow>

#include "app/core/app_services.h"

namespace vf {

AppShell::AppShell(AppContainer& container, QQuickWindow* window, QObject* parent)
    : QObject(parent), container_(container), window_(window) {
    // The root view answers every new network state with a network restart.
    watchNetworkStateForRestarts(container_);
}

void AppShell::homePageReady() {
    if (requested_) {
        return;
    }
    requested_ = true;
    if (window_ && window_->isVisible()) {
        connect(window_, &QQuickWindow::frameSwapped, this, &AppShell::runServices,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        window_->update();
    } else {
        // A hidden start draws no frame: start at once.
        QMetaObject::invokeMethod(this, &AppShell::runServices, Qt::QueuedConnection);
    }
}

void AppShell::runServices() {
    if (servicesStarted_) {
        return;
    }
    QCoro::connect(startAppServices(container_), this, [this] {
        servicesStarted_ = true;
        emit servicesStartedChanged();
    });
}

}  // namespace vf
