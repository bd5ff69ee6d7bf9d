#include "app/ui/components/focus_in_view.h"

#include <QQuickWindow>
#include <algorithm>

namespace vf {

namespace {

constexpr qreal kMargin = 8;

bool keyboardFocus(const QQuickItem* item) {
    const QVariant reason = item->property("focusReason");
    if (!reason.isValid()) {
        return true;
    }
    const int why = reason.toInt();
    return why == Qt::TabFocusReason || why == Qt::BacktabFocusReason ||
           why == Qt::ShortcutFocusReason || why == Qt::OtherFocusReason;
}

}  // namespace

FocusInView::FocusInView(QQuickItem* parent) : QQuickItem(parent) {}

void FocusInView::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange && value.window != window_) {
        disconnect(connection_);
        window_ = value.window;
        if (window_) {
            connection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this,
                                  &FocusInView::focusChanged);
        }
    }
    QQuickItem::itemChange(change, value);
}

qreal FocusInView::shownPosition(qreal position, qreal boxStart, qreal boxEnd, qreal side,
                                 qreal minimum, qreal maximum, qreal margin) {
    qreal wanted = position;
    // Higher than the view, or its start above it: its start.
    if (boxEnd - boxStart + 2 * margin > side || boxStart < margin) {
        wanted = position + boxStart - margin;
    } else if (boxEnd > side - margin) {
        wanted = position + boxEnd - side + margin;
    }
    return std::clamp(wanted, minimum, std::max(minimum, maximum));
}

void FocusInView::focusChanged() {
    QQuickItem* item = window_ ? window_->activeFocusItem() : nullptr;
    if (!item || item == window_->contentItem() || !keyboardFocus(item)) {
        return;
    }
    for (QQuickItem* it = item->parentItem(); it; it = it->parentItem()) {
        if (it->inherits("QQuickFlickable") && it->property("interactive").toBool()) {
            showIn(it, item);
        }
    }
}

void FocusInView::showIn(QQuickItem* flickable, const QQuickItem* item) {
    const QRectF box = item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
    const auto number = [flickable](const char* name) {
        return flickable->property(name).toReal();
    };
    if (number("contentHeight") > flickable->height()) {
        const qreal top = number("originY") - number("topMargin");
        const qreal bottom = number("originY") + number("contentHeight") + number("bottomMargin") -
                             flickable->height();
        flickable->setProperty("contentY",
                               shownPosition(number("contentY"), box.top(), box.bottom(),
                                             flickable->height(), top, bottom, kMargin));
    }
    if (number("contentWidth") > flickable->width()) {
        const qreal left = number("originX") - number("leftMargin");
        const qreal right =
            number("originX") + number("contentWidth") + number("rightMargin") - flickable->width();
        flickable->setProperty("contentX",
                               shownPosition(number("contentX"), box.left(), box.right(),
                                             flickable->width(), left, right, kMargin));
    }
}

}  // namespace vf
