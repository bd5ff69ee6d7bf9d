#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vf::host {

// How Qt Quick draws the windows of this process. Without a GPU (a platform
// without one, or an OpenGL that rasterises on the CPU) Qt Quick's software
// renderer with its threaded render loop draws a frame in less time and
// memory than OpenGL on the CPU; with a GPU Qt's defaults stay. The user's
// own choice through Qt's variables (QT_QUICK_BACKEND, QSG_RHI_BACKEND,
// QSG_RENDER_LOOP) always wins over ours.
struct RendererChoice {
    // QQuickWindow::setGraphicsApi(QSGRendererInterface::Software).
    bool software = false;
    // QSG_RENDER_LOOP=threaded.
    bool threadedRenderLoop = false;

    bool operator==(const RendererChoice&) const = default;
};

// Whether the choice needs the GL renderer's name: the user forced no
// renderer and the platform may have a GPU.
bool needsGlRenderer(const QProcessEnvironment& environment, const QString& platformName);

// Whether an OpenGL renderer's name (GL_RENDERER) is one that rasterises on
// the CPU.
bool isCpuGlRenderer(const QString& glRenderer);

// The choice for the platform Qt loaded (QGuiApplication::platformName())
// and the renderer its OpenGL reports (empty when it was not asked or no
// context could be made).
RendererChoice chooseRenderer(const QProcessEnvironment& environment, const QString& platformName,
                              const QString& glRenderer);

// Asks for the GL renderer's name in a child process, so that the driver
// the question loads (llvmpipe maps LLVM) stays out of this process when the
// answer is "no GPU". Started before the application object exists, while
// the process has one thread, and read once before the first Qt Quick
// window; the program works meanwhile.
class GlRendererProbe {
  public:
    // Starts the child when the environment leaves the choice to us and
    // the requested platform may have a GPU.
    GlRendererProbe(int argc, char** argv);
    ~GlRendererProbe();
    GlRendererProbe(const GlRendererProbe&) = delete;
    GlRendererProbe& operator=(const GlRendererProbe&) = delete;

    // The child's answer (empty when it made no context or was not asked).
    QString result();

  private:
    qint64 child_ = -1;
    int readEnd_ = -1;
};

// Decides and applies the choice for this process: after the application
// object exists, before the first Qt Quick window.
RendererChoice applyRendererChoice(GlRendererProbe& probe);

}  // namespace vf::host
