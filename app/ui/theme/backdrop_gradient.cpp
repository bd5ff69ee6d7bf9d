/*
 * Builds the backdrop's translucent colours and lean from a colour scheme, and places its gradient
 * line in a rectangle.
 */
#include "app/ui/theme/backdrop_gradient.h"

#include <cmath>

namespace vf {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

BackdropGradient backdropGradientOf(const AppColorScheme& scheme, bool rightToLeft) {
    const bool dark = scheme.isDark();
    BackdropGradient gradient;
    gradient.colors = {withAlpha(scheme[ColorRole::primary], 0.10),
                       withAlpha(scheme[ColorRole::surface], dark ? 0.06 : 0.04),
                       withAlpha(scheme[ColorRole::secondary], dark ? 0.03 : 0.02)};
    // A positive angle moves the start to the right of the centre, so right-to-left pages begin at
    // the top right.
    gradient.angle = rightToLeft ? kBackdropAngle : -kBackdropAngle;
    return gradient;
}

QLineF backdropGradientLine(const QRectF& rect, double angle) {
    const QPointF centre = rect.center();
    // The line is as long as the rectangle is high, whatever its width: at height 200 and +15° it
    // starts about (25.9, -96.6) from the centre.
    const double half = rect.height() / 2.0;
    // (0, -half) turned clockwise by angle in y-down coordinates.
    const QPointF toStart(half * std::sin(angle), -half * std::cos(angle));
    return QLineF(centre + toStart, centre - toStart);
}

double backdropDecorationOpacity(bool dark) {
    return dark ? 0.93 : 0.95;
}

}  // namespace vf
