#include "app/ui/selection/selection_layout.h"

#include <algorithm>
#include <cmath>

namespace vf::selection_layout {

Strip strip(qreal width, int count) {
    Strip s;
    s.slotCount = std::max(0, int(std::floor((width + kStripSpacing) / kStripSlotWidth)));
    if (s.slotCount == 0 || count <= 0) {
        return s;
    }
    s.overflow = s.slotCount < count;
    s.shown = s.overflow ? std::max(0, s.slotCount - 1) : std::min(count, s.slotCount);
    s.hidden = count - s.shown;
    return s;
}

int listShown(int count, int rowFactor) {
    return std::min(count, kListRowsPerPage * std::max(1, rowFactor));
}

int gridColumns(qreal innerWidth) {
    return std::max(1, int(std::floor(std::max<qreal>(0, innerWidth) / kGridCellMinWidth)));
}

int gridShown(int count, int rowFactor, int columns) {
    return std::min(count, kGridRowsPerPage * std::max(1, rowFactor) * std::max(1, columns));
}

int hiddenCount(bool expanded, bool gridView, qreal contentWidth, int count, int rowFactor) {
    if (!expanded) {
        return 0;
    }
    const int shown =
        gridView ? gridShown(count, rowFactor, gridColumns(contentWidth - 2 * kGridPadding))
                 : listShown(count, rowFactor);
    return std::max(0, count - shown);
}

int listDropIndex(int from, qreal offset, qreal rowHeight, int count) {
    if (rowHeight <= 0 || count <= 0) {
        return from;
    }
    const int steps = int(std::lround(offset / rowHeight));
    const int target = std::clamp(from + steps, 0, count - 1);
    if (target == from) {
        return from;
    }
    // Below its old place, the row goes after the row it covers.
    return target > from ? target + 1 : target;
}

int listFinalIndex(int from, int newIndex) {
    return from < newIndex ? newIndex - 1 : newIndex;
}

std::pair<int, int> gridDropMove(int from, int onto) {
    return {from, from < onto ? onto + 1 : onto};
}

std::pair<int, int> listPrefetchRange(int count, int shown) {
    return {shown, std::min(count, shown + kListPrefetchRows)};
}

std::pair<int, int> gridPrefetchRange(int count, int shown, int columns) {
    return {shown, std::min(count, shown + kGridRowsPerPage * std::max(1, columns))};
}

}  // namespace vf::selection_layout
