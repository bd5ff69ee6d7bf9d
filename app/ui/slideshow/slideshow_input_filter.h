#pragma once

#include <QObject>

namespace vf {

class SlideshowController;

// Watches the slideshow screen's window without taking anything from it:
// pointers going down and up (mouse buttons and touch points), trackpad
// pan and zoom phases (wheel phases and native gestures, which QML does
// not tell), wheel turns and hover, for the controller's timers.
class SlideshowInputFilter : public QObject {
  public:
    // Pointer ids of the two trackpad gestures; touch points count from 1.
    static constexpr int kMousePointer = 0;
    static constexpr int kTrackpadPan = -1;
    static constexpr int kTrackpadZoom = -2;

    explicit SlideshowInputFilter(SlideshowController& controller, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SlideshowController& controller_;
};

}  // namespace vf
