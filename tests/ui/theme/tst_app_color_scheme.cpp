#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "app/ui/theme/app_color_scheme.h"
#include "app/ui/theme/backdrop_fill.h"
#include "app/ui/theme/backdrop_gradient.h"
#include "app/ui/theme/hct.h"
#include "app/ui/theme/surface_tint.h"
#include "app/ui/theme/theme.h"

using namespace vf;

Q_DECLARE_METATYPE(std::optional<QColor>)
Q_DECLARE_METATYPE(vf::OptionalColorSchemes)
Q_DECLARE_METATYPE(vf::Brightness)

namespace {

bool isNeutral(TonalPaletteKind kind) {
    return kind == TonalPaletteKind::neutral || kind == TonalPaletteKind::neutralVariant;
}

double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

// The generated schemes: which seed they come from, their tones and hues
// against the role table, the grey neutrals; the elevation tint and the
// backdrop; the theme object that carries them.
class TestAppColorScheme : public QObject {
    Q_OBJECT
  private slots:
    void seedPrecedence_data();
    void seedPrecedence();
    void clearingTheAccentBringsThePlatformSeedBack();
    void rolesFollowTheToneTable_data();
    void rolesFollowTheToneTable();
    void hctRoundTripsOpaqueColours_data();
    void hctRoundTripsOpaqueColours();
    void tintByElevation_data();
    void tintByElevation();
    void backdropLeansWithTheDirection();
    void pageRectOfABackdrop_data();
    void pageRectOfABackdrop();
    void backdropOverTheSurfaceDrawsInOneFill_data();
    void backdropOverTheSurfaceDrawsInOneFill();
    void backdropFillFollowsItsInputs();
    void themeFollowsModeAndAccent();
    void themeAnimatesTowardsANewScheme();
};

void TestAppColorScheme::seedPrecedence_data() {
    QTest::addColumn<std::optional<QColor>>("accent");
    QTest::addColumn<OptionalColorSchemes>("dynamic");
    QTest::addColumn<QColor>("seed");
    const OptionalColorSchemes platform = DynamicColorSchemes{QColor(0x1565C0), QColor(0x90CAF9)};
    QTest::newRow("accent over platform")
        << std::optional<QColor>(QColor(0x2E7D32)) << platform << QColor(0x2E7D32);
    QTest::newRow("accent alone") << std::optional<QColor>(QColor(0x2E7D32))
                                  << OptionalColorSchemes() << QColor(0x2E7D32);
    QTest::newRow("platform light primary")
        << std::optional<QColor>() << platform << QColor(0x1565C0);
    QTest::newRow("default") << std::optional<QColor>() << OptionalColorSchemes()
                             << QColor(0xB63CCB);
    // A translucent accent still seeds an opaque scheme.
    QTest::newRow("translucent accent") << std::optional<QColor>(QColor::fromRgba(0x402E7D32))
                                        << OptionalColorSchemes() << QColor(0x2E7D32);
}

void TestAppColorScheme::seedPrecedence() {
    QFETCH(std::optional<QColor>, accent);
    QFETCH(OptionalColorSchemes, dynamic);
    QFETCH(QColor, seed);
    QCOMPARE(colorSchemeSeed(accent, dynamic), seed);
    // Both brightnesses come from that seed.
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        QCOMPARE(buildAppColorScheme(b, accent, dynamic),
                 buildAppColorScheme(b, seed, OptionalColorSchemes()));
    }
}

void TestAppColorScheme::clearingTheAccentBringsThePlatformSeedBack() {
    const OptionalColorSchemes platform = DynamicColorSchemes{QColor(0x1565C0), QColor(0x90CAF9)};
    Theme theme(nullptr);
    theme.setAnimationMs(0);
    ThemeInputs inputs;
    inputs.mode = ThemeMode::light;
    inputs.dynamic = platform;
    inputs.accent = 0xFF2E7D32;
    theme.setInputs(inputs);
    QCOMPARE(theme.targetScheme(),
             buildAppColorScheme(Brightness::light, QColor(0x2E7D32), std::nullopt));
    inputs.accent.reset();
    theme.setInputs(inputs);
    QCOMPARE(theme.targetScheme(),
             buildAppColorScheme(Brightness::light, QColor(0x1565C0), std::nullopt));
    inputs.dynamic.reset();
    theme.setInputs(inputs);
    QCOMPARE(theme.primary(), buildAppColorScheme(Brightness::light, std::nullopt,
                                                  std::nullopt)[ColorRole::primary]);
    QCOMPARE(colorSchemeSeed(std::nullopt, std::nullopt), QColor(0xB63CCB));
}

