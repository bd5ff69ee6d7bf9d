#pragma once

#include <QCoroTask>

#include "app/base/host_channel.h"

class QWindow;

namespace vf {

// What `appWindowIsOnTop` asks the window manager about the main window.
class AppWindowQueries {
  public:
    virtual ~AppWindowQueries() = default;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFocused() const = 0;
};

// The queries answered by a QWindow (a missing window is neither visible
// nor focused).
class QWindowQueries : public AppWindowQueries {
  public:
    explicit QWindowQueries(QWindow* window) : window_(window) {}
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isFocused() const override;

  private:
    QWindow* window_;
};

// Whether the main window is on top: false when hidden or minimised
// (without asking the host), the host's answer otherwise (null counting as
// false), and whether the window has the focus when the host cannot tell.
// The window queries must outlive the call.
QCoro::Task<bool> appWindowIsOnTop(HostChannel* channel, const AppWindowQueries& window);

// Asks the host to centre the main window; every outcome is ignored.
QCoro::Task<> centerAppWindow(HostChannel* channel);

// The same two calls against the host environment's channel and main window.
QCoro::Task<bool> appWindowIsOnTop();
QCoro::Task<> centerAppWindow();

}  // namespace vf
