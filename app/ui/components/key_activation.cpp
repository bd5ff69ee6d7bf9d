#include "app/ui/components/key_activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace vf {

namespace {

bool isButton(const QQuickItem* item) {
    return item && item->inherits("QQuickAbstractButton") && item->isEnabled() && item->isVisible();
}

// The same press or release as Space, which the buttons take.
void sendAsSpace(QQuickItem* item, const QKeyEvent& event) {
    QKeyEvent space(event.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                    event.isAutoRepeat());
    QCoreApplication::sendEvent(item, &space);
}

}  // namespace

KeyActivation::KeyActivation(QQuickItem* parent) : QQuickItem(parent) {}

KeyActivation::~KeyActivation() {
    if (window_) {
        window_->removeEventFilter(this);
    }
}

bool KeyActivation::isActivationKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

void KeyActivation::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        watch(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void KeyActivation::watch(QQuickWindow* window) {
    if (window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    pressed_.clear();
    if (window_) {
        window_->installEventFilter(this);
    }
}

bool KeyActivation::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!isActivationKey(key)) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        QQuickItem* focus = window_->activeFocusItem();
        if (!isButton(focus)) {
            return false;
        }
        if (!key.isAutoRepeat()) {
            pressed_ = focus;
        }
        if (focus == pressed_) {
            sendAsSpace(focus, key);
        }
        return true;
    }
    if (key.isAutoRepeat() || !pressed_) {
        return pressed_ != nullptr;
    }
    QQuickItem* button = pressed_;
    pressed_.clear();
    sendAsSpace(button, key);
    return true;
}

}  // namespace vf
