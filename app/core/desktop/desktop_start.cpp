#include "app/core/desktop/desktop_start.h"

#include <QQuickWindow>

#include "app/core/base/host_environment.h"

namespace vf {

bool isHiddenStartRequested(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("/startup")) ||
           arguments.contains(QStringLiteral("-startup"));
}

QCoro::Task<bool> desktopStart(const QStringList& arguments, PersistenceService&) {
    // No hand-off to a running instance yet: show the window unless a hidden
    // start was asked for.
    if (QQuickWindow* window = hostEnvironment().window;
        window && !isHiddenStartRequested(arguments)) {
        window->show();
    }
    co_return false;
}

}  // namespace vf
