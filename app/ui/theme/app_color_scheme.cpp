/*
 * Derives a whole set of role colours from one seed colour. The seed is chosen first, then reduced
 * to its hue, from which a small set of palettes with fixed chroma is built. A constant table
 * gives each role its palette and a tone per brightness, and the scheme is filled by walking that
 * table. Light and dark schemes of the same inputs therefore share their palettes and differ in
 * tone alone.
 */
#include "app/ui/theme/app_color_scheme.h"

#include <cmath>

#include "app/ui/theme/hct.h"

namespace vf {

namespace {

using P = TonalPaletteKind;
using R = ColorRole;

// Rows must stand in ColorRole order, because colorRoleName indexes the table by the role's value.
// A role added without its row leaves a zeroed last row, whose role reads as primary, so building
// a scheme would overwrite primary with it.
constexpr std::array<ColorRoleTone, kColorRoleCount> kRoleTones{{
    {R::primary, "primary", P::primary, 40, 80},
    {R::onPrimary, "onPrimary", P::primary, 100, 20},
    {R::primaryContainer, "primaryContainer", P::primary, 90, 30},
    {R::onPrimaryContainer, "onPrimaryContainer", P::primary, 10, 90},
    {R::secondary, "secondary", P::secondary, 40, 80},
    {R::onSecondary, "onSecondary", P::secondary, 100, 20},
    {R::secondaryContainer, "secondaryContainer", P::secondary, 90, 30},
    {R::onSecondaryContainer, "onSecondaryContainer", P::secondary, 10, 90},
    {R::tertiary, "tertiary", P::tertiary, 40, 80},
    {R::onTertiary, "onTertiary", P::tertiary, 100, 20},
    {R::tertiaryContainer, "tertiaryContainer", P::tertiary, 90, 30},
    {R::onTertiaryContainer, "onTertiaryContainer", P::tertiary, 10, 90},
    {R::error, "error", P::error, 40, 80},
    {R::onError, "onError", P::error, 100, 20},
    {R::errorContainer, "errorContainer", P::error, 90, 30},
    {R::onErrorContainer, "onErrorContainer", P::error, 10, 90},
    {R::surface, "surface", P::neutral, 98, 6},
    {R::surfaceContainerLowest, "surfaceContainerLowest", P::neutral, 100, 4},
    {R::surfaceContainerLow, "surfaceContainerLow", P::neutral, 96, 10},
    {R::surfaceContainer, "surfaceContainer", P::neutral, 94, 12},
    {R::surfaceContainerHigh, "surfaceContainerHigh", P::neutral, 92, 17},
    {R::surfaceContainerHighest, "surfaceContainerHighest", P::neutral, 90, 22},
    {R::onSurface, "onSurface", P::neutral, 10, 90},
    {R::surfaceVariant, "surfaceVariant", P::neutralVariant, 90, 30},
    {R::onSurfaceVariant, "onSurfaceVariant", P::neutralVariant, 30, 80},
    {R::outline, "outline", P::neutralVariant, 50, 60},
    {R::outlineVariant, "outlineVariant", P::neutralVariant, 80, 30},
    {R::inverseSurface, "inverseSurface", P::neutral, 20, 90},
    {R::onInverseSurface, "onInverseSurface", P::neutral, 95, 20},
    {R::inversePrimary, "inversePrimary", P::primary, 80, 40},
    {R::shadow, "shadow", P::neutral, 0, 0},
    {R::surfaceTint, "surfaceTint", P::primary, 40, 80},
}};

// Hue and chroma of each palette for a seed.
struct Palettes {
    // Indexed by TonalPaletteKind, so the size must follow that enum. The tone stays 0 here and is
    // set per role in tone().
    std::array<Hct, 6> keys;

    explicit Palettes(const QColor& seed) {
        // Only the hue survives: a pale and a vivid seed of equal hue give the same scheme.
        const Hct source = Hct::fromColor(seed);
        keys[static_cast<size_t>(P::primary)] = {source.hue, 36.0, 0};
        keys[static_cast<size_t>(P::secondary)] = {source.hue, 16.0, 0};
        // The remainder keeps the hue within the circle: 330 + 60 = 390 becomes 30.
        keys[static_cast<size_t>(P::tertiary)] = {std::fmod(source.hue + 60.0, 360.0), 24.0, 0};
        keys[static_cast<size_t>(P::error)] = {25.0, 84.0, 0};
        // With chroma 0 the hue has no effect, so these two palettes are plain greys.
        keys[static_cast<size_t>(P::neutral)] = {0, 0, 0};
        keys[static_cast<size_t>(P::neutralVariant)] = {0, 0, 0};
    }

    QColor tone(TonalPaletteKind kind, double tone) const {
        // Works on a copy, so the shared key is left untouched for the next role.
        Hct hct = keys[static_cast<size_t>(kind)];
        hct.tone = tone;
        return hct.toColor();
    }
};

}  // namespace

const std::array<ColorRoleTone, kColorRoleCount>& colorRoleTones() {
    return kRoleTones;
}

QString colorRoleName(ColorRole role) {
    return QString::fromLatin1(kRoleTones[static_cast<size_t>(role)].name);
}

QColor colorSchemeSeed(const std::optional<QColor>& accent, const OptionalColorSchemes& dynamic) {
    // The light platform colour seeds the dark scheme too, which keeps both at one hue.
    QColor seed = accent ? *accent : dynamic ? dynamic->light : QColor::fromRgba(kDefaultSeedColor);
    seed.setAlpha(255);
    return seed;
}

AppColorScheme buildAppColorScheme(Brightness brightness, const std::optional<QColor>& accent,
                                   const OptionalColorSchemes& dynamic) {
    const Palettes palettes(colorSchemeSeed(accent, dynamic));
    AppColorScheme scheme;
    scheme.brightness = brightness;
    const bool dark = brightness == Brightness::dark;
    for (const ColorRoleTone& row : kRoleTones) {
        // For example, onPrimary takes tone 100 in light and 20 in dark from the primary palette.
        scheme.colors[static_cast<size_t>(row.role)] =
            palettes.tone(row.palette, dark ? row.darkTone : row.lightTone);
    }
    return scheme;
}

}  // namespace vf
