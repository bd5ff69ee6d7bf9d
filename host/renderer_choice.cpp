#include "host/renderer_choice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <csignal>

namespace vf::host {

namespace {

// The variables through which a user picks Qt Quick's scene graph backend.
bool userChoseBackend(const QProcessEnvironment& environment) {
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        if (!environment.value(QString::fromLatin1(name)).isEmpty()) {
            return true;
        }
    }
    return false;
}

// Platforms that draw into memory, without OpenGL.
bool isPlatformWithoutGpu(const QString& platformName) {
    static const QStringList names{QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                   QStringLiteral("vnc"), QStringLiteral("linuxfb")};
    return names.contains(platformName);
}

}  // namespace

bool needsGlRenderer(const QProcessEnvironment& environment, const QString& platformName) {
    return !userChoseBackend(environment) && !isPlatformWithoutGpu(platformName);
}

bool isCpuGlRenderer(const QString& glRenderer) {
    // Mesa's rasterisers: llvmpipe, softpipe and the classic swrast.
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"),
                                   QStringLiteral("software rasterizer")};
    for (const QString& name : names) {
        if (glRenderer.contains(name, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

RendererChoice chooseRenderer(const QProcessEnvironment& environment, const QString& platformName,
                              const QString& glRenderer) {
    RendererChoice choice;
    if (userChoseBackend(environment)) {
        choice.software = false;
    } else {
        // No OpenGL context at all draws nothing with Qt's default either.
        choice.software = isPlatformWithoutGpu(platformName) || glRenderer.isEmpty() ||
                          isCpuGlRenderer(glRenderer);
    }
    return choice;
}

QString rendererCacheKey(const QProcessEnvironment& environment, const QStringList& facts) {
    QStringList parts;
    // The platform and display, and what points OpenGL at another driver.
    for (const char* name :
         {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DISPLAY", "WAYLAND_DISPLAY",
          "LIBGL_ALWAYS_SOFTWARE", "DRI_PRIME", "__GLX_VENDOR_LIBRARY_NAME",
          "__EGL_VENDOR_LIBRARY_FILENAMES", "MESA_LOADER_DRIVER_OVERRIDE", "GALLIUM_DRIVER"}) {
        parts << QString::fromLatin1(name) + QLatin1Char('=') +
                     environment.value(QString::fromLatin1(name));
    }
    parts << facts;
    return parts.join(QLatin1Char(';'));
}

QStringList graphicsDeviceNodes() {
    QStringList nodes;
    auto add = [&nodes](const QString& path, const QString& name) {
        const bool usable = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
        nodes << name + (usable ? QStringLiteral(":rw") : QStringLiteral(":-"));
    };
    for (const QString& name : QDir(QStringLiteral("/dev/dri")).entryList(QDir::System)) {
        add(QStringLiteral("/dev/dri/") + name, QStringLiteral("dri/") + name);
    }
    for (const QString& name :
         QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia*")}, QDir::System)) {
        add(QStringLiteral("/dev/") + name, name);
    }
    nodes.sort();
    return nodes;
}

QStringList rendererCacheFacts(int argc, char** argv) {
    QString platform;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc) {
            platform = QString::fromLocal8Bit(argv[i + 1]);
        } else if (argument.startsWith("-platform=") || argument.startsWith("--platform=")) {
            platform = QString::fromLocal8Bit(argument.mid(argument.indexOf('=') + 1));
        }
    }
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QString bootId =
        boot.open(QIODevice::ReadOnly) ? QString::fromLatin1(boot.readAll().trimmed()) : QString();
    return {QStringLiteral("devices=") + graphicsDeviceNodes().join(QLatin1Char(',')),
            QStringLiteral("platform=") + platform,
            QStringLiteral("qt=") + QString::fromLatin1(qVersion()),
            QStringLiteral("boot=") + bootId};
}

QByteArray rendererCacheEntry(const QString& key, const QString& glRenderer) {
    return QJsonDocument(QJsonObject{{QStringLiteral("key"), key},
                                     {QStringLiteral("glRenderer"), glRenderer}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QString> cachedGlRenderer(const QByteArray& entry, const QString& key) {
    const QJsonObject object = QJsonDocument::fromJson(entry).object();
    const QJsonValue renderer = object.value(QStringLiteral("glRenderer"));
    if (object.value(QStringLiteral("key")).toString() != key || !renderer.isString()) {
        return std::nullopt;
    }
    return renderer.toString();
}

QString rendererCachePath() {
    if (QCoreApplication::applicationName().isEmpty()) {
        return {};
    }
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/gl-renderer.json");
}

namespace {

constexpr int kProbeAnswerMs = 3000;
// A kept answer is a short line; anything longer is not one.
constexpr qint64 kMaxCacheEntryBytes = 4096;

std::optional<QString> readKeptAnswer(const QString& path, const QString& key) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return cachedGlRenderer(file.read(kMaxCacheEntryBytes), key);
}

// Keeps the answer for the next start; a start that cannot write it asks
// again next time.
void keepAnswer(const QString& path, const QString& key, const QString& glRenderer) {
    if (path.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(rendererCacheEntry(key, glRenderer));
        file.commit();
    }
}

// GL_RENDERER of a context made on an offscreen surface, or empty when the
// platform makes none.
QString glRendererOfThisProcess() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
        return {};
    }
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromUtf8(name) : QString();
    context.doneCurrent();
    return renderer;
}

[[noreturn]] void runProbeChild(int argc, char** argv, int writeEnd) {
    // Qt's own output and the system's crash handling for what the child
    // meets (no display, a failing driver), not handlers of the parent's.
    qInstallMessageHandler(nullptr);
    for (const int crash : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        ::signal(crash, SIG_DFL);
    }
    int childArgc = argc;
    QGuiApplication app(childArgc, argv);
    const QByteArray renderer = glRendererOfThisProcess().toUtf8();
    qsizetype written = 0;
    while (written < renderer.size()) {
        const ssize_t n =
            ::write(writeEnd, renderer.constData() + written, size_t(renderer.size() - written));
        if (n <= 0) {
            break;
        }
        written += n;
    }
    // No destructors or exit handlers of the parent's state.
    ::_exit(0);
}

}  // namespace

GlRendererProbe::GlRendererProbe(int argc, char** argv) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!needsGlRenderer(environment, environment.value(QStringLiteral("QT_QPA_PLATFORM")))) {
        return;
    }
    key_ = rendererCacheKey(environment, rendererCacheFacts(argc, argv));
    cachePath_ = rendererCachePath();
    answer_ = readKeptAnswer(cachePath_, key_);
    if (answer_) {
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        runProbeChild(argc, argv, ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return;
    }
    child_ = pid;
    readEnd_ = ends[0];
}

