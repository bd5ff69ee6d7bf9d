/*
 * Tints a surface by elevation: the elevation is turned into an opacity through a small table, and
 * the tint is then mixed over the surface with it.
 */
#include "app/ui/theme/surface_tint.h"

#include <array>
#include <utility>

namespace vf {

namespace {

// Elevations must rise strictly, since the lookup takes the first entry that reaches the value and
// divides by the gap between neighbours.
constexpr std::array<std::pair<double, double>, 6> kTintByElevation{
    {{0, 0.0}, {1, 0.05}, {3, 0.08}, {6, 0.11}, {8, 0.12}, {12, 0.14}}};

}  // namespace

double surfaceTintOpacity(double elevation) {
    if (elevation <= kTintByElevation.front().first) {
        return kTintByElevation.front().second;
    }
    for (size_t i = 1; i < kTintByElevation.size(); ++i) {
        const auto [upper, upperOpacity] = kTintByElevation[i];
        if (elevation <= upper) {
            // Elevation 2 lies halfway between 1 and 3, which gives 0.05 + 0.03 * 1 / 2 = 0.065.
            const auto [lower, lowerOpacity] = kTintByElevation[i - 1];
            return lowerOpacity +
                   (upperOpacity - lowerOpacity) * (elevation - lower) / (upper - lower);
        }
    }
    return kTintByElevation.back().second;
}

QColor blendOver(const QColor& bottom, const QColor& top, double opacity) {
    auto mix = [opacity](double b, double t) { return b + (t - b) * opacity; };
    // Alpha is left out, so the result is opaque whatever the inputs carry.
    return QColor::fromRgbF(static_cast<float>(mix(bottom.redF(), top.redF())),
                            static_cast<float>(mix(bottom.greenF(), top.greenF())),
                            static_cast<float>(mix(bottom.blueF(), top.blueF())));
}

QColor tintedSurface(const QColor& surface, const QColor& tint, double elevation) {
    return blendOver(surface, tint, surfaceTintOpacity(elevation));
}

}  // namespace vf
