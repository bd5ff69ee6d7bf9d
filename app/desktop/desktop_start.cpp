#include "app/desktop/desktop_start.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "app/base/host_environment.h"
#include "app/base/logging.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/app_window_calls.h"
#include "app/desktop/desktop_integration.h"
#include "app/desktop/platform_color_scheme.h"
#include "app/desktop/single_instance.h"
#include "app/desktop/sleep_notifier.h"
#include "app/desktop/tray_icon.h"
#include "app/desktop/window_geometry.h"
#include "app/desktop/window_manager.h"
#include "app/desktop/window_watcher.h"
#include "app/net/api/remote_api_routes.h"
#include "app/settings/persistence_service.h"

namespace vf {

namespace {

// How long what waits for the first frame waits at most.
constexpr int kFirstFrameWaitMs = 3000;

}  // namespace

bool isHiddenStartRequested(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("/startup")) ||
           arguments.contains(QStringLiteral("-startup"));
}

QCoro::Task<bool> desktopStart(const QStringList& arguments, PersistenceService& persistence) {
    const QString token =
        persistence.readString(keys::appIdentifier).value_or(kDefaultAppIdentifier);
    const bool handedOff = co_await handOffToRunningInstance(persistence.readSecurityContext(),
                                                             persistence.readPort(), token);
    if (handedOff) {
        loggers::init().info(QStringLiteral("A running instance took over"));
        co_return true;
    }
    DesktopIntegration& desktop =
        installDesktopIntegration(std::make_unique<DesktopIntegration>(systemDesktopPlatform()));
    // Gone with the event loop, while the application object still exists.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { removeDesktopIntegration(); });
    SleepNotifier* sleep = &desktop.sleep();
    afterFirstFrame(hostEnvironment().window, !isHiddenStartRequested(arguments), sleep,
                    [sleep] { sleep->start(); });
    co_await setUpDesktop(desktop, arguments, persistence);
    co_return false;
}

void afterFirstFrame(QQuickWindow* window, bool shown, QObject* context,
                     std::function<void()> work) {
    if (!window || !shown) {
        work();
        return;
    }
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [pending] {
        if (*pending) {
            const std::function<void()> due = std::exchange(*pending, nullptr);
            due();
        }
    };
    // Queued: a threaded render loop swaps on its own thread. Queued once
    // more from there, so that what else waited for the first frame (the
    // services' start) comes first.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [context, runOnce] { QMetaObject::invokeMethod(context, runOnce, Qt::QueuedConnection); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // A window that is never drawn (mapped where nothing exposes it) gets
    // its tray and its sleep notifier all the same.
    QTimer::singleShot(kFirstFrameWaitMs, context, runOnce);
}

QCoro::Task<> setUpDesktop(DesktopIntegration& desktop, const QStringList& arguments,
                           PersistenceService& persistence) {
    // The tray's icon reads the image plug-ins and its host is asked over
    // the session bus: neither is part of the first frame.
    AppLifecycle* lifecycle = &desktop.lifecycle();
    afterFirstFrame(hostEnvironment().window, !isHiddenStartRequested(arguments), lifecycle,
                    [lifecycle] { lifecycle->initTray(); });

    desktop.watchWindow(hostEnvironment().window);

    PersistenceService* settings = &persistence;
    desktop.setThemeModeSource([settings] { return settings->readThemeMode(); });
    desktop.applyThemeBrightness(persistence.readThemeMode());

    auto store = std::make_shared<WindowGeometryStore>(persistence, desktop.displays());
    desktop.watcher().setGeometryStore(store);
    co_await restoreWindowGeometry(*store, desktop.window(), [] { return centerAppWindow(); });

    if (!isHiddenStartRequested(arguments)) {
        desktop.window().show();
    } else if (!desktop.tray().hostAvailable()) {
        // No notification area to open it from: it waits on the task bar.
        desktop.window().minimize();
    }
}

}  // namespace vf
