#include "app/ui/slideshow/show_window.h"

#include <QQuickWindow>
#include <QScreen>
#include <utility>

#include "app/base/show_steps.h"
#include "app/desktop/x11_window_background.h"

namespace vf {

ShowWindow::ShowWindow(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

ShowWindow::~ShowWindow() {
    detach();
    if (returning_) {
        giveBackNow();  // on its way back: it still gets there
    }
}

void ShowWindow::attach(QWindow* window) {
    if (!window || window_ || givenBack_) {
        return;
    }
    window_ = window;
    // A minimised window was brought forward before its show opened.
    before_ = window->windowStates() & ~Qt::WindowMinimized;
    sizeBefore_ = window->size();
    reported_ = before_.testFlag(Qt::WindowFullScreen);
    connections_ << connect(window, &QWindow::windowStateChanged, this, &ShowWindow::windowChanged);
    connections_ << connect(window, &QWindow::widthChanged, this, &ShowWindow::windowChanged);
    connections_ << connect(window, &QWindow::heightChanged, this, &ShowWindow::windowChanged);
    connections_ << connect(window, &QWindow::screenChanged, this, &ShowWindow::windowChanged);
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        awaitingFirstFrame_ = true;
        firstFrame_ =
            connect(quick, &QQuickWindow::frameSwapped, this, &ShowWindow::firstFrameDrawn);
    }
}

void ShowWindow::firstFrameDrawn() {
    disconnect(firstFrame_);
    firstFrame_ = {};
    firstFrameTimer_.reset();
    awaitingFirstFrame_ = false;
    if (std::exchange(fullscreenAfterFirstFrame_, false) && window_) {
        applyFullscreen(true);
    }
}

bool ShowWindow::fullScreenAtScreenSize() const {
    if (!window_ || !window_->windowStates().testFlag(Qt::WindowFullScreen)) {
        return false;
    }
    const QScreen* screen = window_->screen();
    return screen && window_->size() == screen->geometry().size();
}

bool ShowWindow::fullScreenSettled() const {
    return (fullScreenAtScreenSize() && !settleTimer_) || gaveUpWaiting_;
}

void ShowWindow::setFullscreen(bool on) {
    if (!window_) {
        return;
    }
    fullscreenAfterFirstFrame_ = false;
    if (on && awaitingFirstFrame_ && !window_->windowStates().testFlag(Qt::WindowFullScreen)) {
        fullscreenAfterFirstFrame_ = true;
        if (!firstFrameTimer_) {
            // A window that draws nothing (hidden meanwhile) still follows.
            firstFrameTimer_ = clock_->callAfter(kFirstFrameMs, [this] {
                auto done = std::move(firstFrameTimer_);
                firstFrameDrawn();
            });
        }
        if (auto* quick = qobject_cast<QQuickWindow*>(window_.data())) {
            quick->update();
        }
        return;
    }
    applyFullscreen(on);
}

void ShowWindow::applyFullscreen(bool on) {
    if (on) {
        logShowStep(QStringLiteral("show window full screen asked"));
        // Where the window grows it is black, like the show, until the
        // show draws there.
        setX11BlackBackground(*window_, true);
    }
    const Qt::WindowStates now = window_->windowStates();
    const Qt::WindowStates wanted = on ? (now & Qt::WindowMaximized) | Qt::WindowFullScreen
                                       : before_ & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
    const bool wasSettled = fullScreenSettled();
    gaveUpWaiting_ = false;
    settleTimer_.reset();
    if (wanted != now) {
        requesting_ = true;
        window_->setWindowStates(wanted);
        requesting_ = false;
    }
    reported_ = on;
    if (on && (!fullScreenAtScreenSize() || qobject_cast<QQuickWindow*>(window_.data()))) {
        settleTimer_ = clock_->callAfter(kSettleMs, [this] {
            auto done = std::move(settleTimer_);
            gaveUpWaiting_ = true;
            endSettling();
        });
    }
    if (settleTimer_ && fullScreenAtScreenSize()) {
        windowChanged();  // already there: only its next frame is awaited
    }
    if (wasSettled != fullScreenSettled()) {
        emit settledChanged();
    }
}

void ShowWindow::windowChanged() {
    if (!window_ || requesting_) {
        return;
    }
    if (settleTimer_) {
        if (!fullScreenAtScreenSize()) {
            return;  // on the way
        }
        auto* quick = qobject_cast<QQuickWindow*>(window_.data());
        if (!quick) {
            settleTimer_.reset();
            endSettling();
            return;
        }
        // The window has its new size; its content follows with the next
        // frame it draws. Settled once that frame is out.
        if (!frameWait_) {
            frameWait_ = connect(quick, &QQuickWindow::frameSwapped, this, [this] {
                disconnect(frameWait_);
                frameWait_ = {};
                if (settleTimer_ && fullScreenAtScreenSize()) {
                    settleTimer_.reset();
                    logShowStep(QStringLiteral("show window full screen drawn"));
                    endSettling();
                }
            });
            quick->update();
        }
        return;
    }
    report();
}

void ShowWindow::endSettling() {
    emit settledChanged();
    report();
}

void ShowWindow::report() {
    if (!window_) {
        return;
    }
    const bool fullscreen = window_->windowStates().testFlag(Qt::WindowFullScreen);
    if (fullscreen != reported_) {
        reported_ = fullscreen;
        emit fullscreenReported(fullscreen);
    }
}

void ShowWindow::giveBack() {
    if (givenBack_) {
        return;
    }
    givenBack_ = true;
    if (!window_) {
        // Nothing to wait for; still after the caller's turn, as always.
        QMetaObject::invokeMethod(this, &ShowWindow::givenBack, Qt::QueuedConnection);
        return;
    }
    returning_ = window_;
    detach();
    auto* quick = qobject_cast<QQuickWindow*>(returning_.data());
    if (!quick || !quick->isVisible()) {
        askBack();
        return;
    }
    // What the window shows now (the show's black) is drawn first, at the
    // geometry it has: asked at once, the window manager may move the
    // window before that frame, and the show's last frame would show there.
    returnConnections_ << connect(quick, &QQuickWindow::frameSwapped, this, &ShowWindow::askBack);
    returnTimer_ = clock_->callAfter(kFirstFrameMs, [this] {
        auto done = std::move(returnTimer_);
        askBack();
    });
    quick->update();
}

void ShowWindow::askBack() {
    stopGivingBack();
    if (!returning_) {
        finishGivingBack();
        return;
    }
    QWindow& window = *returning_;
    if (backAtItsGeometry()) {
        finishGivingBack();  // nothing moves
        return;
    }
    logShowStep(QStringLiteral("show window given back asked"));
    window.setWindowStates(before_);
    returnTimer_ = clock_->callAfter(kSettleMs, [this] {
        auto done = std::move(returnTimer_);
        finishGivingBack();
    });
    if (backAtItsGeometry()) {
        awaitFrameThere();
        return;
    }
    returnConnections_ << connect(&window, &QWindow::windowStateChanged, this,
                                  &ShowWindow::returnMoved);
    returnConnections_ << connect(&window, &QWindow::widthChanged, this, &ShowWindow::returnMoved);
    returnConnections_ << connect(&window, &QWindow::heightChanged, this, &ShowWindow::returnMoved);
}

bool ShowWindow::backAtItsGeometry() const {
    const QWindow& window = *returning_;
    if ((window.windowStates() & ~Qt::WindowMinimized) != before_) {
        return false;
    }
    const QScreen* screen = window.screen();
    if (!screen) {
        return true;
    }
    const QSize screenSize = screen->geometry().size();
    if (before_.testFlag(Qt::WindowFullScreen)) {
        return window.size() == screenSize;
    }
    // Where the window manager puts it back may differ from where it was.
    return window.size() == sizeBefore_ || window.size() != screenSize;
}

void ShowWindow::returnMoved() {
    if (returning_ && backAtItsGeometry()) {
        awaitFrameThere();
    }
}

void ShowWindow::awaitFrameThere() {
    for (const QMetaObject::Connection& c : std::as_const(returnConnections_)) {
        disconnect(c);
    }
    returnConnections_.clear();
    auto* quick = qobject_cast<QQuickWindow*>(returning_.data());
    if (!quick || !quick->isVisible()) {
        finishGivingBack();
        return;
    }
    returnConnections_ << connect(quick, &QQuickWindow::frameSwapped, this,
                                  &ShowWindow::finishGivingBack);
    quick->update();
}

void ShowWindow::finishGivingBack() {
    stopGivingBack();
    const QPointer<QWindow> window = std::exchange(returning_, nullptr);
    if (window) {
        setX11BlackBackground(*window, false);
    }
    logShowStep(QStringLiteral("show window given back"));
    emit givenBack();
}

void ShowWindow::giveBackNow() {
    givenBack_ = true;
    if (window_) {
        returning_ = window_;
        detach();
    }
    stopGivingBack();
    const QPointer<QWindow> window = std::exchange(returning_, nullptr);
    if (!window) {
        return;
    }
    if ((window->windowStates() & ~Qt::WindowMinimized) != before_) {
        window->setWindowStates(before_);
    }
    setX11BlackBackground(*window, false);
}

void ShowWindow::stopGivingBack() {
    returnTimer_.reset();
    for (const QMetaObject::Connection& c : std::as_const(returnConnections_)) {
        disconnect(c);
    }
    returnConnections_.clear();
}

void ShowWindow::detach() {
    settleTimer_.reset();
    firstFrameTimer_.reset();
    disconnect(firstFrame_);
    firstFrame_ = {};
    awaitingFirstFrame_ = false;
    fullscreenAfterFirstFrame_ = false;
    disconnect(frameWait_);
    frameWait_ = {};
    for (const QMetaObject::Connection& c : std::as_const(connections_)) {
        disconnect(c);
    }
    connections_.clear();
    window_.clear();
}

}  // namespace vf
