#include "app/ui/theme/backdrop_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vf {

BackdropPainter::BackdropPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &BackdropPainter::geometryInputsChanged, this, [this] { update(); });
}

void BackdropPainter::setTheme(Theme* theme) {
    if (theme == theme_) {
        return;
    }
    if (theme_) {
        disconnect(theme_, nullptr, this, nullptr);
    }
    theme_ = theme;
    if (theme_) {
        connect(theme_, &Theme::colorsChanged, this, [this] { update(); });
        connect(theme_, &Theme::directionChanged, this, [this] { update(); });
    }
    emit themeChanged();
    update();
}

QRectF BackdropPainter::pageRect() const {
    return QRectF(-dx_, -dy_, pageWidth_ > 0 ? pageWidth_ : width(),
                  pageHeight_ > 0 ? pageHeight_ : height());
}

void BackdropPainter::paint(QPainter* painter) {
    if (!theme_) {
        return;
    }
    const QRectF own(0, 0, width(), height());
    const BackdropGradient backdrop = theme_->backdropGradient();
    const QLineF line = backdropGradientLine(pageRect(), backdrop.angle);
    QLinearGradient gradient(line.p1(), line.p2());
    gradient.setSpread(QGradient::PadSpread);
    for (size_t i = 0; i < backdrop.colors.size(); ++i) {
        gradient.setColorAt(backdrop.stops[i], backdrop.colors[i]);
    }
    if (cornerRadius_ > 0) {
        QPainterPath inside;
        inside.addRoundedRect(own, cornerRadius_, cornerRadius_);
        QPainterPath corners;
        corners.addRect(own);
        corners = corners.subtracted(inside);
        painter->setRenderHint(QPainter::Antialiasing);
        if (fillSurface_) {
            painter->fillPath(corners, theme_->surface());
        }
        painter->fillPath(corners, gradient);
        return;
    }
    if (fillSurface_) {
        painter->fillRect(own, theme_->surface());
    }
    painter->fillRect(own, gradient);
}

}  // namespace vf
