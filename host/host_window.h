#pragma once

#include <QQuickWindow>

namespace vf::host {

// The main window. It is created hidden; the application decides when it is
// shown. A close request that nobody holds back destroys the window, which
// ends the program.
class HostWindow : public QQuickWindow {
    Q_OBJECT
  public:
    static constexpr int kOriginX = 10;
    static constexpr int kOriginY = 10;
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 600;

    HostWindow();

  protected:
    bool event(QEvent* event) override;
};

// Releases the main window once the event loop has ended. The application
// has torn itself down with the loop's end, so nothing of it may run any
// more: no event, timer or socket is dispatched here, or a coroutine that
// still waited would resume into what is gone. The window is hidden first,
// so that a threaded render loop's thread has stopped drawing when its
// items and then the window go.
void releaseWindowAfterLoop(QQuickWindow* window);

}  // namespace vf::host
