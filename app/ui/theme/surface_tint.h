#pragma once

#include <QColor>

namespace vf {

// The opacity of the surface tint at an elevation: 0 % at 0, 5 % at 1,
// 8 % at 3, 11 % at 6, 12 % at 8, 14 % at 12 and above, linear between.
double surfaceTintOpacity(double elevation);

// The surface with the tint laid over it at the elevation's opacity.
QColor tintedSurface(const QColor& surface, const QColor& tint, double elevation);

// `top` at `opacity` over the opaque `bottom`.
QColor blendOver(const QColor& bottom, const QColor& top, double opacity);

}  // namespace vf
