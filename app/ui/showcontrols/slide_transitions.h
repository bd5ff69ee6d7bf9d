#pragma once

#include <QObject>
#include <QQmlEngine>
#include <optional>

#include "app/settings/slideshow_transition_type.h"

namespace vf {

// How long a change of slides takes: 800 ms while paused; while playing
// 15 % of the interval, rounded, kept within 500..1200 ms.
int transitionDurationMs(int intervalSeconds, bool playing);

// The black gap between two sliding slides: 32 on a view whose shorter
// side is 400 or more, else 16.
double transitionGap(double shorterSide);
// How far, in widths, a sliding slide travels: one width plus the gap.
double transitionShiftFactor(double width, double shorterSide);
// The change's easing, cubic (0.645, 0.045, 0.355, 1), of a progress 0..1.
double easeTransition(double progress);

// One layer of a change of slides, as the view draws it: moved by offsetX
// widths, faded, scaled around its centre and clipped to the wipe.
struct SlideTransitionLayer {
    Q_GADGET
    QML_VALUE_TYPE(slideTransitionLayer)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(double opacity MEMBER opacity)
    Q_PROPERTY(double offsetX MEMBER offsetX)
    Q_PROPERTY(double scale MEMBER scale)
    Q_PROPERTY(double reveal MEMBER reveal)
    Q_PROPERTY(bool revealForward MEMBER revealForward)
    Q_PROPERTY(bool outgoing MEMBER outgoing)
  public:
    bool shown = true;
    double opacity = 1;
    double offsetX = 0;
    double scale = 1;
    double reveal = 1;
    bool revealForward = true;
    bool outgoing = false;

    friend bool operator==(const SlideTransitionLayer&, const SlideTransitionLayer&) = default;
};

struct TransitionLayers {
    std::optional<SlideTransitionLayer> outgoing;  // drawn below the incoming one
    SlideTransitionLayer incoming;
};

// The layers of a change at eased progress `a` with shift factor `k`.
// Without an outgoing slide there is only the incoming one, untouched.
TransitionLayers buildTransitionLayers(bool hasOutgoing, double a, double k,
                                       SlideshowTransitionType type, bool forward);

// The part of a layer `width` wide that a wipe shows: from the right edge
// inwards going forward, from the left edge going backward.
struct WipeSpan {
    double x = 0;
    double width = 0;
    friend bool operator==(const WipeSpan&, const WipeSpan&) = default;
};
WipeSpan wipeSpan(double reveal, bool forward, double width);

}  // namespace vf
