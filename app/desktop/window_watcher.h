#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/clock.h"

namespace vf {

class WindowGeometryStore;
class WindowManager;

// Watches the main window: a move or resize schedules a geometry save 300 ms
// after the last one (none while a close is being handled; the moves and
// sizes of full screen are not the window's own and are ignored), and a close
// request that prevent-close holds back goes to the close handler. It holds
// the closing flag of that handling.
class WindowWatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kSaveDelayMs = 300;

    WindowWatcher(WindowManager& window, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~WindowWatcher() override;

    // Until a store is given, saving is skipped.
    void setGeometryStore(std::shared_ptr<WindowGeometryStore> store) { store_ = std::move(store); }
    void setCloseHandler(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    bool closing() const { return closing_; }
    void setClosing(bool closing) { closing_ = closing; }

    // Whether the window is active, or stopped being so at most `ms` ago.
    bool activeWithin(qint64 ms) const;

    // The ends of a move and of a resize.
    void windowMoved();
    void windowResized();

    // Restarts the 300 ms save timer, unless a close is being handled.
    void scheduleGeometrySave();
    void cancelGeometrySave() { saveTimer_.reset(); }
    bool geometrySavePending() const { return saveTimer_ != nullptr; }

    // Writes the last known (else the current) position and size, when the
    // position lies on a display. Throws what the window or the store threw.
    QCoro::Task<> persistWindowGeometry();

    // Watches a window's events: moves, resizes and held-back close requests.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> runTimedSave();

    WindowManager& window_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<WindowGeometryStore> store_;
    std::function<void()> onClose_;
    std::unique_ptr<Timer> saveTimer_;
    std::optional<QPoint> lastPosition_;
    std::optional<QSize> lastSize_;
    std::optional<qint64> deactivatedAtMs_;
    bool closing_ = false;
};

}  // namespace vf
