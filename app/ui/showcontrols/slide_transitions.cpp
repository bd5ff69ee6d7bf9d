#include "app/ui/showcontrols/slide_transitions.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <cmath>

namespace vf {

namespace {

constexpr int kPausedDurationMs = 800;
constexpr int kShortestPlayingMs = 500;
constexpr int kLongestPlayingMs = 1200;
constexpr double kPlayingShare = 0.15;
constexpr double kWideGap = 32;
constexpr double kNarrowGap = 16;
constexpr double kWideFrom = 400;
constexpr double kZoomShrink = 0.18;

QEasingCurve makeTransitionCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

int transitionDurationMs(int intervalSeconds, bool playing) {
    if (!playing) {
        return kPausedDurationMs;
    }
    const double ms = std::round(static_cast<double>(intervalSeconds) * 1000.0 * kPlayingShare);
    return static_cast<int>(std::clamp(ms, double(kShortestPlayingMs), double(kLongestPlayingMs)));
}

double transitionGap(double shorterSide) {
    return shorterSide >= kWideFrom ? kWideGap : kNarrowGap;
}

double transitionShiftFactor(double width, double shorterSide) {
    return width > 0 ? 1.0 + transitionGap(shorterSide) / width : 1.0;
}

double easeTransition(double progress) {
    static const QEasingCurve curve = makeTransitionCurve();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

TransitionLayers buildTransitionLayers(bool hasOutgoing, double a, double k,
                                       SlideshowTransitionType type, bool forward) {
    TransitionLayers layers;
    if (!hasOutgoing) {
        return layers;
    }
    SlideTransitionLayer out;
    out.outgoing = true;
    SlideTransitionLayer in;
    switch (type) {
        case SlideshowTransitionType::slide:
            out.offsetX = forward ? -a * k : a * k;
            in.offsetX = forward ? (1 - a) * k : (a - 1) * k;
            break;
        case SlideshowTransitionType::fade:
            out.opacity = 1 - a;
            in.opacity = a;
            break;
        case SlideshowTransitionType::zoom:
            out.opacity = 1 - a;
            out.scale = 1 - kZoomShrink * a;
            in.opacity = a;
            in.scale = (1 - kZoomShrink) + kZoomShrink * a;
            break;
        case SlideshowTransitionType::wipe:
            in.reveal = a;
            in.revealForward = forward;
            break;
        case SlideshowTransitionType::none:
            out.shown = false;
            break;
    }
    layers.outgoing = out;
    layers.incoming = in;
    return layers;
}

WipeSpan wipeSpan(double reveal, bool forward, double width) {
    const double d = std::clamp(reveal, 0.0, 1.0) * width;
    return forward ? WipeSpan{width - d, d} : WipeSpan{0, d};
}

}  // namespace vf
