#include "host/renderer_choice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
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

bool userChoseRenderLoop(const QProcessEnvironment& environment) {
    return !environment.value(QStringLiteral("QSG_RENDER_LOOP")).isEmpty();
}

bool userChoseSoftware(const QProcessEnvironment& environment) {
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        if (environment.value(QString::fromLatin1(name)) == QStringLiteral("software")) {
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
    const bool softwareInEffect = choice.software || userChoseSoftware(environment);
    choice.threadedRenderLoop = softwareInEffect && !userChoseRenderLoop(environment);
    return choice;
}

namespace {

constexpr int kProbeAnswerMs = 3000;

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
    QByteArray answer;
    if (readEnd_ >= 0) {
        char buffer[256];
        // A driver that hangs in the child must not hold up the start: after
        // a while without an answer, no GPU is assumed.
        pollfd ready{readEnd_, POLLIN, 0};
        for (;;) {
            if (::poll(&ready, 1, kProbeAnswerMs) <= 0) {
                ::kill(pid_t(child_), SIGKILL);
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
    if (child_ > 0) {
        ::waitpid(pid_t(child_), nullptr, 0);
        child_ = -1;
    }
    return QString::fromUtf8(answer);
}

RendererChoice applyRendererChoice(GlRendererProbe& probe) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString platform = QGuiApplication::platformName();
    const QString glRenderer = probe.result();
    const RendererChoice choice = chooseRenderer(environment, platform, glRenderer);
    if (choice.software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    if (choice.threadedRenderLoop) {
        // Read when the first Qt Quick window is made.
        qputenv("QSG_RENDER_LOOP", "threaded");
    }
    return choice;
}

}  // namespace vf::host
