#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace vf::host {

// How Qt Quick draws the windows of this process. Without a GPU (a platform
// without one, or an OpenGL that rasterises on the CPU) Qt Quick's software
// renderer draws a frame in less time and memory than OpenGL on the CPU;
// with a GPU Qt's defaults stay. The software renderer keeps Qt's basic
// render loop: its threaded loop draws on a thread of its own while the GUI
// thread frees items and lays out text, and Qt 6.4's shapes and glyph
// caches are not safe against that (use after free, a corrupted heap). The
// user's own choice through Qt's variables (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND, QSG_RENDER_LOOP) always wins over ours.
struct RendererChoice {
    // QQuickWindow::setGraphicsApi(QSGRendererInterface::Software).
    bool software = false;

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

// The GL renderer's name is kept between starts, so that a later start in
// the same circumstances does not ask again. The key of an answer: the
// platform, display and driver variables, and the facts of the machine
// below.
QString rendererCacheKey(const QProcessEnvironment& environment, const QStringList& facts);

// The graphics device nodes of this machine (/dev/dri and /dev/nvidia*),
// sorted, each with whether this user may open it: a driver installed, a
// card added or a group joined changes them.
QStringList graphicsDeviceNodes();

// What else decides the answer: the device nodes, the platform asked for on
// the command line (-platform), Qt's version and this boot of the machine,
// so that a driver updated and the machine restarted asks again.
QStringList rendererCacheFacts(int argc, char** argv);

// The kept answer as stored, and read back: the renderer's name kept for
// that key, or nothing for another key or a damaged entry.
QByteArray rendererCacheEntry(const QString& key, const QString& glRenderer);
std::optional<QString> cachedGlRenderer(const QByteArray& entry, const QString& key);

// Where the answer is kept: a file in the user's cache folder of the
// application names already set; empty (nothing kept) while the program
// has no name yet.
QString rendererCachePath();

// Asks for the GL renderer's name in a child process, so that the driver
// the question loads (llvmpipe maps LLVM) stays out of this process when the
// answer is "no GPU". Started before the application object exists, while
// the process has one thread, and read once before the first Qt Quick
// window; the program works meanwhile.
class GlRendererProbe {
  public:
    // Starts the child when the environment leaves the choice to us, the
    // requested platform may have a GPU and no answer is kept for this
    // display and these devices.
    GlRendererProbe(int argc, char** argv);
    ~GlRendererProbe();
    GlRendererProbe(const GlRendererProbe&) = delete;
    GlRendererProbe& operator=(const GlRendererProbe&) = delete;

    // The kept answer, or the child's (empty when it made no context or was
    // not asked); a child's answer is kept for the next start.
    QString result();

  private:
    qint64 child_ = -1;
    int readEnd_ = -1;
    QString key_;
    QString cachePath_;
    std::optional<QString> answer_;
};

// Decides and applies the choice for this process: after the application
// object exists, before the first Qt Quick window.
RendererChoice applyRendererChoice(GlRendererProbe& probe);

}  // namespace vf::host
