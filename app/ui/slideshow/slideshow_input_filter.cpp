/*
 * Turns raw Qt events of the watched window into pointer, gesture, wheel and hover calls on the
 * controller, which owns the timers and decides what the input means. Each press or gesture start
 * has a matching end under the same id, so the controller can tell what is still held. The filter
 * keeps no state of its own and passes the events on.
 */
#include "app/ui/slideshow/slideshow_input_filter.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include "app/ui/slideshow/slideshow_controller.h"

namespace vf {

SlideshowInputFilter::SlideshowInputFilter(SlideshowController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {}

bool SlideshowInputFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            controller_.pointerDown(kMousePointer);
            break;
        case QEvent::MouseButtonRelease:
            controller_.pointerUp(kMousePointer);
            break;
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::Enter:
            controller_.hover();
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            for (const QEventPoint& point : touch->points()) {
                // Shifted by one so that touch point 0 becomes id 1 and does not collide with the
                // mouse, which is id 0.
                const int id = point.id() + 1;
                // A cancelled touch lifts each of its points whatever state it reports; otherwise
                // an id would stay pressed with no release to follow.
                if (event->type() == QEvent::TouchCancel ||
                    point.state() == QEventPoint::Released) {
                    controller_.pointerUp(id);
                } else if (point.state() == QEventPoint::Pressed) {
                    controller_.pointerDown(id);
                }
            }
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->phase() == Qt::ScrollBegin) {
                controller_.panZoomStarted(kTrackpadPan);
            } else if (wheel->phase() == Qt::ScrollEnd) {
                controller_.panZoomEnded(kTrackpadPan);
            } else {
                // Wheel events with neither a begin nor an end phase land here, such as the
                // notches of a plain mouse wheel and the updates in the middle of a trackpad
                // scroll.
                controller_.wheel();
            }
            break;
        }
        case QEvent::NativeGesture: {
            const auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::BeginNativeGesture) {
                controller_.panZoomStarted(kTrackpadZoom);
            } else if (gesture->gestureType() == Qt::EndNativeGesture) {
                controller_.panZoomEnded(kTrackpadZoom);
            }
            break;
        }
        default:
            break;
    }
    // The base class returns false, so the window still handles the event after it was observed.
    return QObject::eventFilter(watched, event);
}

}  // namespace vf
