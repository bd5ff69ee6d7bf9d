/*
 * Decides which way a slide change moves and turns preparation counts into a fraction and its
 * percent label.
 */
#include "app/ui/slideshow/slideshow_view_rules.h"

#include <algorithm>
#include <cmath>

namespace vf {

void SlideDirection::advanceTo(int index, int count) {
    if (count <= 0) {
        return;
    }
    // The first index is only a reference; forward keeps its value.
    if (!lastIndex) {
        lastIndex = index;
        return;
    }
    if (index == *lastIndex) {
        return;
    }
    // Wrap-around goes before the plain comparison: of 5 slides, 4 to 0 is forward although the
    // index falls.
    if (*lastIndex == count - 1 && index == 0) {
        forward = true;
    } else if (*lastIndex == 0 && index == count - 1) {
        forward = false;
    } else {
        forward = index > *lastIndex;
    }
    lastIndex = index;
}

std::optional<double> preparingFraction(int done, int total) {
    if (total < 1) {
        return std::nullopt;
    }
    return std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
}

QString preparingPercentText(double fraction) {
    return QString::number(static_cast<int>(std::round(fraction * 100))) + QStringLiteral("%");
}

}  // namespace vf
