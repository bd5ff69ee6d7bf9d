#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

namespace vf {

struct OutgoingGallerySession;

// The remote control's layout is wide only in a window wider than this.
inline constexpr double kRemoteNarrowUpTo = 500;
inline bool isWideRemoteLayout(double width) {
    return width > kRemoteNarrowUpTo;
}
// A fling on the preview counts from this speed, in logical pixels a second.
inline constexpr double kRemoteFlingSpeed = 150;

// The preview of the controls view keeps this aspect ratio (width : height)
// and is never drawn lower than kRemotePreviewMinHeight while the column is
// wide enough for that; the page scrolls below that.
inline constexpr double kRemotePreviewAspect = 1.6;
inline constexpr double kRemotePreviewMinHeight = 160;

// The preview's size in a column that wide, given the height left for it
// once the transport, the photo's information and the options are laid out
// above the strip: the column's full width while that fits, else lowered
// (and narrowed, keeping its ratio) until everything fits, but not below
// the minimum height.
QSizeF remotePreviewSize(double columnWidth, double roomHeight);

// Where the column does not fit even with the preview at its least height,
// the fold of the scrolling page would cut through one of the lines below
// the preview (the transport, a line of the photo's information, the
// options). The preview then takes the height that ends the view right
// after a whole line: the most lines that show whole with the preview no
// lower than kRemotePreviewFoldMinHeight and no taller than the column's
// width gives it. `lines` are the heights of those lines, top to bottom,
// each with the gap above it; `visibleHeight` is the height from the
// preview's top to the fold; `endMargin` is the space the column keeps
// below its last line. Where everything fits, this is
// remotePreviewSize(columnWidth, the room the lines leave).
inline constexpr double kRemotePreviewFoldMinHeight = 128;
QSizeF remotePreviewSize(double columnWidth, double visibleHeight, const QList<double>& lines,
                         double endMargin);

// Everything the controls view derives from a ready show: where it stands
// and which control is enabled. Navigation needs a reachable display that
// allows control and no shuffle on its way; the transport, the fling and
// shuffle need at least two photos.
struct RemoteControls {
    int itemCount = 0;
    int position = 0;   // currentIndex clamped to the photos
    int itemIndex = 0;  // the photo at that position
    bool controllable = false;
    bool navigable = false;
    bool nonMobileTarget = true;
    bool transportEnabled = false;  // previous, play-pause, next and the fling
    bool running = false;           // play-pause shows "Pause"
    bool optionsEnabled = false;    // interval, transition, loop, fullscreen
    bool shuffleSupported = false;
    bool shuffleEnabled = false;
    bool thumbnailsEnabled = false;
    bool tapEnabled = false;
    bool doubleTapEnabled = false;
    // The catalog key of the status line: "reconnecting", "connected" or
    // "remoteControlDisabled".
    QString statusKey;

    friend bool operator==(const RemoteControls&, const RemoteControls&) = default;
};

RemoteControls remoteControlsOf(const OutgoingGallerySession& show);

// The command of a horizontal fling at that speed (positive: rightward):
// "previous" rightward, "next" leftward, none below the fling speed.
std::optional<QString> remoteFlingAction(double velocity);

// Whether the preview's next change runs forward: unchanged when neither
// the position nor the photo changed; a step from the last position to the
// first runs forward and from the first to the last backward, before any
// other rule (so with two photos 1 → 2 runs backward); else forward when the
// position grew.
bool remoteSlideDirection(bool forward, int oldPosition, const QString& oldItemKey, int newPosition,
                          const QString& newItemKey, int itemCount);

}  // namespace vf
