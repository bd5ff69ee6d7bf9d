#pragma once

#include <QPointer>
#include <QQuickPaintedItem>

#include "app/ui/theme/theme.h"

namespace vf {

// Paints the page backdrop of a theme over the item (`BackdropPainter` in
// QML) into a picture of the item's size: for the rounded corners a shape
// of the backdrop (BackdropGradient.qml) cannot cut out. The gradient spans
// the page: the item sits at (dx, dy) inside a page of pageWidth ×
// pageHeight (the item's own size when 0). With fillSurface the backdrop
// lies over the surface colour. With a cornerRadius only the corners
// outside a rectangle rounded by it are painted (anti-aliased), so a picture
// below shows through with rounded corners.
class BackdropPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vf::Theme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool fillSurface MEMBER fillSurface_ NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal pageWidth MEMBER pageWidth_ NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal pageHeight MEMBER pageHeight_ NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal dx MEMBER dx_ NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal dy MEMBER dy_ NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal cornerRadius MEMBER cornerRadius_ NOTIFY geometryInputsChanged)
  public:
    explicit BackdropPainter(QQuickItem* parent = nullptr);

    Theme* theme() const { return theme_; }
    void setTheme(Theme* theme);

    // The page rectangle in the item's coordinates.
    QRectF pageRect() const;

    void paint(QPainter* painter) override;

  signals:
    void themeChanged();
    void geometryInputsChanged();

  private:
    QPointer<Theme> theme_;
    bool fillSurface_ = false;
    qreal pageWidth_ = 0;
    qreal pageHeight_ = 0;
    qreal dx_ = 0;
    qreal dy_ = 0;
    qreal cornerRadius_ = 0;
};

}  // namespace vf
