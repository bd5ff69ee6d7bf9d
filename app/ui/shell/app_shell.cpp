#include "app/ui/shell/app_shell.h"

#include "app/base/logging.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/desktop/app_lifecycle.h"
#include "app/desktop/desktop_integration.h"

namespace vf {

AppShell::AppShell(StartServices startServices, QQuickWindow* window, QObject* parent,
                   std::shared_ptr<Clock> clock)
    : QObject(parent),
      startServices_(std::move(startServices)),
      window_(window),
      snackBar_(std::move(clock)) {}

AppShell* AppShell::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    auto* shell = engine->findChild<AppShell*>(QString(), Qt::FindDirectChildrenOnly);
    if (shell) {
        // The engine's child: the engine must not take it as its own.
        QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
    }
    return shell;
}

void AppShell::setHorizontalPageSlide(bool on) {
    if (horizontalPageSlide_ != on) {
        horizontalPageSlide_ = on;
        emit horizontalPageSlideChanged();
    }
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
    const bool firstShown = !servicesStarted_ && !homeShown_;
    if (firstShown) {
        homeShown_ = true;
        loggers::init().info(QStringLiteral("Home page shown"));
    }
    if (!servicesStarted_) {
        QCoro::connect(startServices_(), this, [this] {
            servicesStarted_ = true;
            emit servicesStartedChanged();
        });
    }
    // Once the services' start has begun (it runs up to its first wait),
    // so that what the screens load in the background comes after it.
    if (firstShown) {
        emit homeShownChanged();
    }
}

void AppShell::attachRoot(QQuickItem* root) {
    root_ = root;
}

QQuickItem* AppShell::rootItem() const {
    return root_;
}

bool AppShell::popRoute() {
    if (!root_) {
        return false;
    }
    auto* navigator = root_->property("navigator").value<QQuickItem*>();
    if (!navigator || navigator->property("depth").toInt() <= 1) {
        return false;
    }
    auto* page = navigator->property("currentItem").value<QQuickItem*>();
    if (page) {
        const QVariant canPop = page->property("canPop");
        if (canPop.isValid() && !canPop.toBool()) {
            // A page that may not go back directly may handle back itself.
            if (page->metaObject()->indexOfMethod("backRequested()") >= 0) {
                QMetaObject::invokeMethod(page, "backRequested");
            }
            return false;
        }
    }
    QMetaObject::invokeMethod(root_, "popNavigator");
    return true;
}

void AppShell::popToFirst() {
    if (root_) {
        QMetaObject::invokeMethod(root_, "popNavigatorToFirst");
    }
}

}  // namespace vf
