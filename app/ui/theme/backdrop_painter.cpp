/*
 * Paints the backdrop with QPainter, using the same geometry and colour functions as the
 * shape-based fill so that both line up on a page. Property and theme changes merely request a
 * repaint; the gradient is worked out afresh in paint().
 */
#include "app/ui/theme/backdrop_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/theme/backdrop_fill.h"

namespace vf {

BackdropPainter::BackdropPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // The MEMBER properties have no setters, so their shared notify signal is what requests the
    // repaint.
    connect(this, &BackdropPainter::geometryInputsChanged, this, [this] { update(); });
}

void BackdropPainter::setTheme(Theme* theme) {
    if (followBackdropTheme(this, theme_, theme, [this] { update(); })) {
        emit themeChanged();
    }
}

QRectF BackdropPainter::pageRect() const {
    return backdropPageRect(size(), QSizeF(pageWidth_, pageHeight_), QPointF(dx_, dy_));
}

void BackdropPainter::paint(QPainter* painter) {
    if (!theme_) {
        return;
    }
    const QRectF own(0, 0, width(), height());
    const QColor surface = theme_->surface();
    const BackdropFillValues fill =
        backdropFillOf(theme_->backdropGradient(), pageRect(), fillSurface_ ? &surface : nullptr);
    QLinearGradient gradient(fill.line.p1(), fill.line.p2());
    // The leaning line does not span the whole page; padding continues the end colours beyond it.
    gradient.setSpread(QGradient::PadSpread);
    for (size_t i = 0; i < fill.colors.size(); ++i) {
        gradient.setColorAt(fill.stops[i], fill.colors[i]);
    }
    if (cornerRadius_ > 0) {
        QPainterPath inside;
        inside.addRoundedRect(own, cornerRadius_, cornerRadius_);
        QPainterPath corners;
        corners.addRect(own);
        // Subtracting the rounded rectangle leaves just the four corner pieces, and the middle
        // stays unpainted.
        corners = corners.subtracted(inside);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(corners, gradient);
        return;
    }
    painter->fillRect(own, gradient);
}

}  // namespace vf
