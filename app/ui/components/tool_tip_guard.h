#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace vf {

// Closes the shared tooltip (the one every control's attached ToolTip
// shows) when its control can no longer be reached, whatever its binding
// says: a control keeps `hovered` while it or a container becomes disabled
// or fades out, and a tooltip shown when the page changes lingers over the
// new page. The tooltip goes when its control or a container hides, turns
// disabled or starts to fade, when its control is pressed (what it said
// may no longer hold: "List view" becomes the grid's button), when another
// popup (a menu, a dialog) opens, and when the navigator's current page
// changes. One guard in the root view serves every tooltip.
class ToolTipGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The shared tooltip: `<any item>.ToolTip.toolTip`.
    Q_PROPERTY(QObject* toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
    // A StackView: a change of its current item closes the tooltip.
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
  public:
    explicit ToolTipGuard(QObject* parent = nullptr);
    ~ToolTipGuard() override;

    QObject* toolTip() const { return tip_; }
    void setToolTip(QObject* tip);
    QObject* navigator() const { return navigator_; }
    void setNavigator(QObject* navigator);

  public slots:
    // Closes the tooltip now, when it shows.
    void closeToolTip();

  signals:
    void toolTipChanged();
    void navigatorChanged();

  private slots:
    void tipChanged();
    void ownerPressedChanged();
    void releaseToolTip();

  private:
    void ownerChanged();
    void overlayChanged();
    void watchOverlayChildren();
    void watchOwner(QQuickItem* owner);
    void unwatchOwner();
    static double effectiveOpacity(const QQuickItem* item);

    QPointer<QObject> tip_;
    QPointer<QObject> navigator_;
    QPointer<QQuickItem> owner_;
    bool ownerWasEnabled_ = true;
    double ownerOpacity_ = 1;
    QList<QMetaObject::Connection> tipConnections_;
    QMetaObject::Connection navigatorConnection_;
    QList<QMetaObject::Connection> ownerConnections_;
    QPointer<QQuickItem> overlay_;
    // The overlay's children shown when the tooltip came, and those whose
    // showing is watched.
    QList<QQuickItem*> overlayItems_;
    QList<QQuickItem*> watchedOverlayItems_;
};

}  // namespace vf
