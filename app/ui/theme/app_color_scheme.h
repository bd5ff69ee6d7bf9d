#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

#include "app/ui/theme/color_schemes.h"

namespace vf {

enum class Brightness { light, dark };

// The colour roles of a scheme, in the order of the role table.
enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    outline,
    outlineVariant,
    inverseSurface,
    onInverseSurface,
    inversePrimary,
    shadow,
    surfaceTint,
};
inline constexpr int kColorRoleCount = static_cast<int>(ColorRole::surfaceTint) + 1;

// The tonal palette a role takes its colour from.
enum class TonalPaletteKind { primary, secondary, tertiary, error, neutral, neutralVariant };

// One row of the role table: the palette and the tone in each brightness.
struct ColorRoleTone {
    ColorRole role;
    const char* name;
    TonalPaletteKind palette;
    double lightTone;
    double darkTone;
};

// Every role of the table, in ColorRole order.
const std::array<ColorRoleTone, kColorRoleCount>& colorRoleTones();
QString colorRoleName(ColorRole role);

struct AppColorScheme {
    Brightness brightness = Brightness::light;
    std::array<QColor, kColorRoleCount> colors;

    QColor operator[](ColorRole role) const { return colors[static_cast<size_t>(role)]; }
    bool isDark() const { return brightness == Brightness::dark; }
    friend bool operator==(const AppColorScheme&, const AppColorScheme&) = default;
};

// The default seed when neither an accent nor platform colours are there.
inline constexpr QRgb kDefaultSeedColor = 0xFFB63CCB;

// The seed of both schemes: the accent colour when set, else the light
// primary of the platform's colours, else the default seed (always opaque).
QColor colorSchemeSeed(const std::optional<QColor>& accent, const OptionalColorSchemes& dynamic);

// The tonal-spot scheme of the seed for the brightness: primary at the seed's
// hue with chroma 36, secondary 16, tertiary at hue + 60° with chroma 24,
// error at hue 25 with chroma 84, and grey neutral palettes (their key
// colours are opaque white, so surfaces and outlines carry no accent tint).
AppColorScheme buildAppColorScheme(Brightness brightness, const std::optional<QColor>& accent,
                                   const OptionalColorSchemes& dynamic);

}  // namespace vf