GlRendererProbe::~GlRendererProbe() {
    result();
}

QString GlRendererProbe::result() {
    if (answer_) {
        return *answer_;
    }
    if (child_ <= 0) {
        return {};
    }
    QByteArray answer;
    bool answered = true;
    if (readEnd_ >= 0) {
        char buffer[256];
        // A driver that hangs in the child must not hold up the start: after
        // a while without an answer, no GPU is assumed.
        pollfd ready{readEnd_, POLLIN, 0};
        for (;;) {
            if (::poll(&ready, 1, kProbeAnswerMs) <= 0) {
                ::kill(pid_t(child_), SIGKILL);
                answered = false;
                break;
            }
            const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
            if (n > 0) {
                answer.append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(readEnd_);
        readEnd_ = -1;
    }
    int status = 0;
    const bool ended = ::waitpid(pid_t(child_), &status, 0) == pid_t(child_);
    child_ = -1;
    answer_ = QString::fromUtf8(answer);
    // Only a child that answered and ended on its own gave an answer worth
    // keeping: one that was killed or crashed is asked again next time.
    if (answered && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        keepAnswer(cachePath_, key_, *answer_);
    }
    return *answer_;
}

RendererChoice applyRendererChoice(GlRendererProbe& probe) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString platform = QGuiApplication::platformName();
    const QString glRenderer = probe.result();
    const RendererChoice choice = chooseRenderer(environment, platform, glRenderer);
    if (choice.software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return choice;
}

}  // namespace vf::host
