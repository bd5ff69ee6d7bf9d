#include "app/ui/shell/app_shell.h"

#include <QCoroTask>
#include <QQuickWindow>

#include "app/core/desktop/app_lifecycle.h"
#include "app/core/desktop/desktop_integration.h"

namespace vf {

AppShell::AppShell(StartServices startServices, QQuickWindow* window, QObject* parent)
    : QObject(parent), startServices_(std::move(startServices)), window_(window) {}

AppShell* AppShell::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    auto* shell = engine->findChild<AppShell*>(QString(), Qt::FindDirectChildrenOnly);
    if (shell) {
        // The engine's child: the engine must not take it as its own.
        QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
    }
    return shell;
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

void AppShell::quitApp() {
    if (DesktopIntegration* desktop = desktopIntegration()) {
        desktop->lifecycle().quitApp();
    }
}

void AppShell::closeMainWindowAsUser() {
    if (DesktopIntegration* desktop = desktopIntegration()) {
        desktop->lifecycle().closeMainWindowAsUser();
    }
}

void AppShell::runServices() {
    if (servicesStarted_) {
        return;
    }
    QCoro::connect(startServices_(), this, [this] {
        servicesStarted_ = true;
        emit servicesStartedChanged();
    });
}

}  // namespace vf
