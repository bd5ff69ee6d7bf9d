/*
 * Computes where the page's backdrop gradient runs and which colours it has, as seen from one item
 * of that page. The free functions do the geometry, the colour mixing and the theme subscription,
 * and keep no state of their own. BackdropFill stores the inputs set on it, recomputes after a
 * change of theme or input, and signals line and colours separately so that bindings run only for
 * what differs.
 */
#include "app/ui/theme/backdrop_fill.h"

namespace vf {

bool followBackdropTheme(QObject* owner, QPointer<Theme>& held, Theme* theme,
                         const std::function<void()>& redraw) {
    if (theme == held) {
        return false;
    }
    if (held) {
        // Drops every connection from the old theme to the owner, including those made outside
        // this function.
        QObject::disconnect(held, nullptr, owner, nullptr);
    }
    held = theme;
    if (held) {
        // The owner is the context object, so the connection ends with it and redraw cannot run on
        // a destroyed owner.
        QObject::connect(held, &Theme::colorsChanged, owner, redraw);
        QObject::connect(held, &Theme::directionChanged, owner, redraw);
    }
    redraw();
    return true;
}

QRectF backdropPageRect(const QSizeF& own, const QSizeF& page, const QPointF& offset) {
    // Seen from an item at (10, 20), the page begins at (-10, -20). Width and height fall back
    // separately.
    return QRectF(-offset.x(), -offset.y(), page.width() > 0 ? page.width() : own.width(),
                  page.height() > 0 ? page.height() : own.height());
}

QColor colorOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    // The bottom counts only where the top lets it through: two colours of alpha 0.5 give 0.5 +
    // 0.25 = 0.75, with the top weighing two thirds.
    const double b = bottom.alphaF() * (1.0 - a);
    const double alpha = a + b;
    // Two fully transparent colours would otherwise divide by zero below.
    if (alpha <= 0) {
        return QColor(0, 0, 0, 0);
    }
    const auto channel = [&](double t, double u) { return (t * a + u * b) / alpha; };
    return QColor::fromRgbF(static_cast<float>(channel(top.redF(), bottom.redF())),
                            static_cast<float>(channel(top.greenF(), bottom.greenF())),
                            static_cast<float>(channel(top.blueF(), bottom.blueF())),
                            static_cast<float>(alpha));
}

BackdropFillValues backdropFillOf(const BackdropGradient& gradient, const QRectF& page,
                                  const QColor* surface) {
    BackdropFillValues values;
    values.line = backdropGradientLine(page, gradient.angle);
    values.stops = gradient.stops;
    for (size_t i = 0; i < gradient.colors.size(); ++i) {
        values.colors[i] = surface ? colorOver(gradient.colors[i], *surface) : gradient.colors[i];
    }
    return values;
}

BackdropFill::BackdropFill(QObject* parent) : QObject(parent) {}

void BackdropFill::setTheme(Theme* theme) {
    if (followBackdropTheme(this, theme_, theme, [this] { update(); })) {
        emit themeChanged();
    }
}

// Sets a property and redraws when its value changed.
template <typename T, typename Signal>
static bool changeTo(T& field, const T& value, BackdropFill* fill, Signal changed) {
    // Qt compares QSizeF and QPointF approximately, so a minute difference counts as no change.
    if (field == value) {
        return false;
    }
    field = value;
    emit(fill->*changed)();
    return true;
}

void BackdropFill::setSize(const QSizeF& size) {
    if (changeTo(size_, size, this, &BackdropFill::sizeChanged)) {
        update();
    }
}

void BackdropFill::setPageSize(const QSizeF& size) {
    if (changeTo(pageSize_, size, this, &BackdropFill::pageSizeChanged)) {
        update();
    }
}

void BackdropFill::setOffset(const QPointF& offset) {
    if (changeTo(offset_, offset, this, &BackdropFill::offsetChanged)) {
        update();
    }
}

void BackdropFill::setFillSurface(bool fill) {
    if (changeTo(fillSurface_, fill, this, &BackdropFill::fillSurfaceChanged)) {
        update();
    }
}

void BackdropFill::update() {
    // Inputs set before the theme are just stored; setting the theme then uses them all, so their
    // order does not matter.
    if (!theme_) {
        return;
    }
    const QColor surface = theme_->surface();
    const BackdropFillValues next =
        backdropFillOf(theme_->backdropGradient(), backdropPageRect(size_, pageSize_, offset_),
                       fillSurface_ ? &surface : nullptr);
    // Compared before values_ is replaced and signalled after, so handlers read the new values.
    const bool lineMoved = next.line != values_.line;
    const bool recoloured = next.colors != values_.colors;
    values_ = next;
    if (lineMoved) {
        emit lineChanged();
    }
    if (recoloured) {
        emit colorsChanged();
    }
}

}  // namespace vf
