#include "app/ui/components/tool_tip_guard.h"

namespace vf {

ToolTipGuard::ToolTipGuard(QObject* parent) : QObject(parent) {}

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
}

void ToolTipGuard::unwatchOwner() {
    for (const QMetaObject::Connection& c : std::as_const(ownerConnections_)) {
        disconnect(c);
    }
    ownerConnections_.clear();
    owner_.clear();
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
