#include "app/desktop/window_watcher.h"

#include <QEvent>
#include <QPointer>

#include "app/base/logging.h"
#include "app/desktop/window_geometry.h"
#include "app/desktop/window_manager.h"

namespace vf {

WindowWatcher::WindowWatcher(WindowManager& window, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), window_(window), clock_(std::move(clock)) {}

WindowWatcher::~WindowWatcher() = default;

bool WindowWatcher::activeWithin(qint64 ms) const {
    return window_.isActive() ||
           (deactivatedAtMs_ && clock_->monotonicMs() - *deactivatedAtMs_ <= ms);
}

void WindowWatcher::windowMoved() {
    try {
        // A show's full screen is not where the window lives.
        if (window_.isFullScreen()) {
            return;
        }
        if (window_.positionsSupported()) {
            lastPosition_ = window_.position();
        }
    } catch (const std::exception&) {
        return;
    }
    scheduleGeometrySave();
}

void WindowWatcher::windowResized() {
    try {
        if (window_.isFullScreen()) {
            return;
        }
        lastSize_ = window_.size();
    } catch (const std::exception&) {
        return;
    }
    scheduleGeometrySave();
}

void WindowWatcher::scheduleGeometrySave() {
    if (closing_) {
        return;
    }
    saveTimer_ = clock_->callAfter(kSaveDelayMs, [this] { runTimedSave(); });
}

QCoro::Task<> WindowWatcher::runTimedSave() {
    // The timer is done; forget it before the save waits for the store.
    QPointer<WindowWatcher> self(this);
    saveTimer_.reset();
    try {
        co_await persistWindowGeometry();
    } catch (const std::exception& e) {
        if (self) {
            loggers::windowWatcher().warning(QStringLiteral("Failed to persist window dimensions"),
                                             QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<> WindowWatcher::persistWindowGeometry() {
    if ((!lastPosition_ || !lastSize_) && window_.isFullScreen()) {
        // Full screen hides the window's own place and size: nothing known
        // to keep.
        co_return;
    }
    if (!lastPosition_) {
        // Where positions cannot be read, the size alone is worth keeping.
        lastPosition_ = window_.positionsSupported() ? window_.position() : QPoint(0, 0);
    }
    if (!lastSize_) {
        lastSize_ = window_.size();
    }
    if (!store_) {
        co_return;
    }
    if (store_->isOnDisplay(lastPosition_)) {
        // Copies: the watcher may change them while the store writes.
        const std::shared_ptr<WindowGeometryStore> store = store_;
        co_await store->saveWindowDimensions(*lastPosition_, *lastSize_);
    }
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // Only a shown window is moved or resized by the user; start-up
        // places the hidden one.
        case QEvent::Move:
            if (window_.isVisible()) {
                windowMoved();
            }
            break;
        case QEvent::Resize:
            if (window_.isVisible()) {
                windowResized();
            }
            break;
        case QEvent::FocusOut:
            deactivatedAtMs_ = clock_->monotonicMs();
            break;
        case QEvent::Close:
            if (window_.preventClose()) {
                // Held back: the close handling decides what happens.
                event->ignore();
                if (onClose_) {
                    QMetaObject::invokeMethod(
                        this, [this] { onClose_(); }, Qt::QueuedConnection);
                }
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vf
