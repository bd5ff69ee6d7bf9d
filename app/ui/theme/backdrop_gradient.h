#pragma once

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <array>

#include "app/ui/theme/app_color_scheme.h"

namespace vf {

// The page backdrop: a top-to-bottom linear gradient, rotated about the
// centre of its rectangle.
struct BackdropGradient {
    std::array<QColor, 3> colors;
    std::array<double, 3> stops{0.0, 0.32, 1.0};
    double angle = 0;  // radians, clockwise on screen
    friend bool operator==(const BackdropGradient&, const BackdropGradient&) = default;
};

inline constexpr double kBackdropAngle = 0.2617993877991494;  // 15°

// Primary at 10 %, surface at 6 % (dark) or 4 % (light), secondary at 3 %
// (dark) or 2 % (light); leaning +15° in a right-to-left layout, −15°
// otherwise.
BackdropGradient backdropGradientOf(const AppColorScheme& scheme, bool rightToLeft);

// The start and end of the gradient over `rect`: the top and bottom centre
// turned by `angle` about the rectangle's centre.
QLineF backdropGradientLine(const QRectF& rect, double angle);

// The opacity of the backdrop layer behind bars and panels.
double backdropDecorationOpacity(bool dark);

}  // namespace vf
