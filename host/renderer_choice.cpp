#include "host/renderer_choice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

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

QString probeGlRenderer() {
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

RendererChoice applyRendererChoice() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString platform = QGuiApplication::platformName();
    const QString glRenderer =
        needsGlRenderer(environment, platform) ? probeGlRenderer() : QString();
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
