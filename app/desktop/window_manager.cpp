#include "app/desktop/window_manager.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include "app/desktop/x11_theme_variant.h"

namespace vf {

namespace {

DisplayInfo displayOf(const QScreen& screen) {
    const QRect visible = screen.availableGeometry();
    return DisplayInfo{screen.geometry().size(), visible.topLeft(), visible.size()};
}

}  // namespace

QtWindowManager::QtWindowManager(QQuickWindow* window) : window_(window) {}

QQuickWindow& QtWindowManager::checked() const {
    if (!window_) {
        throw WindowUnavailable();
    }
    return *window_;
}

bool QtWindowManager::isVisible() const {
    return window_ && window_->isVisible();
}

bool QtWindowManager::isMinimized() const {
    return window_ && (window_->windowStates() & Qt::WindowMinimized);
}

bool QtWindowManager::isActive() const {
    return window_ && window_->isActive();
}

bool QtWindowManager::isFullScreen() const {
    return window_ && window_->windowStates().testFlag(Qt::WindowFullScreen);
}

void QtWindowManager::show() {
    QQuickWindow& w = checked();
    if (w.windowStates() & Qt::WindowMinimized) {
        restore();
    }
    // QWindow::show() would turn a full-screen or maximised window into a
    // normal one; making it visible keeps the state it has.
    if (!w.isVisible()) {
        w.setVisible(true);
    }
    w.raise();
    w.requestActivate();
}

void QtWindowManager::restore() {
    QQuickWindow& w = checked();
    w.setWindowStates(w.windowStates() & ~Qt::WindowMinimized);
}

void QtWindowManager::focus() {
    checked().requestActivate();
}

void QtWindowManager::hide() {
    checked().hide();
}

void QtWindowManager::minimize() {
    QQuickWindow& w = checked();
    if (!w.isVisible()) {
        w.showMinimized();
    } else {
        w.setWindowStates(w.windowStates() | Qt::WindowMinimized);
    }
}

void QtWindowManager::setMinimumSize(QSize size) {
    checked().setMinimumSize(size);
}

void QtWindowManager::setSize(QSize size) {
    checked().resize(size);
}

QSize QtWindowManager::size() const {
    return checked().size();
}

bool QtWindowManager::positionsSupported() const {
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void QtWindowManager::setPosition(QPoint position) {
    checked().setPosition(position);
}

QPoint QtWindowManager::position() const {
    return checked().position();
}

void QtWindowManager::destroy() {
    checked().deleteLater();
    window_.clear();
}

void QtWindowManager::setDarkFrame(bool dark) {
    setX11ThemeVariant(checked(), dark);
}

DisplayInfo ScreenDisplayQuery::primary() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        throw std::runtime_error("No display");
    }
    return displayOf(*screen);
}

QList<DisplayInfo> ScreenDisplayQuery::all() const {
    QList<DisplayInfo> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        displays << displayOf(*screen);
    }
    return displays;
}

}  // namespace vf
