#pragma once

#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QSize>
#include <functional>
#include <optional>

#include "app/desktop/window_manager.h"

namespace vf {

class PersistenceService;

inline constexpr QSize kMinimumWindowSize{400, 500};
inline constexpr QSize kLargestDefaultWindowSize{820, 680};

// The stored size and position of the main window; either may be absent.
struct WindowDimensions {
    std::optional<QSize> size;
    std::optional<QPoint> position;

    friend bool operator==(const WindowDimensions&, const WindowDimensions&) = default;
};

// `window_dimensions` when it is a JSON object whose x, y, width and height
// are all numbers; else the older keys (a size only when both of its keys
// exist, a position likewise).
WindowDimensions readWindowDimensions(const PersistenceService& persistence);

// The JSON text stored under `window_dimensions`: {"x":…,"y":…,"width":…,"height":…}
// with the numbers written as doubles.
QString windowDimensionsJson(QPoint position, QSize size);

// Whether the point lies on one of the displays' visible areas; the left
// and top edges count as inside, the right and bottom ones do not. An
// absent point lies on none.
bool liesOnDisplay(const std::optional<QPoint>& point, const QList<DisplayInfo>& displays);

// The size of a first start on this primary display: its visible area
// (or full size) bounded to 820 × 680, and at least 400 × 500.
QSize defaultWindowSize(const DisplayInfo& primary);

// Where the main window's geometry is kept, over the settings store.
class WindowGeometryStore {
  public:
    WindowGeometryStore(PersistenceService& persistence, const DisplayQuery& displays)
        : persistence_(persistence), displays_(displays) {}

    PersistenceService& persistence() const { return persistence_; }
    const DisplayQuery& displays() const { return displays_; }

    bool isOnDisplay(const std::optional<QPoint>& point) const;
    QCoro::Task<> saveWindowDimensions(QPoint position, QSize size);

  private:
    PersistenceService& persistence_;
    const DisplayQuery& displays_;
};

// Before the window is first shown: the minimum size, then the stored size
// and position when the position lies on a display, else the default size
// and `centre` (whose outcome is ignored). Where positions cannot be set,
// only the size is applied. Window-manager and display failures reach the
// caller.
QCoro::Task<> restoreWindowGeometry(WindowGeometryStore& store, WindowManager& window,
                                    std::function<QCoro::Task<>()> centre);

}  // namespace vf
