#pragma once

#include <QColor>

namespace vf {

// A colour as hue, chroma (both of the CAM16 colour appearance model under
// the standard viewing conditions: D65, 200/π · Y(L* 50) / 100 cd/m², an
// average surround and a mid-grey background) and tone (CIE L*). Tone and
// hue can be chosen independently, which is what tonal palettes need.
struct Hct {
    double hue = 0;     // degrees, [0, 360)
    double chroma = 0;  // ≥ 0
    double tone = 0;    // [0, 100]

    // The HCT of an opaque sRGB colour (the alpha is ignored).
    static Hct fromColor(const QColor& color);

    // The opaque sRGB colour of this hue and tone with the chroma asked for,
    // or the largest chroma sRGB can show at that hue and tone.
    QColor toColor() const;
};

// CIE L* of a relative luminance Y in [0, 100], and back.
double lstarFromY(double y);
double yFromLstar(double lstar);

}  // namespace vf
