/*
 * Converts sRGB colours to hue, chroma and tone and back. Forward it is a direct calculation:
 * linear RGB to XYZ, then CAM16 for hue and chroma, while tone comes from Y alone. Backward the
 * lightness J that yields the wanted luminance is found by Newton steps, and a bisection on chroma
 * runs around them when the colour does not fit sRGB. Both directions share one set of viewing
 * conditions and keep linear RGB, XYZ and Y on a 0 to 100 scale.
 */
#include "app/ui/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace vf {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The middle row gives the luminance Y and adds up to 1, so a grey of linear value y has luminance
// y. The fallback colour in toColor relies on that.
constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToCam16Rgb{{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};
// Undoes kXyzToCam16Rgb, as kXyzToSrgb undoes kSrgbToXyz; a change to one matrix of a pair needs
// the matching change to the other.
constexpr Mat3 kCam16RgbToXyz{{{1.8620678, -1.0112547, 0.14918678},
                               {0.38752654, 0.62144744, -0.00897398},
                               {-0.01584150, -0.03412294, 1.0499644}}};
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                           {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                           {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

Vec3 multiply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// fmod keeps the sign of its input, so negative angles need the extra turn: 725 gives 5, and -30
// becomes 330.
double sanitizeDegrees(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// sRGB component 0..255 to linear 0..100, and back.
double linearized(int component) {
    const double n = component / 255.0;
    return (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
}

int delinearized(double linear) {
    const double n = linear / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(d * 255.0)), 0, 255);
}

// The standard viewing conditions, computed once.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    ViewingConditions() {
        const double adaptingLuminance = (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0;
        const Vec3 rgbW = multiply(kXyzToCam16Rgb, kWhitePointD65);
        const double f = 0.8 + 2.0 / 10.0;  // average surround
        c = 0.69;
        nc = f;
        const double d = std::clamp(
            f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
        // Scales each channel so that the white point moves towards 100; d is the degree of that
        // adaptation, and 0 would leave the channels as they are.
        for (int i = 0; i < 3; ++i) {
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        }
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        flRoot = std::pow(fl, 0.25);
        n = yFromLstar(50.0) / kWhitePointD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // The same weights as p2 in cam16FromXyz, applied to the white point, so that white gets J
        // = 100. It needs fl, rgbD and nbb to be set first.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    }
};

const ViewingConditions& viewing() {
    static const ViewingConditions conditions;
    return conditions;
}

// CAM16 lightness J, chroma and hue of an XYZ colour.
struct Cam16 {
    double j, chroma, hue;
};

Cam16 cam16FromXyz(const Vec3& xyz) {
    const ViewingConditions& vc = viewing();
    const Vec3 rgbC = multiply(kXyzToCam16Rgb, xyz);
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double rD = vc.rgbD[i] * rgbC[i];
        // The power is taken of the magnitude and the sign put back afterwards, since pow gives
        // NaN for a negative base with a fractional exponent.
        const double af = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
        rgbA[i] = std::copysign(1.0, rD) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(radians(huePrime) + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return {j, alpha * std::sqrt(j / 100.0), hue};
}

// Linear sRGB (0..100, possibly out of range) of a CAM16 lightness, chroma
// and hue.
Vec3 linearRgbFromCam16(double j, double chroma, double hue) {
    const ViewingConditions& vc = viewing();
    // J = 0 would divide by zero here, so it is treated as having no chroma.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = radians(hue);
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // The distance of a and b from the grey axis along the hue. With t = 0 it is 0, which leaves
    // the three responses below equal.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                    (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF;
    for (int i = 0; i < 3; ++i) {
        // Inverts the 400x / (x + 27.13) compression of cam16FromXyz. A response beyond 400 would
        // make the quotient negative, and the max keeps pow from returning NaN.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double rgbC =
            std::copysign(1.0, rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = rgbC / vc.rgbD[i];
    }
    return multiply(kXyzToSrgb, multiply(kCam16RgbToXyz, rgbF));
}

// The linear sRGB colour of the hue and chroma whose luminance is `y`, found
// by Newton steps on J; none when it lies outside sRGB.
std::optional<Vec3> inGamutAtLuminance(double hue, double chroma, double y) {
    double j = std::sqrt(y) * 11.0;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Vec3 rgb = linearRgbFromCam16(j, chroma, hue);
        // A negative channel ends the search at any step, while the upper limit is checked only
        // once the luminance matches.
        if (rgb[0] < -0.01 || rgb[1] < -0.01 || rgb[2] < -0.01) {
            return std::nullopt;
        }
        const double fnj =
            kSrgbToXyz[1][0] * rgb[0] + kSrgbToXyz[1][1] * rgb[1] + kSrgbToXyz[1][2] * rgb[2];
        if (fnj <= 0) {
            return std::nullopt;
        }
        if (std::abs(fnj - y) < 0.0005) {
            if (rgb[0] > 100.01 || rgb[1] > 100.01 || rgb[2] > 100.01) {
                return std::nullopt;
            }
            return rgb;
        }
        // The step takes luminance to grow about as J squared, so the slope is 2 * fnj / j. With j
        // = 50, fnj = 20 and y = 18, j drops by 2.5 to 47.5.
        j -= (fnj - y) * j / (2.0 * fnj);
        if (j <= 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QColor colorFromLinear(const Vec3& rgb) {
    return QColor(delinearized(rgb[0]), delinearized(rgb[1]), delinearized(rgb[2]));
}

}  // namespace

double lstarFromY(double y) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double t = y / 100.0;
    // Both branches meet at L* 8, where t equals e. Below that L* is simply kappa * t: Y = 0.5
    // gives about 4.5.
    const double f = t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double yFromLstar(double lstar) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa);
}

Hct Hct::fromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    const Vec3 linear{linearized(rgb.red()), linearized(rgb.green()), linearized(rgb.blue())};
    const Vec3 xyz = multiply(kSrgbToXyz, linear);
    const Cam16 cam = cam16FromXyz(xyz);
    return {cam.hue, cam.chroma, lstarFromY(xyz[1])};
}

QColor Hct::toColor() const {
    const double y = yFromLstar(std::clamp(tone, 0.0, 100.0));
    const double h = sanitizeDegrees(hue);
    // Greys skip the solver. The test reads the unclamped tone, so a tone of -5 ends here as black
    // and 120 as white; tone 50 gives grey 119.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        const int grey = delinearized(y);
        return QColor(grey, grey, grey);
    }
    if (const std::optional<Vec3> exact = inGamutAtLuminance(h, chroma, y)) {
        return colorFromLinear(*exact);
    }
    // Out of sRGB: the largest chroma that still fits, by bisection (a grey
    // of this tone always fits).
    double low = 0.0;
    double high = chroma;
    Vec3 best{y, y, y};
    // Raises low to each chroma that fits and lowers high to each that fails. Asked for 120, it
    // tries 60 first, then 30 or 90. If no step succeeds, best is still the grey.
    for (int step = 0; step < 30; ++step) {
        const double mid = (low + high) / 2.0;
        if (const std::optional<Vec3> rgb = inGamutAtLuminance(h, mid, y)) {
            best = *rgb;
            low = mid;
        } else {
            high = mid;
        }
    }
    return colorFromLinear(best);
}

}  // namespace vf
