#include "host/host_main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibrary>
#include <QPixmap>
#include <QPointer>
#include <QQmlEngine>
#include <cstdio>

#include "app/base/host_api.h"
#include "build_constants.h"
#include "host/command_line.h"
#include "host/host_channel_impl.h"
#include "host/host_window.h"
#include "host/renderer_choice.h"
#include "host/teardown_watchdog.h"

namespace vf::host {

namespace {

// How long the window's and the application object's ends may take after
// the event loop: a few milliseconds when nothing waits. VF_TEARDOWN_BOUND_MS
// sets another bound, for a sanitizer run whose teardown is slow and whose
// leak check runs at the very end.
std::chrono::milliseconds teardownBound() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VF_TEARDOWN_BOUND_MS", &ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 3000);
}

void reportStartFailure(const QString& text) {
    // No logger exists before the application library runs.
    std::fprintf(stderr, "lumenhost: %s\n", text.toLocal8Bit().constData());
}

void printToStandardOutput(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// The bundled icon, read as the PNG it is: a reader left to find the format
// itself loads and asks every image plug-in first.
QIcon bundledIcon() {
    QImageReader reader(QStringLiteral(":/host/app_icon_256.png"), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The icon theme's copy of the installed icon, else the bundled one.
void setApplicationIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral(VF_DESKTOP_ID));
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        icon = bundledIcon();
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace

QStringList collectUtf8Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromUtf8(argv[i]);
    }
    return arguments;
}

QString applicationLibraryPath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("data/libapp.so"));
}

int runHost(int argc, char** argv) {
    const QStringList arguments = collectUtf8Arguments(argc, argv);
    switch (commandLineRequest(arguments)) {
        case CommandLineRequest::help:
            printToStandardOutput(
                helpText(argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                  : QStringLiteral(VF_LAUNCHER_NAME)));
            return kExitOk;
        case CommandLineRequest::version:
            printToStandardOutput(versionText());
            return kExitOk;
        case CommandLineRequest::run:
            break;
    }

    QCoreApplication::setApplicationName(QStringLiteral(VF_PRODUCT_NAME));
    QCoreApplication::setOrganizationName(QStringLiteral(VF_COMPANY_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(VF_PRODUCT_VERSION));
    // The menu entry's id: the desktop groups the window with that entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(VF_DESKTOP_ID));
    // What the platform reports decides how the window draws; asked now,
    // answered while the library loads.
    GlRendererProbe rendererProbe(argc, argv);

    // Declared first, so it is destroyed last: it bounds every step after
    // the event loop, the window's and the application object's ends among
    // them.
    TeardownWatchdog teardown;
    QApplication app(argc, argv);
    // Hiding the window (to the tray) must not end the program; only the
    // window's destruction does.
    QApplication::setQuitOnLastWindowClosed(false);

    QLibrary library(applicationLibraryPath(QCoreApplication::applicationDirPath()));
    if (!library.load()) {
        reportStartFailure(library.errorString());
        return kExitStartFailed;
    }
    auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        reportStartFailure(library.errorString());
        return kExitStartFailed;
    }

    QQmlEngine engine;
    applyRendererChoice(rendererProbe);
    QPointer<HostWindow> window = new HostWindow();
    window->create();
    if (!window->handle()) {
        reportStartFailure(QStringLiteral("the main window cannot be created"));
        delete window.data();
        return kExitStartFailed;
    }
    QObject::connect(window, &QObject::destroyed, &app, [] { QCoreApplication::exit(kExitOk); });
    // The icon is looked up and read once the first frame is up, off the way
    // to it, and queued once more from there, so that what else waited for
    // that frame (the application's services) starts first; the window
    // manager takes the icon whenever it comes.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&app] { QMetaObject::invokeMethod(&app, &setApplicationIcon, Qt::QueuedConnection); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    HostChannelImpl channel(window.data());

    HostStartup startup;
    startup.apiVersion = kHostApiVersion;
    startup.arguments = arguments;
    startup.engine = &engine;
    startup.window = window.data();
    startup.channel = &channel;
    if (!entry(&startup)) {
        reportStartFailure(QStringLiteral("the application did not start"));
        delete window.data();
        return kExitStartFailed;
    }
    const int code = QApplication::exec();
    teardown.arm(code, teardownBound());
    // Still there when the application ended the loop itself.
    if (window) {
        releaseWindowAfterLoop(window.data());
    }
    return code;
}

}  // namespace vf::host
