#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWindow>
#include <memory>

#include "app/base/clock.h"

namespace vf {

// The window a show is presented in, as the slideshow screen drives it:
// full screen while the show asks for it, and given back in the state it
// had before the show (normal, maximised or full screen) once the show is
// over, however it ended. It holds the window itself, so giving it back
// does not depend on the screen still being part of it.
//
// A Qt Quick window is made full screen only once it has drawn a frame
// since the show took it (or after `kFirstFrameMs`): the window manager
// moves and grows the window at once, and until the window draws again
// the page from before the show would show at the window's new place.
//
// After a full-screen request the window manager takes a few frames to
// make the window full screen; until the window is full screen at its
// screen's size and (a Qt Quick window) has drawn a frame at that size, or
// the manager had `kSettleMs` to do it, the new geometry is not there yet,
// and changes of state the window reports meanwhile are
// not passed on: they are steps on the way, not the user's doing.
//
// Giving the window back takes the same care the other way: a Qt Quick
// window first draws what it shows now (the show's black) at the geometry
// it has, then the window manager is asked, and the page below the show
// may come once the window is back at its own geometry and has drawn a
// frame there (`givenBack`). Until then the window manager's steps show
// the show's black, not the show nor that page at the wrong place.
class ShowWindow : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kSettleMs = 1000;
    static constexpr qint64 kFirstFrameMs = 250;

    explicit ShowWindow(std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~ShowWindow() override;

    // The first window given is the show's; its state now is the one given
    // back. Null, or a later window, is ignored.
    void attach(QWindow* window);
    bool attached() const { return window_ != nullptr; }

    // Full screen on, or back to the state before the show without full
    // screen.
    void setFullscreen(bool on);
    // Whether the window is full screen at its screen's size, or the window
    // manager had its time to make it so.
    bool fullScreenSettled() const;
    bool settling() const { return settleTimer_ != nullptr; }

    // The window goes back to its state before the show: a Qt Quick window
    // once it has drawn what it shows now (at most `kFirstFrameMs`), and
    // `givenBack` follows once the window is back at its own geometry and
    // has drawn a frame there, or the window manager had `kSettleMs` to
    // move it. Nothing else is done to the window afterwards.
    void giveBack();
    // The same at once, without `givenBack`: the screen leaves the window.
    void giveBackNow();
    bool givingBack() const { return returning_ != nullptr; }

  signals:
    void settledChanged();
    // The window is back at its geometry from before the show and drew
    // there (or the window manager had its time): the page below the show
    // may show.
    void givenBack();
    // The window entered (true) or left full screen by other means than a
    // request of ours, reported once such a request has settled.
    void fullscreenReported(bool fullscreen);

  private:
    void applyFullscreen(bool on);
    void firstFrameDrawn();
    bool fullScreenAtScreenSize() const;
    void windowChanged();
    void endSettling();
    void report();
    void detach();
    void askBack();
    bool backAtItsGeometry() const;
    void returnMoved();
    void awaitFrameThere();
    void finishGivingBack();
    void stopGivingBack();

    std::shared_ptr<Clock> clock_;
    QPointer<QWindow> window_;
    Qt::WindowStates before_ = Qt::WindowNoState;
    bool givenBack_ = false;
    bool requesting_ = false;
    bool reported_ = false;  // full screen as last requested or reported
    bool gaveUpWaiting_ = false;
    // No frame drawn since attach yet, and full screen asked meanwhile.
    bool awaitingFirstFrame_ = false;
    bool fullscreenAfterFirstFrame_ = false;
    std::unique_ptr<Timer> settleTimer_;
    std::unique_ptr<Timer> firstFrameTimer_;
    QMetaObject::Connection firstFrame_;
    QList<QMetaObject::Connection> connections_;
    QMetaObject::Connection frameWait_;
    // The window while it is given back.
    QPointer<QWindow> returning_;
    QSize sizeBefore_;
    std::unique_ptr<Timer> returnTimer_;
    QList<QMetaObject::Connection> returnConnections_;
};

}  // namespace vf
