#pragma once

#include <functional>
#include <optional>

namespace vf {

// The size of the application's window in logical pixels and its device
// pixel ratio, as the root navigator's screen context has them, and the
// logical size of the screen the window is on (0 by 0 when not known): what
// the window fills once it goes full screen.
struct ScreenMetrics {
    double width = 0;
    double height = 0;
    double devicePixelRatio = 1;
    double screenWidth = 0;
    double screenHeight = 0;
};

// What the layers below the screens may ask about them without showing
// anything: whether the screen stack is up (pages, dialogs and snack bars
// can show) and the window's metrics while the root navigator has a
// mounted context. Unset, there are no screens.
struct ViewContext {
    std::function<bool()> available;
    std::function<std::optional<ScreenMetrics>()> metrics;

    bool isAvailable() const { return available && available(); }
    std::optional<ScreenMetrics> screenMetrics() const {
        return metrics ? metrics() : std::nullopt;
    }
};

}  // namespace vf
