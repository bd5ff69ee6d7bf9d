/*
 * Holds the colours the screens show and moves them to a new scheme when the inputs change.
 * setInputs builds the target scheme, and the animation then mixes from_ and the target into
 * shown_, from which the colour accessors read. Brightness and layout direction do not fade: they
 * switch as soon as the inputs are taken. Each of the three has its own signal, so bindings are
 * told only of what changed.
 */
#include "app/ui/theme/theme.h"

#include <QEasingCurve>

#include "app/ui/theme/surface_tint.h"

namespace vf {

namespace {

// Alpha is mixed like the other channels, so translucent roles fade too.
QColor interpolated(const QColor& from, const QColor& to, double progress) {
    auto mix = [progress](float a, float b) { return static_cast<float>(a + (b - a) * progress); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

AppColorScheme schemeFor(const ThemeInputs& inputs) {
    std::optional<QColor> accent;
    if (inputs.accent) {
        accent = QColor::fromRgba(*inputs.accent);
    }
    return buildAppColorScheme(brightnessFor(inputs.mode, inputs.systemPrefersDark), accent,
                               inputs.dynamic);
}

}  // namespace

Brightness brightnessFor(ThemeMode mode, bool systemPrefersDark) {
    switch (mode) {
        case ThemeMode::light:
            return Brightness::light;
        case ThemeMode::dark:
            return Brightness::dark;
        case ThemeMode::system:
            break;
    }
    return systemPrefersDark ? Brightness::dark : Brightness::light;
}

// target_ is built from inputs_, which must therefore stay declared before it in the class. The
// default scheme is shown at once, without an animation.
Theme::Theme(QObject* parent) : QObject(parent), target_(schemeFor(inputs_)) {
    shown_ = target_.colors;
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = value.toDouble();
        std::array<QColor, kColorRoleCount> colors;
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = interpolated(from_[i], target_.colors[i], progress);
        }
        showColors(colors);
    });
}

Theme* Theme::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    auto* theme = engine->findChild<Theme*>(QString(), Qt::FindDirectChildrenOnly);
    // A theme made here becomes a direct child of the engine, so the next call finds it instead of
    // making another.
    if (!theme) {
        theme = new Theme(engine);
    }
    // The engine's child: the engine must not take it as its own.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setInputs(const ThemeInputs& inputs) {
    if (inputs == inputs_) {
        return;
    }
    const bool directionChange = inputs.rightToLeft != inputs_.rightToLeft;
    // dark() reads target_, so the old value has to be taken before target_ is replaced.
    const bool wasDark = dark();
    inputs_ = inputs;
    AppColorScheme next = schemeFor(inputs_);
    const bool schemeChange = next != target_;
    target_ = std::move(next);
    if (schemeChange) {
        animation_.stop();
        if (animationMs_ > 0) {
            // Starts from the colours on screen, so a change during a running animation goes on
            // from the mixed colours without a jump. from_ and target_ must both be set before
            // start(), as the value handler reads them.
            from_ = shown_;
            animation_.setDuration(animationMs_);
            animation_.start();
        } else {
            showColors(target_.colors);
        }
    }
    // Compared only after target_ is replaced, so listeners that read dark() get the new value,
    // even while the colours are still moving.
    if (wasDark != dark()) {
        emit brightnessChanged();
    }
    if (directionChange) {
        emit directionChanged();
    }
}

void Theme::showColors(const std::array<QColor, kColorRoleCount>& colors) {
    if (colors == shown_) {
        return;
    }
    shown_ = colors;
    emit colorsChanged();
}

// Combines the colours now on screen with the target's brightness, so the gradient follows the
// animation while its brightness switches at the start.
BackdropGradient Theme::backdropGradient() const {
    AppColorScheme shown{target_.brightness, shown_};
    return backdropGradientOf(shown, inputs_.rightToLeft);
}

QColor Theme::disabledText() const {
    return withOpacity(onSurface(), 0.5);
}

QColor Theme::elevatedSurface() const {
    return tintedSurface(surface(), surfaceTint(), 3);
}

QColor Theme::tinted(const QColor& color, qreal elevation) const {
    return tintedSurface(color, surfaceTint(), elevation);
}

QColor Theme::overlayAccent() const {
    return dark() ? primary() : primaryContainer();
}

QColor Theme::floatingButton() const {
    return dark() ? primaryContainer() : primary();
}

QColor Theme::onFloatingButton() const {
    return dark() ? onPrimaryContainer() : onPrimary();
}

QColor Theme::disabledActionBackground() const {
    // Gives an opaque mix instead of a translucent onSurface, so what lies behind the button does
    // not show through.
    return blendOver(surface(), onSurface(), 0.12);
}

QColor Theme::raisedButtonLabel() const {
    return dark() ? QColor(Qt::white) : primary();
}

qreal Theme::backdropDecorationOpacity() const {
    // The vf:: is needed: without it the name would find this member, which takes no argument.
    return vf::backdropDecorationOpacity(dark());
}

QFont Theme::typeScaleFont(int pixelSize, int weight) {
    // No family: the toolkit's default font on Linux.
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace vf
