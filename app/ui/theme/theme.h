#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantAnimation>
#include <optional>

#include "app/settings/settings_state.h"
#include "app/ui/theme/app_color_scheme.h"
#include "app/ui/theme/backdrop_gradient.h"

namespace vf {

// What the theme follows: the theme mode and accent of the settings, the
// platform's colours read at start, whether the desktop prefers dark (the
// colour scheme of the desktop portal; light without one) and the layout
// direction of the interface language.
struct ThemeInputs {
    ThemeMode mode = ThemeMode::system;
    std::optional<quint32> accent;  // 32-bit ARGB
    OptionalColorSchemes dynamic;
    bool systemPrefersDark = false;
    bool rightToLeft = false;
    friend bool operator==(const ThemeInputs&, const ThemeInputs&) = default;
};

// The brightness a theme mode shows.
Brightness brightnessFor(ThemeMode mode, bool systemPrefersDark);

// The theme every screen binds to (`Theme` in QML): the colour roles of the
// current scheme, the Material 3 type scale and the small accessors built
// on them. A change of brightness or accent moves every colour to the new
// scheme over 200 ms, linearly.
//
// Start-up makes one per engine, as a child of the engine, and feeds it
// (theme_binding.h); an engine without one gets a light theme of the
// default seed.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY brightnessChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY directionChanged)
    Q_PROPERTY(QColor disabledText READ disabledText NOTIFY colorsChanged)
    Q_PROPERTY(QColor elevatedSurface READ elevatedSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor overlayAccent READ overlayAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor floatingButton READ floatingButton NOTIFY colorsChanged)
    Q_PROPERTY(QColor onFloatingButton READ onFloatingButton NOTIFY colorsChanged)
    Q_PROPERTY(QColor disabledActionBackground READ disabledActionBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor raisedButtonLabel READ raisedButtonLabel NOTIFY colorsChanged)
    Q_PROPERTY(
        qreal backdropDecorationOpacity READ backdropDecorationOpacity NOTIFY brightnessChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(qreal descriptionLineHeight READ descriptionLineHeight CONSTANT)
    Q_PROPERTY(qreal descriptionLinePixels READ descriptionLinePixels CONSTANT)
    Q_PROPERTY(qreal buttonPadding READ buttonPadding CONSTANT)
    Q_PROPERTY(qreal systemPadding READ systemPadding CONSTANT)
  public:
    // Not default-constructible, so that QML reaches the engine's theme through
    // create().
    explicit Theme(QObject* parent);

    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const ThemeInputs& inputs() const { return inputs_; }
    // Takes new inputs; a change of scheme animates (at once when the
    // animation time is 0).
    void setInputs(const ThemeInputs& inputs);
    void setAnimationMs(int ms) { animationMs_ = ms; }

    // The scheme the theme moves to (the shown colours may still be on the
    // way there).
    const AppColorScheme& targetScheme() const { return target_; }
    QColor color(ColorRole role) const { return shown_[static_cast<size_t>(role)]; }
    BackdropGradient backdropGradient() const;

    QColor primary() const { return color(ColorRole::primary); }
    QColor onPrimary() const { return color(ColorRole::onPrimary); }
    QColor primaryContainer() const { return color(ColorRole::primaryContainer); }
    QColor onPrimaryContainer() const { return color(ColorRole::onPrimaryContainer); }
    QColor secondary() const { return color(ColorRole::secondary); }
    QColor onSecondary() const { return color(ColorRole::onSecondary); }
    QColor secondaryContainer() const { return color(ColorRole::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(ColorRole::onSecondaryContainer); }
    QColor tertiary() const { return color(ColorRole::tertiary); }
    QColor onTertiary() const { return color(ColorRole::onTertiary); }
    QColor tertiaryContainer() const { return color(ColorRole::tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(ColorRole::onTertiaryContainer); }
    QColor error() const { return color(ColorRole::error); }
    QColor onError() const { return color(ColorRole::onError); }
    QColor errorContainer() const { return color(ColorRole::errorContainer); }
    QColor onErrorContainer() const { return color(ColorRole::onErrorContainer); }
    QColor surface() const { return color(ColorRole::surface); }
    QColor surfaceContainerLowest() const { return color(ColorRole::surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return color(ColorRole::surfaceContainerLow); }
    QColor surfaceContainer() const { return color(ColorRole::surfaceContainer); }
    QColor surfaceContainerHigh() const { return color(ColorRole::surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return color(ColorRole::surfaceContainerHighest); }
    QColor onSurface() const { return color(ColorRole::onSurface); }
    QColor surfaceVariant() const { return color(ColorRole::surfaceVariant); }
    QColor onSurfaceVariant() const { return color(ColorRole::onSurfaceVariant); }
    QColor outline() const { return color(ColorRole::outline); }
    QColor outlineVariant() const { return color(ColorRole::outlineVariant); }
    QColor inverseSurface() const { return color(ColorRole::inverseSurface); }
    QColor onInverseSurface() const { return color(ColorRole::onInverseSurface); }
    QColor inversePrimary() const { return color(ColorRole::inversePrimary); }
    QColor shadow() const { return color(ColorRole::shadow); }
    QColor surfaceTint() const { return color(ColorRole::surfaceTint); }

    bool dark() const { return target_.isDark(); }
    bool rightToLeft() const { return inputs_.rightToLeft; }
    // onSurface at 50 %.
    QColor disabledText() const;
    // The surface tinted as for elevation 3.
    QColor elevatedSurface() const;
    // A surface colour tinted as for the elevation.
    Q_INVOKABLE QColor tinted(const QColor& color, qreal elevation) const;
    // The accent of controls drawn over photos: primary in the dark theme,
    // primaryContainer in the light one.
    QColor overlayAccent() const;
    // Round floating buttons and the bottom action bar: primary with
    // onPrimary in the light theme, primaryContainer with onPrimaryContainer
    // in the dark one.
    QColor floatingButton() const;
    QColor onFloatingButton() const;
    // onSurface at 12 % over the surface.
    QColor disabledActionBackground() const;
    // The label of raised buttons: opaque white in the dark theme.
    QColor raisedButtonLabel() const;
    qreal backdropDecorationOpacity() const;

    QFont displaySmall() const { return typeScaleFont(36, 400); }
    QFont headlineLarge() const { return typeScaleFont(32, 400); }
    QFont headlineMedium() const { return typeScaleFont(28, 400); }
    QFont headlineSmall() const { return typeScaleFont(24, 400); }
    QFont titleLarge() const { return typeScaleFont(22, 400); }
    QFont titleMedium() const { return typeScaleFont(16, 500); }
    QFont bodyLarge() const { return typeScaleFont(16, 400); }
    QFont bodyMedium() const { return typeScaleFont(14, 400); }
    QFont bodySmall() const { return typeScaleFont(12, 400); }
    QFont labelLarge() const { return typeScaleFont(14, 500); }
    // Descriptive texts: bodyLarge in onSurfaceVariant with this line height.
    qreal descriptionLineHeight() const { return 1.45; }
    // That line height in pixels, for Text's fixed line height: Qt's
    // proportional one multiplies the font's own line spacing instead of
    // its size.
    qreal descriptionLinePixels() const {
        return bodyLarge().pixelSize() * descriptionLineHeight();
    }
    // Raised and text buttons, on every side (desktop).
    qreal buttonPadding() const { return 16; }
    // No system bars, cut-outs or on-screen keyboard on the desktop.
    qreal systemPadding() const { return 0; }

  signals:
    void colorsChanged();
    void brightnessChanged();
    void directionChanged();

  private:
    static QFont typeScaleFont(int pixelSize, int weight);
    void showColors(const std::array<QColor, kColorRoleCount>& colors);

    ThemeInputs inputs_;
    AppColorScheme target_;
    std::array<QColor, kColorRoleCount> shown_;
    std::array<QColor, kColorRoleCount> from_;
    QVariantAnimation animation_;
    int animationMs_ = 200;
};

}  // namespace vf
