#include "app/ui/devices/devices_layout.h"

#include <algorithm>

namespace vf {

namespace {
constexpr double kMaxContentWidth = 500;
constexpr double kMinSide = 16;
}  // namespace

DevicesLayout DevicesLayout::forWidths(double windowWidth, double pageWidth) {
    DevicesLayout layout;
    layout.wide = windowWidth >= kWideFrom;
    layout.roomy = layout.wide || pageWidth >= kRoomyFrom;
    if (!layout.roomy) {
        return layout;
    }
    const double centring = std::max(0.0, (pageWidth - kMaxContentWidth) / 2);
    layout.sidePadding = std::max(centring, kMinSide);
    layout.verticalPadding = layout.wide ? 16 : 8;
    layout.tileRadius = 16;
    layout.cardSideMargin = 0;
    layout.cardTopMargin = 0;
    layout.cardBottomMargin = 8;
    return layout;
}

}  // namespace vf
