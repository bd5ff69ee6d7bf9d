#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace vf {

// Scrolls the control that the keyboard focused into view: every flickable
// it lies in (a page's scrolling column, a dialog's content) moves just far
// enough to show it whole, with a small margin, so that Tab never lands on
// a control below the fold. A focus the pointer gave needs no scrolling:
// only a control's Tab, Backtab or other keyboard focus, and items without
// a focus reason of their own (a card a keyboard user tabbed to), count.
// One item in the root view serves its window.
class FocusInView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit FocusInView(QQuickItem* parent = nullptr);

    // The content position that shows `box` (in the flickable's own
    // coordinates, of a flickable `side` long at `position`) within
    // [minimum, maximum], `margin` clear of the edges where it fits.
    static qreal shownPosition(qreal position, qreal boxStart, qreal boxEnd, qreal side,
                               qreal minimum, qreal maximum, qreal margin);

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    void focusChanged();
    static void showIn(QQuickItem* flickable, const QQuickItem* item);

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection connection_;
};

}  // namespace vf
