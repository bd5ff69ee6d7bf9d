#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/session/display_state.h"

namespace vf {

// What the slideshow screen saw of its show at one build.
struct SlideshowBuild {
    bool playing = false;
    bool fullscreen = false;
    int navigationCount = 0;  // the source's next, previous and jump (incoming shows)
    int toggleCount = 0;      // the source's toggleControls (incoming shows)
};

// The timing and input rules of the slideshow screen: the controls hide
// after 7 s and the cursor after 10 s while the show plays and nothing
// holds them (a pointer down, a trackpad gesture, a scroll of the strip, an
// open dialog); taps, double clicks, flings and keys become show commands;
// full screen follows the show's state and the window's; leaving asks
// first. Runs on an injected clock; the screen feeds it its input.
class SlideshowController : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kControlsHideMs = 7000;
    static constexpr qint64 kCursorHideMs = 10000;
    static constexpr double kFlingSpeed = 150;  // logical pixels per second

    struct Parts {
        std::shared_ptr<Clock> clock;
        bool desktop = true;
        bool incoming = false;
        // How long a click waits for a second one (desktop).
        qint64 doubleClickMs = 400;
        // The followed show's display state now, none once it is gone.
        std::function<std::optional<GalleryDisplayState>()> displayState;
        std::function<void(QString, Json)> dispatch;
        // Runs `work` after the frame being drawn.
        std::function<void(std::function<void()>)> afterFrame;
        // The window manager's full screen.
        std::function<QCoro::Task<>(bool)> setWindowFullscreen;
        // The end-show question: yes, no, or none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>()> confirmLeave;
        std::function<QCoro::Task<std::optional<int>>(int)> pickInterval;
        std::function<QCoro::Task<std::optional<QString>>(QString)> pickTransition;
        // Ends the followed show (the source is told for an incoming one).
        std::function<QCoro::Task<>()> endShow;
    };

    explicit SlideshowController(Parts parts, QObject* parent = nullptr);
    ~SlideshowController() override;

    bool controlsVisible() const { return controlsVisible_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool closing() const { return closing_; }
    bool isOpen() const { return open_; }
    int openDialogCount() const { return openDialogCount_; }
    bool remoteNavigatedWhilePaused() const { return remoteNavigatedWhilePaused_; }
    std::optional<bool> windowFullscreen() const { return windowFullscreen_; }

    bool isShowPlaying() const;
    bool canAutoHideControls() const;
    void scheduleControlsAutoHide();
    void cancelControlsTimers();
    void showControls(bool reveal = true);
    void noteUserActivity();
    void toggleControlsVisibility();

    // Pointers on the whole screen, only observed.
    void pointerDown(int id);
    void pointerUp(int id);
    void panZoomStarted(int id);
    void panZoomEnded(int id);
    void wheel();
    void hover();
    // A user scroll of the controls' strip.
    void stripScrollStarted();
    void stripScrollEnded();

    // Gestures on the slide area. A click on the desktop waits for the
    // double-click decision.
    void tapped();
    // The end of a horizontal drag, its speed in logical pixels per second
    // (NaN when unknown).
    void dragEnded(double velocity);
    // A key went down; true when it was handled.
    bool keyPressed(int key, bool autoRepeat);

    // The screen built its slide view with these values; the reactions run
    // after the frame.
    void noteSlideBuild(const SlideshowBuild& build);
    // The window entered (true) or left full screen by itself.
    void onWindowFullscreenChanged(bool fullscreen);
    QCoro::Task<> setWindowFullscreen(bool value);

    QCoro::Task<bool> confirmLeaveShow();
    QCoro::Task<> pickIntervalAndSend();
    QCoro::Task<> pickTransitionAndSend();
    // The screen's route was removed.
    void screenClosed();

  signals:
    void changed();

  private:
    // `dialog` is a named object of the caller (GCC 12 destroys closures
    // made inside a co_await expression twice).
    template <class T>
    QCoro::Task<T> runWithControlsPinned(const std::function<QCoro::Task<T>()>& dialog);
    bool mayAct() const { return open_ && !closing_; }
    void send(const QString& action, Json value = nullptr);
    void doubleTapped();
    void setVisibility(bool controls, bool cursor);

    Parts parts_;
    bool open_ = true;
    bool closing_ = false;
    bool controlsVisible_ = true;
    bool cursorVisible_ = true;
    int openDialogCount_ = 0;
    QSet<int> pressedPointers_;
    QSet<int> panZoomPointers_;
    bool stripScrolling_ = false;
    bool remoteNavigatedWhilePaused_ = false;
    std::optional<bool> windowFullscreen_;
    std::optional<bool> lastPlaying_;
    int lastNavigationCount_ = 0;
    int lastToggleCount_ = 0;
    std::unique_ptr<Timer> controlsHideTimer_;
    std::unique_ptr<Timer> cursorHideTimer_;
    std::unique_ptr<Timer> singleTapTimer_;
};

}  // namespace vf