void TestAppColorScheme::rolesFollowTheToneTable_data() {
    QTest::addColumn<QColor>("seed");
    QTest::addColumn<Brightness>("brightness");
    for (const QColor& seed : {QColor(0xB63CCB), QColor(0x2E7D32), QColor(0xFF6D00)}) {
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            QTest::addRow("%s %s", qPrintable(seed.name()),
                          b == Brightness::dark ? "dark" : "light")
                << seed << b;
        }
    }
}

void TestAppColorScheme::rolesFollowTheToneTable() {
    QFETCH(QColor, seed);
    QFETCH(Brightness, brightness);
    const AppColorScheme scheme = buildAppColorScheme(brightness, seed, std::nullopt);
    QCOMPARE(scheme.brightness, brightness);
    const bool dark = brightness == Brightness::dark;
    for (const ColorRoleTone& row : colorRoleTones()) {
        const QColor color = scheme[row.role];
        const QString name = colorRoleName(row.role);
        QCOMPARE(color.alpha(), 255);
        if (isNeutral(row.palette)) {
            QVERIFY2(color.red() == color.green() && color.green() == color.blue(),
                     qPrintable(name + QStringLiteral(" ") + color.name()));
        }
        const double tone = Hct::fromColor(color).tone;
        const double wanted = dark ? row.darkTone : row.lightTone;
        QVERIFY2(
            std::abs(tone - wanted) <= 0.5,
            qPrintable(QStringLiteral("%1 tone %2, wanted %3").arg(name).arg(tone).arg(wanted)));
    }
    const double seedHue = Hct::fromColor(seed).hue;
    const double primaryHue = Hct::fromColor(scheme[ColorRole::primary]).hue;
    QVERIFY2(hueDistance(seedHue, primaryHue) <= 2.0,
             qPrintable(QStringLiteral("seed %1, primary %2").arg(seedHue).arg(primaryHue)));
    QCOMPARE(scheme[ColorRole::shadow], QColor(Qt::black));
    QCOMPARE(scheme[ColorRole::surfaceTint], scheme[ColorRole::primary]);
    // Error keeps its own hue whatever the seed.
    QVERIFY(hueDistance(Hct::fromColor(scheme[ColorRole::error]).hue, 25.0) <= 3.0);
}

void TestAppColorScheme::hctRoundTripsOpaqueColours_data() {
    QTest::addColumn<QColor>("color");
    QTest::newRow("seed") << QColor(0xB63CCB);
    QTest::newRow("green") << QColor(0x2E7D32);
    QTest::newRow("pure red") << QColor(0xFF0000);
    QTest::newRow("pure blue") << QColor(0x0000FF);
    QTest::newRow("near black") << QColor(0x020304);
    QTest::newRow("white") << QColor(0xFFFFFF);
}

void TestAppColorScheme::hctRoundTripsOpaqueColours() {
    QFETCH(QColor, color);
    const QColor back = Hct::fromColor(color).toColor();
    QVERIFY2(std::abs(back.red() - color.red()) <= 1 &&
                 std::abs(back.green() - color.green()) <= 1 &&
                 std::abs(back.blue() - color.blue()) <= 1,
             qPrintable(color.name() + QStringLiteral(" came back as ") + back.name()));
}

void TestAppColorScheme::tintByElevation_data() {
    QTest::addColumn<double>("elevation");
    QTest::addColumn<double>("opacity");
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("1") << 1.0 << 0.05;
    QTest::newRow("2, between 1 and 3") << 2.0 << 0.065;
    QTest::newRow("3") << 3.0 << 0.08;
    QTest::newRow("6") << 6.0 << 0.11;
    QTest::newRow("7, between 6 and 8") << 7.0 << 0.115;
    QTest::newRow("8") << 8.0 << 0.12;
    QTest::newRow("12") << 12.0 << 0.14;
    QTest::newRow("above 12") << 24.0 << 0.14;
    QTest::newRow("below 0") << -1.0 << 0.0;
}

void TestAppColorScheme::tintByElevation() {
    QFETCH(double, elevation);
    QFETCH(double, opacity);
    QVERIFY(std::abs(surfaceTintOpacity(elevation) - opacity) < 1e-9);
}

