#pragma once

#include <QColor>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QRectF>

namespace vf {

// Where a point of the wheel lies: on the hue ring, in the shade square, or
// neither.
enum class WheelPart { none, ring, square };

// The geometry of a colour wheel of `diameter` with a hue ring `ringWidth`
// wide around a square of saturation (left to right) and value (top to
// bottom).
struct WheelGeometry {
    double diameter = 216;
    double ringWidth = 16;

    QRectF square() const;
    WheelPart partAt(QPointF p) const;
    // The hue (0..1) of a point's angle around the centre, 0 at the right.
    double hueAt(QPointF p) const;
    // The saturation and value of a point, each clamped to the square.
    QPointF shadeAt(QPointF p) const;
};

// The custom page's colour wheel: a hue ring and a shade square. A press or
// drag reports each colour it passes through (`picked`); `color` shows the
// current one.
class ColorWheel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal ringWidth READ ringWidth WRITE setRingWidth NOTIFY geometryChanged)
  public:
    explicit ColorWheel(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal ringWidth() const { return ringWidth_; }
    void setRingWidth(qreal width);

    void paint(QPainter* painter) override;

  signals:
    void colorChanged();
    void geometryChanged();
    void picked(const QColor& color);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    WheelGeometry wheel() const;
    void pickAt(QPointF p);

    QColor color_ = QColor(0xB6, 0x3C, 0xCB);
    qreal ringWidth_ = 16;
    double hue_ = 0;  // kept while the colour is grey
    WheelPart dragging_ = WheelPart::none;
};

}  // namespace vf
