#include "app/ui/settings/color_wheel.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vf {

QRectF WheelGeometry::square() const {
    const double inner = diameter / 2 - ringWidth - 6;
    const double side = inner * std::numbers::sqrt2;
    return QRectF(diameter / 2 - side / 2, diameter / 2 - side / 2, side, side);
}

WheelPart WheelGeometry::partAt(QPointF p) const {
    const double dx = p.x() - diameter / 2;
    const double dy = p.y() - diameter / 2;
    const double r = std::hypot(dx, dy);
    if (r <= diameter / 2 && r >= diameter / 2 - ringWidth) {
        return WheelPart::ring;
    }
    return square().contains(p) ? WheelPart::square : WheelPart::none;
}

double WheelGeometry::hueAt(QPointF p) const {
    // Counter-clockwise from the right, as the conical gradient paints it.
    const double angle = std::atan2(diameter / 2 - p.y(), p.x() - diameter / 2);
    double hue = angle / (2 * std::numbers::pi);
    return hue < 0 ? hue + 1 : hue;
}

QPointF WheelGeometry::shadeAt(QPointF p) const {
    const QRectF s = square();
    const double saturation = std::clamp((p.x() - s.left()) / s.width(), 0.0, 1.0);
    const double value = std::clamp(1 - (p.y() - s.top()) / s.height(), 0.0, 1.0);
    return QPointF(saturation, value);
}

ColorWheel::ColorWheel(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

WheelGeometry ColorWheel::wheel() const {
    return WheelGeometry{std::min(width(), height()), ringWidth_};
}

void ColorWheel::setColor(const QColor& color) {
    if (!color.isValid() || color.rgb() == color_.rgb()) {
        return;
    }
    color_ = color;
    if (color_.hsvHueF() >= 0) {
        hue_ = color_.hsvHueF();
    }
    emit colorChanged();
    update();
}

void ColorWheel::setRingWidth(qreal width) {
    if (ringWidth_ != width) {
        ringWidth_ = width;
        emit geometryChanged();
        update();
    }
}

// QColor takes its components as float; they lie in 0..1, where a double
// narrowed to float loses nothing a colour shows.
// NOLINTBEGIN(bugprone-narrowing-conversions)
void ColorWheel::paint(QPainter* painter) {
    const WheelGeometry g = wheel();
    const QPointF centre(g.diameter / 2, g.diameter / 2);
    painter->setRenderHint(QPainter::Antialiasing);

    QConicalGradient hues(centre, 0);
    for (int i = 0; i <= 6; ++i) {
        hues.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 1, 1));
    }
    QPainterPath ring;
    ring.addEllipse(centre, g.diameter / 2, g.diameter / 2);
    ring.addEllipse(centre, g.diameter / 2 - g.ringWidth, g.diameter / 2 - g.ringWidth);
    painter->fillPath(ring, hues);

    const QRectF square = g.square();
    QLinearGradient saturation(square.topLeft(), square.topRight());
    saturation.setColorAt(0, Qt::white);
    saturation.setColorAt(1, QColor::fromHsvF(hue_, 1, 1));
    painter->fillRect(square, saturation);
    QLinearGradient value(square.topLeft(), square.bottomLeft());
    value.setColorAt(0, Qt::transparent);
    value.setColorAt(1, Qt::black);
    painter->fillRect(square, value);

    // The markers: the hue on the ring, the shade in the square.
    const double angle = hue_ * 2 * std::numbers::pi;
    const double mid = g.diameter / 2 - g.ringWidth / 2;
    const QPointF hueAt(centre.x() + mid * std::cos(angle), centre.y() - mid * std::sin(angle));
    const QPointF shadeAt(square.left() + std::max(0.0f, color_.hsvSaturationF()) * square.width(),
                          square.top() + (1 - color_.valueF()) * square.height());
    painter->setBrush(Qt::NoBrush);
    for (const QPointF& p : {hueAt, shadeAt}) {
        painter->setPen(QPen(Qt::black, 3));
        painter->drawEllipse(p, 7, 7);
        painter->setPen(QPen(Qt::white, 2));
        painter->drawEllipse(p, 7, 7);
    }
}

void ColorWheel::pickAt(QPointF p) {
    const WheelGeometry g = wheel();
    QColor next;
    if (dragging_ == WheelPart::ring) {
        hue_ = g.hueAt(p);
        next = QColor::fromHsvF(hue_, std::max(0.0f, color_.hsvSaturationF()), color_.valueF());
    } else if (dragging_ == WheelPart::square) {
        const QPointF shade = g.shadeAt(p);
        next = QColor::fromHsvF(hue_, shade.x(), shade.y());
    } else {
        return;
    }
    if (next.rgb() != color_.rgb()) {
        color_ = next;
        emit colorChanged();
        emit picked(color_);
    }
    update();
}
// NOLINTEND(bugprone-narrowing-conversions)

void ColorWheel::mousePressEvent(QMouseEvent* event) {
    dragging_ = wheel().partAt(event->position());
    if (dragging_ == WheelPart::none) {
        event->ignore();
        return;
    }
    pickAt(event->position());
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event) {
    pickAt(event->position());
}

void ColorWheel::mouseReleaseEvent(QMouseEvent* event) {
    pickAt(event->position());
    dragging_ = WheelPart::none;
}

}  // namespace vf
