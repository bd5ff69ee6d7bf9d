#pragma once

#include <QtGlobal>
#include <utility>

namespace vf {

// The arithmetic of the selection panel: how many photos each layout
// shows for a width and a number of row pages, what stays hidden, where a
// drag lands and what is prefetched.
namespace selection_layout {

inline constexpr qreal kStripSlotWidth = 40;  // a 32-pixel thumbnail and 8 of space
inline constexpr qreal kStripSpacing = 8;
inline constexpr qreal kGridCellMinWidth = 124;
inline constexpr qreal kGridPadding = 8;  // left and right
inline constexpr int kListRowsPerPage = 5;
inline constexpr int kGridRowsPerPage = 2;
inline constexpr int kListPrefetchRows = 5;

// The strip of the collapsed panel: floor((W + 8) / 40) slots; on overflow
// the last slot holds the overflow icon.
struct Strip {
    int slotCount = 0;
    int shown = 0;
    int hidden = 0;  // counted by the overflow icon's tooltip
    bool overflow = false;

    friend bool operator==(const Strip&, const Strip&) = default;
};
Strip strip(qreal width, int count);

int listShown(int count, int rowFactor);
// max(1, floor(W / 124)) for the grid's inner width.
int gridColumns(qreal innerWidth);
int gridShown(int count, int rowFactor, int columns);

// The photos the expanded panel does not show, for the panel's content
// width; 0 while collapsed.
int hiddenCount(bool expanded, bool gridView, qreal contentWidth, int count, int rowFactor);

// A list row dragged from `from` and dropped with its middle `offset`
// pixels away from where it started, over rows `rowHeight` high: the new
// index counted before the row is taken out (0..count), as moveWorkingItem
// takes it; `from` itself when it does not move.
int listDropIndex(int from, qreal offset, qreal rowHeight, int count);
// The position the moved item ends at.
int listFinalIndex(int from, int newIndex);

// A grid cell `from` dropped on cell `onto`: the (from, to) of
// moveWorkingItem that lands the photo at `onto`.
std::pair<int, int> gridDropMove(int from, int onto);

// The range [first, end) of items to prefetch below what is shown.
std::pair<int, int> listPrefetchRange(int count, int shown);
std::pair<int, int> gridPrefetchRange(int count, int shown, int columns);

}  // namespace selection_layout

}  // namespace vf
