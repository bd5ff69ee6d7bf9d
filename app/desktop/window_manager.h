#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <optional>
#include <stdexcept>

class QQuickWindow;

namespace vf {

// The main window as the desktop code drives it: the platform's window
// manager seen through the few operations start-up, the watcher, the tray
// and quitting need. Positions and sizes are logical pixels of the client
// area. Every operation may throw (WindowUnavailable when the window is gone).
class WindowManager {
  public:
    virtual ~WindowManager() = default;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isActive() const = 0;
    // Full screen (a show presents itself so); its geometry is not the
    // window's own.
    virtual bool isFullScreen() const = 0;

    // Shown, raised and active; a minimised window is restored first. Its
    // state stays as it is otherwise: a full-screen window stays so.
    virtual void show() = 0;
    virtual void restore() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;

    virtual void setMinimumSize(QSize size) = 0;
    virtual void setSize(QSize size) = 0;
    virtual QSize size() const = 0;
    // False where positions can be neither read nor set (Wayland).
    virtual bool positionsSupported() const = 0;
    virtual void setPosition(QPoint position) = 0;
    virtual QPoint position() const = 0;

    // While on, a close request reaches the close handling instead of
    // closing the window.
    virtual void setPreventClose(bool on) = 0;
    virtual bool preventClose() const = 0;
    // The window goes away; the host program ends with it.
    virtual void destroy() = 0;

    // The frame's light or dark look, where the platform has one.
    virtual void setDarkFrame(bool dark) = 0;
};

class WindowUnavailable : public std::runtime_error {
  public:
    WindowUnavailable() : std::runtime_error("The main window does not exist") {}
};

// The host's main window.
class QtWindowManager : public WindowManager {
  public:
    explicit QtWindowManager(QQuickWindow* window);

    bool isVisible() const override;
    bool isMinimized() const override;
    bool isActive() const override;
    bool isFullScreen() const override;
    void show() override;
    void restore() override;
    void focus() override;
    void hide() override;
    void minimize() override;
    void setMinimumSize(QSize size) override;
    void setSize(QSize size) override;
    QSize size() const override;
    bool positionsSupported() const override;
    void setPosition(QPoint position) override;
    QPoint position() const override;
    void setPreventClose(bool on) override { preventClose_ = on; }
    bool preventClose() const override { return preventClose_; }
    void destroy() override;
    void setDarkFrame(bool dark) override;

  private:
    QQuickWindow& checked() const;

    QPointer<QQuickWindow> window_;
    bool preventClose_ = false;
};

// One display as the display query reports it: its full size, and where
// its visible area (without panels) lies, when the platform tells.
struct DisplayInfo {
    QSize size;
    std::optional<QPoint> visiblePosition;
    std::optional<QSize> visibleSize;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

class DisplayQuery {
  public:
    virtual ~DisplayQuery() = default;
    // Throws when there is no display.
    virtual DisplayInfo primary() const = 0;
    virtual QList<DisplayInfo> all() const = 0;
};

// The screens Qt knows, in logical pixels.
class ScreenDisplayQuery : public DisplayQuery {
  public:
    DisplayInfo primary() const override;
    QList<DisplayInfo> all() const override;
};

}  // namespace vf