void TestAppColorScheme::backdropLeansWithTheDirection() {
    const AppColorScheme dark = buildAppColorScheme(Brightness::dark, std::nullopt, std::nullopt);
    const AppColorScheme light = buildAppColorScheme(Brightness::light, std::nullopt, std::nullopt);
    const BackdropGradient rtl = backdropGradientOf(dark, true);
    const BackdropGradient ltr = backdropGradientOf(dark, false);
    QCOMPARE(rtl.angle, 0.2617993877991494);
    QCOMPARE(ltr.angle, -0.2617993877991494);
    QCOMPARE(rtl.stops, (std::array<double, 3>{0.0, 0.32, 1.0}));
    QCOMPARE(qRound(ltr.colors[0].alphaF() * 100), 10);
    QCOMPARE(qRound(ltr.colors[1].alphaF() * 100), 6);
    QCOMPARE(qRound(ltr.colors[2].alphaF() * 100), 3);
    const BackdropGradient lightLtr = backdropGradientOf(light, false);
    QCOMPARE(qRound(lightLtr.colors[1].alphaF() * 100), 4);
    QCOMPARE(qRound(lightLtr.colors[2].alphaF() * 100), 2);
    QCOMPARE(lightLtr.colors[0].rgb(), light[ColorRole::primary].rgb());

    // Over a page, the start leans to the right at the top in a
    // right-to-left layout and to the left otherwise; the two mirror.
    const QRectF page(0, 0, 800, 600);
    const QLineF r = backdropGradientLine(page, rtl.angle);
    const QLineF l = backdropGradientLine(page, ltr.angle);
    QVERIFY(r.p1().x() > page.center().x());
    QVERIFY(l.p1().x() < page.center().x());
    QVERIFY(r.p1().y() < page.center().y() && l.p1().y() < page.center().y());
    QVERIFY(std::abs((r.p1().x() - 400) + (l.p1().x() - 400)) < 1e-9);
    QVERIFY(std::abs(r.p2().x() - (800 - l.p2().x())) < 1e-9);
    QVERIFY(std::abs(r.length() - 600) < 1e-9);
}

void TestAppColorScheme::pageRectOfABackdrop_data() {
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("the item's own size") << QSizeF() << QPointF() << QRectF(0, 0, 300, 50);
    QTest::newRow("a bar at the page's bottom")
        << QSizeF(820, 680) << QPointF(0, 630) << QRectF(0, -630, 820, 680);
    QTest::newRow("a panel at the right, its own height")
        << QSizeF(820, 0) << QPointF(520, 0) << QRectF(-520, 0, 820, 50);
}

void TestAppColorScheme::pageRectOfABackdrop() {
    QFETCH(QSizeF, page);
    QFETCH(QPointF, offset);
    QFETCH(QRectF, rect);
    QCOMPARE(vf::backdropPageRect(QSizeF(300, 50), page, offset), rect);
}

void TestAppColorScheme::backdropOverTheSurfaceDrawsInOneFill_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("light") << false << false;
    QTest::newRow("dark, right to left") << true << true;
}

