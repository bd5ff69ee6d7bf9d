#include "app/ui/showcontrols/thumbnail_strip_logic.h"

#include <algorithm>
#include <cmath>

namespace vf {

double stripEdgeSpace(double width, double startInset, double endInset, int itemCount) {
    const double available = std::max(0.0, width - startInset - endInset);
    return std::max(0.0, (available - itemCount * kStripThumbnailStep) / 2);
}

StripScroll stripScrollIntoView(std::optional<int> previous, int current, int itemCount,
                                const StripViewport& viewport) {
    if (itemCount <= 0) {
        return {};
    }
    const bool backward = previous && current < *previous;
    const int first = backward ? std::max(current - 1, 0) : current;
    const int last = backward ? current : std::min(current + 1, itemCount - 1);
    const double needEnd = last * kStripThumbnailStep + viewport.startInset + kStripThumbnailWidth +
                           viewport.endInset - viewport.width;
    const double needStart = first * kStripThumbnailStep;
    const double offset = viewport.offset;
    if (needEnd <= offset && offset <= needStart) {
        return {};
    }
    double target = backward ? std::max(needStart, needEnd) : std::min(needEnd, needStart);
    target = std::clamp(target, 0.0, std::max(0.0, viewport.maxOffset));
    const double distance = std::abs(target - offset);
    if (distance < 0.5) {
        return {};
    }
    StripScroll scroll;
    scroll.move = true;
    scroll.target = target;
    scroll.animate = distance <= kStripJumpViewports * viewport.width;
    return scroll;
}

ThumbnailStripLogic::ThumbnailStripLogic(QObject* parent) : QObject(parent) {
    changes_.track();
}

void ThumbnailStripLogic::setItemCount(int count) {
    if (count != itemCount_) {
        itemCount_ = count;
        changes_.notify();
    }
}

void ThumbnailStripLogic::setAvailableWidth(double width) {
    if (width != width_) {
        width_ = width;
        changes_.notify();
    }
}

void ThumbnailStripLogic::setStartInset(double inset) {
    if (inset != startInset_) {
        startInset_ = inset;
        changes_.notify();
    }
}

void ThumbnailStripLogic::setEndInset(double inset) {
    if (inset != endInset_) {
        endInset_ = inset;
        changes_.notify();
    }
}

double ThumbnailStripLogic::edgeSpace() const {
    return stripEdgeSpace(width_, startInset_, endInset_, itemCount_);
}

bool ThumbnailStripLogic::noteLayout(int position, qint64 orderRevision, double width) {
    if (lastPosition_ == position && lastOrderRevision_ == orderRevision && lastWidth_ == width) {
        return false;
    }
    previousForScroll_ = lastOrderRevision_ == orderRevision ? lastPosition_ : std::nullopt;
    positionForScroll_ = position;
    lastPosition_ = position;
    lastOrderRevision_ = orderRevision;
    lastWidth_ = width;
    return true;
}

StripScroll ThumbnailStripLogic::scrollIntoView(double viewportWidth, double offset,
                                                double maxOffset) const {
    StripViewport viewport;
    viewport.width = viewportWidth;
    viewport.offset = offset;
    viewport.maxOffset = maxOffset;
    // The insets of the row: those given plus the centring space.
    viewport.startInset = startInset_ + edgeSpace();
    viewport.endInset = endInset_ + edgeSpace();
    return stripScrollIntoView(previousForScroll_, positionForScroll_, itemCount_, viewport);
}

}  // namespace vf
