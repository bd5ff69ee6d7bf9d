#include "app/desktop/app_window_calls.h"

#include <QQuickWindow>
#include <optional>

#include "app/base/host_channel_calls.h"
#include "app/base/host_environment.h"

namespace vf {

namespace {

// The host's on-top answer; nothing when the host cannot give one.
QCoro::Task<std::optional<bool>> hostSaysOnTop(HostChannel* channel) {
    try {
        const QString method = QStringLiteral("isAppWindowOnTop");
        const QVariant reply = co_await invokeHostMethod(channel, method);
        if (!reply.isValid()) {
            co_return false;
        }
        if (reply.typeId() == QMetaType::Bool) {
            co_return reply.toBool();
        }
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

}  // namespace

bool QWindowQueries::isVisible() const {
    return window_ && window_->isVisible();
}

bool QWindowQueries::isMinimized() const {
    return window_ && (window_->windowStates() & Qt::WindowMinimized);
}

bool QWindowQueries::isFocused() const {
    return window_ && window_->isActive();
}

QCoro::Task<bool> appWindowIsOnTop(HostChannel* channel, const AppWindowQueries& window) {
    if (!window.isVisible() || window.isMinimized()) {
        co_return false;
    }
    if (const std::optional<bool> onTop = co_await hostSaysOnTop(channel)) {
        co_return *onTop;
    }
    co_return window.isFocused();
}

QCoro::Task<> centerAppWindow(HostChannel* channel) {
    try {
        const QString method = QStringLiteral("centerWindow");
        co_await invokeHostMethod(channel, method);
    } catch (const std::exception&) {
        // The window stays where the host created it.
    }
}

QCoro::Task<bool> appWindowIsOnTop() {
    const QWindowQueries window(hostEnvironment().window);
    co_return co_await appWindowIsOnTop(hostEnvironment().channel, window);
}

QCoro::Task<> centerAppWindow() {
    co_await centerAppWindow(hostEnvironment().channel);
}

}  // namespace vf