// A backdrop over the surface is drawn as one gradient of composite stops:
// it must look as the surface filled first with the gradient drawn over it.
void TestAppColorScheme::backdropOverTheSurfaceDrawsInOneFill() {
    QFETCH(bool, dark);
    QFETCH(bool, rightToLeft);
    const AppColorScheme scheme = buildAppColorScheme(dark ? Brightness::dark : Brightness::light,
                                                      QColor(0x6750a4), std::nullopt);
    const BackdropGradient backdrop = backdropGradientOf(scheme, rightToLeft);
    const QColor surface = scheme[ColorRole::surface];
    const QRectF page(0, 0, 200, 160);
    const auto gradientOf = [&](const BackdropFillValues& fill) {
        QLinearGradient gradient(fill.line.p1(), fill.line.p2());
        for (size_t i = 0; i < fill.colors.size(); ++i) {
            gradient.setColorAt(fill.stops[i], fill.colors[i]);
        }
        return gradient;
    };
    QImage layered(page.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    layered.fill(Qt::transparent);
    {
        QPainter painter(&layered);
        painter.fillRect(page, surface);
        painter.fillRect(page, gradientOf(backdropFillOf(backdrop, page, nullptr)));
    }
    QImage single(layered.size(), layered.format());
    single.fill(Qt::transparent);
    {
        QPainter painter(&single);
        painter.fillRect(page, gradientOf(backdropFillOf(backdrop, page, &surface)));
    }
    int worst = 0;
    for (int y = 0; y < layered.height(); ++y) {
        for (int x = 0; x < layered.width(); ++x) {
            const QRgb a = layered.pixel(x, y);
            const QRgb b = single.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
}

// What the shape binds to moves with the theme and the shape's place, and is
// announced only when it changed.
void TestAppColorScheme::backdropFillFollowsItsInputs() {
    Theme theme(nullptr);
    theme.setAnimationMs(0);
    ThemeInputs inputs;
    inputs.mode = ThemeMode::light;
    theme.setInputs(inputs);
    BackdropFill fill;
    QSignalSpy line(&fill, &BackdropFill::lineChanged);
    QSignalSpy colors(&fill, &BackdropFill::colorsChanged);
    fill.setTheme(&theme);
    QCOMPARE(colors.count(), 1);
    fill.setSize(QSizeF(300, 50));
    fill.setPageSize(QSizeF(820, 680));
    fill.setOffset(QPointF(0, 630));
    QCOMPARE(QLineF(fill.start(), fill.end()),
             backdropGradientLine(QRectF(0, -630, 820, 680), -kBackdropAngle));
    const int moves = line.count();
    fill.setSize(QSizeF(300, 50));
    fill.setOffset(QPointF(0, 630));
    QCOMPARE(line.count(), moves);
    QCOMPARE(colors.count(), 1);

    fill.setFillSurface(true);
    QCOMPARE(colors.count(), 2);
    QCOMPARE(fill.color0().alpha(), 255);
    QCOMPARE(fill.color0(), colorOver(theme.backdropGradient().colors[0], theme.surface()));

    inputs.rightToLeft = true;
    theme.setInputs(inputs);
    QCOMPARE(line.count(), moves + 1);
    QCOMPARE(QLineF(fill.start(), fill.end()),
             backdropGradientLine(QRectF(0, -630, 820, 680), kBackdropAngle));
    inputs.mode = ThemeMode::dark;
    theme.setInputs(inputs);
    QCOMPARE(fill.color0(), colorOver(theme.backdropGradient().colors[0], theme.surface()));
}

void TestAppColorScheme::themeFollowsModeAndAccent() {
    Theme theme(nullptr);
    theme.setAnimationMs(0);
    QSignalSpy brightness(&theme, &Theme::brightnessChanged);
    ThemeInputs inputs;
    inputs.mode = ThemeMode::system;
    theme.setInputs(inputs);
    QVERIFY(!theme.dark());  // system without a portal answer: light
    inputs.systemPrefersDark = true;
    theme.setInputs(inputs);
    QVERIFY(theme.dark());
    inputs.mode = ThemeMode::light;
    theme.setInputs(inputs);
    QVERIFY(!theme.dark());
    QCOMPARE(brightness.count(), 2);
    inputs.mode = ThemeMode::dark;
    inputs.accent = 0xFF2E7D32;
    theme.setInputs(inputs);
    const AppColorScheme expected =
        buildAppColorScheme(Brightness::dark, QColor(0x2E7D32), std::nullopt);
    QCOMPARE(theme.primary(), expected[ColorRole::primary]);
    QCOMPARE(theme.surface(), expected[ColorRole::surface]);
    QCOMPARE(theme.overlayAccent(), expected[ColorRole::primary]);
    QCOMPARE(theme.floatingButton(), expected[ColorRole::primaryContainer]);
    QCOMPARE(theme.elevatedSurface(),
             tintedSurface(expected[ColorRole::surface], expected[ColorRole::primary], 3));
    QVERIFY(std::abs(theme.disabledText().alphaF() - 0.5) < 0.01);
    QCOMPARE(theme.disabledText().rgb(), expected[ColorRole::onSurface].rgb());
}

void TestAppColorScheme::themeAnimatesTowardsANewScheme() {
    Theme theme(nullptr);
    ThemeInputs inputs;
    inputs.mode = ThemeMode::light;
    theme.setInputs(inputs);
    const QColor lightSurface = theme.surface();
    inputs.mode = ThemeMode::dark;
    theme.setInputs(inputs);
    // The target is dark at once, the colours get there over 200 ms.
    QVERIFY(theme.dark());
    QCOMPARE(theme.surface(), lightSurface);
    const QColor darkSurface = theme.targetScheme()[ColorRole::surface];
    QTRY_COMPARE_WITH_TIMEOUT(theme.surface(), darkSurface, 2000);
}

QTEST_MAIN(TestAppColorScheme)
#include "tst_app_color_scheme.moc"
