#include "app/ui/slideshow/slideshow_controller.h"

#include <QPointer>
#include <cmath>
#include <utility>

#include "app/session/gallery_commands.h"

namespace vf {

SlideshowController::SlideshowController(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

SlideshowController::~SlideshowController() = default;

bool SlideshowController::isShowPlaying() const {
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    if (state && state->playing) {
        return true;
    }
    return remoteNavigatedWhilePaused_;
}

bool SlideshowController::canAutoHideControls() const {
    return mayAct() && pressedPointers_.isEmpty() && panZoomPointers_.isEmpty() &&
           !stripScrolling_ && openDialogCount_ == 0 && isShowPlaying();
}

void SlideshowController::scheduleControlsAutoHide() {
    if (!canAutoHideControls()) {
        cancelControlsTimers();
        return;
    }
    controlsHideTimer_.reset();
    if (controlsVisible_) {
        controlsHideTimer_ = parts_.clock->callAfter(kControlsHideMs, [this] {
            auto self = std::move(controlsHideTimer_);
            if (canAutoHideControls() && controlsVisible_) {
                setVisibility(false, cursorVisible_);
            }
        });
    }
    cursorHideTimer_.reset();
    if (parts_.desktop && cursorVisible_) {
        cursorHideTimer_ = parts_.clock->callAfter(kCursorHideMs, [this] {
            auto self = std::move(cursorHideTimer_);
            if (canAutoHideControls() && cursorVisible_) {
                setVisibility(controlsVisible_, false);
            }
        });
    }
}

void SlideshowController::cancelControlsTimers() {
    controlsHideTimer_.reset();
    cursorHideTimer_.reset();
}

void SlideshowController::showControls(bool reveal) {
    if (!mayAct()) {
        return;
    }
    remoteNavigatedWhilePaused_ = false;
    if ((reveal && !controlsVisible_) || !cursorVisible_) {
        setVisibility(reveal ? true : controlsVisible_, true);
    }
    scheduleControlsAutoHide();
}

void SlideshowController::noteUserActivity() {
    if (!mayAct()) {
        return;
    }
    if (!cursorVisible_) {
        setVisibility(controlsVisible_, true);
    }
    scheduleControlsAutoHide();
}

void SlideshowController::toggleControlsVisibility() {
    if (!mayAct()) {
        return;
    }
    if (controlsVisible_) {
        setVisibility(false, cursorVisible_);
        stripScrolling_ = false;
        showControls(false);
    } else {
        showControls();
    }
}

void SlideshowController::setVisibility(bool controls, bool cursor) {
    if (controls == controlsVisible_ && cursor == cursorVisible_) {
        return;
    }
    controlsVisible_ = controls;
    cursorVisible_ = cursor;
    emit changed();
}

void SlideshowController::pointerDown(int id) {
    pressedPointers_.insert(id);
    noteUserActivity();
}

void SlideshowController::pointerUp(int id) {
    pressedPointers_.remove(id);
    scheduleControlsAutoHide();
}

void SlideshowController::panZoomStarted(int id) {
    panZoomPointers_.insert(id);
    noteUserActivity();
}

void SlideshowController::panZoomEnded(int id) {
    panZoomPointers_.remove(id);
    scheduleControlsAutoHide();
}

void SlideshowController::wheel() {
    noteUserActivity();
}

void SlideshowController::hover() {
    if (parts_.desktop) {
        noteUserActivity();
    }
}

void SlideshowController::stripScrollStarted() {
    stripScrolling_ = true;
    remoteNavigatedWhilePaused_ = false;
    cancelControlsTimers();
}

void SlideshowController::stripScrollEnded() {
    if (std::exchange(stripScrolling_, false)) {
        scheduleControlsAutoHide();
    }
}

void SlideshowController::tapped() {
    if (!parts_.desktop) {
        toggleControlsVisibility();
        return;
    }
    if (singleTapTimer_) {
        singleTapTimer_.reset();
        doubleTapped();
        return;
    }
    singleTapTimer_ = parts_.clock->callAfter(parts_.doubleClickMs, [this] {
        auto self = std::move(singleTapTimer_);
        toggleControlsVisibility();
    });
}

void SlideshowController::doubleTapped() {
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    if (!state || !mayAct()) {
        return;
    }
    send(galleryAction::fullscreen, !state->fullscreen);
    showControls(false);
}

void SlideshowController::dragEnded(double velocity) {
    if (!mayAct()) {
        return;
    }
    const double v = std::isnan(velocity) ? 0 : velocity;
    if (std::abs(v) < kFlingSpeed) {
        return;
    }
    send(v >= 0 ? galleryAction::previous : galleryAction::next);
    showControls(false);
}

bool SlideshowController::keyPressed(int key, bool autoRepeat) {
    if (autoRepeat || !mayAct()) {
        return false;
    }
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    switch (key) {
        case Qt::Key_Left:
            send(galleryAction::previous);
            break;
        case Qt::Key_Right:
            send(galleryAction::next);
            break;
        case Qt::Key_Space:
            if (state) {
                send(galleryAction::playing, !state->playing);
            }
            break;
        case Qt::Key_F:
            if (!parts_.desktop) {
                return false;
            }
            if (state) {
                send(galleryAction::fullscreen, !state->fullscreen);
            }
            break;
        case Qt::Key_Escape:
            if (state && state->fullscreen) {
                send(galleryAction::fullscreen, false);
            } else {
                [[maybe_unused]] auto leave = confirmLeaveShow();
            }
            break;
        default:
            return false;
    }
    showControls();
    return true;
}

void SlideshowController::noteSlideBuild(const SlideshowBuild& build) {
    const QPointer<SlideshowController> self(this);
    if (lastPlaying_ != build.playing) {
        lastPlaying_ = build.playing;
        parts_.afterFrame([self] {
            if (self && self->open_) {
                self->scheduleControlsAutoHide();
            }
        });
    }
    if (parts_.incoming && build.navigationCount != lastNavigationCount_) {
        lastNavigationCount_ = build.navigationCount;
        parts_.afterFrame([self] {
            if (!self || !self->open_) {
                return;
            }
            const std::optional<GalleryDisplayState> state = self->parts_.displayState();
            if ((!state || !state->playing) && !self->remoteNavigatedWhilePaused_) {
                self->remoteNavigatedWhilePaused_ = true;
                self->scheduleControlsAutoHide();
            }
        });
    }
    if (parts_.incoming && build.toggleCount != lastToggleCount_) {
        lastToggleCount_ = build.toggleCount;
        parts_.afterFrame([self] {
            if (self && self->open_) {
                self->toggleControlsVisibility();
            }
        });
    }
    if (windowFullscreen_ != build.fullscreen) {
        const bool fullscreen = build.fullscreen;
        parts_.afterFrame([self, fullscreen] {
            if (self) {
                [[maybe_unused]] auto set = self->setWindowFullscreen(fullscreen);
            }
        });
    }
}

QCoro::Task<> SlideshowController::setWindowFullscreen(bool value) {
    if (windowFullscreen_ == value) {
        co_return;
    }
    windowFullscreen_ = value;
    if (parts_.desktop && parts_.setWindowFullscreen) {
        co_await parts_.setWindowFullscreen(value);
    }
}

void SlideshowController::onWindowFullscreenChanged(bool fullscreen) {
    if (!open_) {
        return;
    }
    windowFullscreen_ = fullscreen;
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    if (state && state->fullscreen != fullscreen) {
        send(galleryAction::fullscreen, fullscreen);
    }
}

template <class T>
QCoro::Task<T> SlideshowController::runWithControlsPinned(
    const std::function<QCoro::Task<T>()>& dialog) {
    const QPointer<SlideshowController> self(this);
    ++openDialogCount_;
    cancelControlsTimers();
    emit changed();
    auto restore = [self] {
        if (self) {
            --self->openDialogCount_;
            emit self->changed();
            self->scheduleControlsAutoHide();
        }
    };
    try {
        T result = co_await dialog();
        restore();
        co_return result;
    } catch (...) {
        restore();
        throw;
    }
}

QCoro::Task<bool> SlideshowController::confirmLeaveShow() {
    if (!mayAct() || openDialogCount_ != 0) {
        co_return false;
    }
    const QPointer<SlideshowController> self(this);
    const std::function<QCoro::Task<std::optional<bool>>()> dialog = [this] {
        return parts_.confirmLeave();
    };
    const std::optional<bool> answer = co_await runWithControlsPinned(dialog);
    if (!self || !mayAct()) {
        co_return false;
    }
    if (answer.value_or(false)) {
        closing_ = true;
        cancelControlsTimers();
        emit changed();
        co_await parts_.endShow();
        co_return true;
    }
    showControls();
    co_return false;
}

QCoro::Task<> SlideshowController::pickIntervalAndSend() {
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    if (!mayAct() || openDialogCount_ != 0 || !state) {
        co_return;
    }
    const QPointer<SlideshowController> self(this);
    const int initial = state->intervalSeconds;
    const std::function<QCoro::Task<std::optional<int>>()> dialog = [this, initial] {
        return parts_.pickInterval(initial);
    };
    const std::optional<int> seconds = co_await runWithControlsPinned(dialog);
    if (!self || !mayAct()) {
        co_return;
    }
    if (seconds) {
        send(galleryAction::interval, *seconds);
    }
    showControls();
}

QCoro::Task<> SlideshowController::pickTransitionAndSend() {
    const std::optional<GalleryDisplayState> state = parts_.displayState();
    if (!mayAct() || openDialogCount_ != 0 || !state) {
        co_return;
    }
    const QPointer<SlideshowController> self(this);
    const QString current = slideshowTransitionTypeName(state->transitionType);
    const std::function<QCoro::Task<std::optional<QString>>()> dialog = [this, current] {
        return parts_.pickTransition(current);
    };
    const std::optional<QString> type = co_await runWithControlsPinned(dialog);
    if (!self || !mayAct()) {
        co_return;
    }
    if (type) {
        send(galleryAction::transition, type->toStdString());
    }
    showControls();
}

void SlideshowController::screenClosed() {
    if (!open_) {
        return;
    }
    cancelControlsTimers();
    singleTapTimer_.reset();
    [[maybe_unused]] auto leave = setWindowFullscreen(false);
    open_ = false;
}

void SlideshowController::send(const QString& action, Json value) {
    parts_.dispatch(action, std::move(value));
}

}  // namespace vf
