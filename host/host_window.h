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

}  // namespace vf::host
