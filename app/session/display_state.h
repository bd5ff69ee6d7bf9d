#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "app/session/gallery_presentation.h"
#include "app/settings/slideshow_transition_type.h"

namespace vf {

// The playback state of one show. The display owns it; a source keeps the
// last copy it received.
struct GalleryDisplayState {
    // Display position of the shown photo: an index into shuffleOrder while
    // shuffle is on, else an item index. A peer may send any value: read it
    // through shownSlide, never index items with it directly.
    int currentIndex = 0;
    bool playing = false;
    int intervalSeconds = 5;
    bool loop = true;
    SlideshowTransitionType transitionType = SlideshowTransitionType::slide;
    bool fullscreen = false;
    qint64 revision = 0;  // +1 per applied command; lower revisions are stale
    bool shuffle = false;
    // While shuffle is on: position i shows item shuffleOrder[i]; else empty.
    QList<int> shuffleOrder;
    qint64 orderRevision = 0;  // +1 per change of the order

    friend bool operator==(const GalleryDisplayState&, const GalleryDisplayState&) = default;
    QString toString() const;
};

// All ten fields equal, the orders element by element.
inline bool sameDisplayState(const GalleryDisplayState& a, const GalleryDisplayState& b) {
    return a == b;
}

// The state a show starts with: position 0, the presentation's options,
// full screen only when asked for and possible here, shuffle off.
GalleryDisplayState displayStateFromPresentation(const GalleryPresentation& presentation,
                                                 bool fullscreenPossible);

// The display position showing the item: the index itself without shuffle,
// the first position holding it with shuffle, -1 when none does.
int positionOfItem(const GalleryDisplayState& state, int itemIndex);

// The item shown at a position of a show of n items, or none when the
// position lies outside 0..n-1. A shuffle order that does not fit n items
// maps positions to themselves.
std::optional<int> itemIndexAtPosition(const GalleryDisplayState& state, int position, int n);

// Where a show of n items stands: currentIndex clamped into 0..n-1 and the
// item at that position. None for n = 0. Every use of currentIndex to pick
// an item goes through here, because a peer's state may carry any index.
struct ShownSlide {
    int position = 0;
    int itemIndex = 0;
    friend bool operator==(const ShownSlide&, const ShownSlide&) = default;
};
std::optional<ShownSlide> shownSlide(const GalleryDisplayState& state, qsizetype n);

}  // namespace vf
