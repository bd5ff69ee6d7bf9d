#include "app/session/display_edge.h"

#include <algorithm>
#include <cmath>

namespace vf {

int selectDisplayEdge(qint64 wanted) {
    for (const int edge : kDisplayEdges) {
        if (edge >= wanted) {
            return edge;
        }
    }
    return kDisplayEdges.back();
}

int displayEdgeForScreen(const std::optional<ScreenMetrics>& metrics) {
    const ScreenMetrics m = metrics.value_or(ScreenMetrics{});
    // llround rounds halves away from zero.
    const qint64 w = std::llround(m.width * m.devicePixelRatio);
    const qint64 h = std::llround(m.height * m.devicePixelRatio);
    return selectDisplayEdge(std::max(w, h));
}

int displayEdgeForShow(const std::optional<ScreenMetrics>& metrics, bool fullScreen) {
    if (!fullScreen || !metrics || metrics->screenWidth <= 0 || metrics->screenHeight <= 0) {
        return displayEdgeForScreen(metrics);
    }
    ScreenMetrics presented = *metrics;
    presented.width = metrics->screenWidth;
    presented.height = metrics->screenHeight;
    return displayEdgeForScreen(presented);
}

}  // namespace vf
