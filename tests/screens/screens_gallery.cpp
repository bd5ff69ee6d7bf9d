// The screenshot harness's gallery: the root view in a window with one piece
// open that no screen shows yet (a dialog or a snack bar), saved as a PNG.
// With --grab-window it saves an X window of the display instead (the
// harness uses it for the running application).
//
//   vf_screens_gallery --piece confirm [--dark] [--accent 2E7D32]
//                      [--locale ar] --out confirm.png
//   vf_screens_gallery --grab-window <X window id> shell.png

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QScreen>
#include <QTimer>

#include "app/i18n/locale_settings.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const QString kMarkup = QStringLiteral("<b>Eve</b> &amp; <i>x</i>");

// Opens the piece; false for an unknown name.
bool openPiece(const QString& piece, test::ShellFixture& fixture) {
    QmlAppScreens& screens = *fixture.screens;
    QObject* context = fixture.shell;
    auto ignore = [context](auto task) {
        QCoro::connect(std::move(task), context, [](auto&&...) {});
    };
    if (piece == QStringLiteral("shell")) {
        return true;
    }
    if (piece == QStringLiteral("message") || piece == QStringLiteral("message-destructive")) {
        ignore(screens.showMessageDialog(kMarkup, kMarkup, QStringLiteral("OK"),
                                         piece == QStringLiteral("message-destructive")));
        return true;
    }
    if (piece == QStringLiteral("confirm")) {
        ignore(screens.showConfirmDialog(kMarkup, kMarkup));
        return true;
    }
    if (piece == QStringLiteral("text-input")) {
        ignore(screens.showTextInputDialog(kMarkup, QStringLiteral("Living room"),
                                           QStringLiteral("Name"), false));
        return true;
    }
    if (piece == QStringLiteral("error-bar")) {
        screens.showErrorSnackBar(kMarkup);
        return true;
    }
    if (piece == QStringLiteral("info-bar")) {
        screens.showInfoSnackBar(kMarkup);
        return true;
    }
    if (piece == QStringLiteral("info-bar-action")) {
        screens.showInfoSnackBar(kMarkup, SnackBarAction{QStringLiteral("Undo"), [] {}});
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_VARIANT")) {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    }
    QGuiApplication app(argc, argv);
    logging::setListener(&logging::printLogRecord);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    const QCommandLineOption pieceOption(QStringLiteral("piece"), QStringLiteral("what to open"),
                                         QStringLiteral("name"), QStringLiteral("shell"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("dark theme"));
    const QCommandLineOption accentOption(QStringLiteral("accent"), QStringLiteral("accent RRGGBB"),
                                          QStringLiteral("hex"));
    const QCommandLineOption localeOption(QStringLiteral("locale"), QStringLiteral("language tag"),
                                          QStringLiteral("tag"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG to write"),
                                       QStringLiteral("file"));
    const QCommandLineOption grabOption(QStringLiteral("grab-window"),
                                        QStringLiteral("save this X window (then the PNG path)"),
                                        QStringLiteral("id"));
    parser.addOptions({pieceOption, darkOption, accentOption, localeOption, outOption, grabOption});
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(grabOption)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const WId window = parser.value(grabOption).toULongLong();
        const QStringList rest = parser.positionalArguments();
        return screen && !rest.isEmpty() && screen->grabWindow(window).save(rest.first()) ? 0 : 1;
    }

    ThemeInputs inputs;
    inputs.mode = parser.isSet(darkOption) ? ThemeMode::dark : ThemeMode::light;
    if (parser.isSet(accentOption)) {
        inputs.accent = QColor(QStringLiteral("#") + parser.value(accentOption)).rgba();
    }
    if (parser.isSet(localeOption)) {
        const AppLocale locale =
            test::runTask(localeSettings().setLocaleRaw(parser.value(localeOption)));
        inputs.rightToLeft = toPlatformLocale(locale).textDirection() == Qt::RightToLeft;
    }
    test::ShellFixture fixture(inputs);
    if (!fixture.load() || !openPiece(parser.value(pieceOption), fixture)) {
        return 2;
    }
    const QString out = parser.value(outOption);
    // Let the dialogs' opening transitions end.
    QTimer::singleShot(900, &app, [&fixture, &app, out] {
        const bool saved = fixture.window.grabWindow().save(out);
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
