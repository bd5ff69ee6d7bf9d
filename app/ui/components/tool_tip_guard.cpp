#include "app/ui/components/tool_tip_guard.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QQuickWindow>

namespace vf {

ToolTipGuard::ToolTipGuard(QObject* parent) : QObject(parent) {
    // At quit the window's items go while a tooltip may still show or fade
    // out; its position reads its control, so it lets go of the control
    // before anything is deleted.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &ToolTipGuard::releaseToolTip);
}

ToolTipGuard::~ToolTipGuard() {
    unwatchOwner();
}

void ToolTipGuard::setToolTip(QObject* tip) {
    if (tip == tip_) {
        return;
    }
    for (const QMetaObject::Connection& c : std::as_const(tipConnections_)) {
        disconnect(c);
    }
    tipConnections_.clear();
    unwatchOwner();
    tip_ = tip;
    if (tip) {
        // A Popup's signals, reached by name: the type is Qt's own.
        tipConnections_ << connect(tip, SIGNAL(visibleChanged()), this, SLOT(tipChanged()));
        tipConnections_ << connect(tip, SIGNAL(parentChanged()), this, SLOT(tipChanged()));
    }
    tipChanged();
    emit toolTipChanged();
}

void ToolTipGuard::setNavigator(QObject* navigator) {
    if (navigator == navigator_) {
        return;
    }
    disconnect(navigatorConnection_);
    navigator_ = navigator;
    if (navigator) {
        navigatorConnection_ =
            connect(navigator, SIGNAL(currentItemChanged()), this, SLOT(closeToolTip()));
    }
    emit navigatorChanged();
}

void ToolTipGuard::closeToolTip() {
    if (tip_ && tip_->property("visible").toBool()) {
        QMetaObject::invokeMethod(tip_, "close");
    }
}

void ToolTipGuard::releaseToolTip() {
    unwatchOwner();
    if (tip_) {
        QMetaObject::invokeMethod(tip_, "close");
        tip_->setProperty("parent", QVariant::fromValue(static_cast<QQuickItem*>(nullptr)));
    }
}

void ToolTipGuard::tipChanged() {
    if (!tip_ || !tip_->property("visible").toBool()) {
        unwatchOwner();
        return;
    }
    auto* owner = qobject_cast<QQuickItem*>(tip_->property("parent").value<QObject*>());
    if (owner != owner_) {
        watchOwner(owner);
    }
}

void ToolTipGuard::watchOwner(QQuickItem* owner) {
    unwatchOwner();
    owner_ = owner;
    if (!owner) {
        return;
    }
    // A control shown disabled keeps its tooltip; one that turns disabled
    // while it shows loses it.
    ownerWasEnabled_ = owner->isEnabled();
    ownerOpacity_ = effectiveOpacity(owner);
    for (QQuickItem* item = owner; item; item = item->parentItem()) {
        ownerConnections_ << connect(item, &QQuickItem::visibleChanged, this,
                                     &ToolTipGuard::ownerChanged);
        ownerConnections_ << connect(item, &QQuickItem::enabledChanged, this,
                                     &ToolTipGuard::ownerChanged);
        ownerConnections_ << connect(item, &QQuickItem::opacityChanged, this,
                                     &ToolTipGuard::ownerChanged);
        ownerConnections_ << connect(item, &QQuickItem::parentChanged, this,
                                     &ToolTipGuard::ownerChanged);
    }
    // A button's press (its `pressed` property, by name: the controls are
    // Qt's own types).
    const QMetaObject* meta = owner->metaObject();
    const int pressed = meta->indexOfProperty("pressed");
    if (pressed >= 0 && meta->property(pressed).hasNotifySignal()) {
        ownerConnections_ << connect(
            owner, meta->property(pressed).notifySignal(), this,
            metaObject()->method(metaObject()->indexOfSlot("ownerPressedChanged()")));
    }
    // The popups of the window: the children of its overlay (the tooltip
    // among them), each shown while its popup is open.
    if (QQuickWindow* window = owner->window()) {
        for (QQuickItem* child : window->contentItem()->childItems()) {
            if (!child->inherits("QQuickOverlay")) {
                continue;
            }
            overlay_ = child;
            overlayItems_.clear();
            for (QQuickItem* popup : child->childItems()) {
                if (popup->isVisible()) {
                    overlayItems_ << popup;
                }
            }
            watchOverlayChildren();
            ownerConnections_ << connect(child, &QQuickItem::childrenChanged, this,
                                         &ToolTipGuard::overlayChanged);
        }
    }
}

void ToolTipGuard::ownerPressedChanged() {
    if (owner_ && owner_->property("pressed").toBool()) {
        unwatchOwner();
        closeToolTip();
    }
}

void ToolTipGuard::watchOverlayChildren() {
    for (QQuickItem* popup : overlay_->childItems()) {
        if (!watchedOverlayItems_.contains(popup)) {
            watchedOverlayItems_ << popup;
            ownerConnections_ << connect(popup, &QQuickItem::visibleChanged, this,
                                         &ToolTipGuard::overlayChanged);
        }
    }
}

void ToolTipGuard::overlayChanged() {
    if (!overlay_ || !tip_) {
        return;
    }
    watchOverlayChildren();
    auto* tipContent = qobject_cast<QQuickItem*>(tip_->property("contentItem").value<QObject*>());
    for (QQuickItem* child : overlay_->childItems()) {
        const bool isTip = tipContent && (child == tipContent || child->isAncestorOf(tipContent));
        if (!isTip && child->isVisible() && !overlayItems_.contains(child)) {
            unwatchOwner();
            closeToolTip();
            return;
        }
    }
    overlayItems_.clear();
    for (QQuickItem* child : overlay_->childItems()) {
        if (child->isVisible()) {
            overlayItems_ << child;
        }
    }
}

void ToolTipGuard::unwatchOwner() {
    for (const QMetaObject::Connection& c : std::as_const(ownerConnections_)) {
        disconnect(c);
    }
    ownerConnections_.clear();
    owner_.clear();
    overlay_.clear();
    overlayItems_.clear();
    watchedOverlayItems_.clear();
}

double ToolTipGuard::effectiveOpacity(const QQuickItem* item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) {
        opacity *= item->opacity();
    }
    return opacity;
}

void ToolTipGuard::ownerChanged() {
    QQuickItem* owner = owner_;
    if (!owner) {
        return;
    }
    const bool gone = !owner->isVisible() || (ownerWasEnabled_ && !owner->isEnabled()) ||
                      effectiveOpacity(owner) < ownerOpacity_;
    if (gone) {
        unwatchOwner();
        closeToolTip();
    }
}

}  // namespace vf
