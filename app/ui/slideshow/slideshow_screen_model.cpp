/*
 * Turns the session state of one show into the properties the QML screen draws, and carries the
 * screen's commands and input back. Once the services are known, start() wires the window, the
 * controller and the sessions together; from then on each session change runs refresh(), which
 * copies the show, picks the view and passes playing and full screen to the controller. The
 * controller reaches dispatch, dialogs and window through closures made here. When the show goes,
 * leave() gives the window back, and that leads to sessionGone.
 */
#include "app/ui/slideshow/slideshow_screen_model.h"

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "app/base/show_steps.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/session/display_edge.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_view.h"
#include "app/ui/showcontrols/show_pickers.h"
#include "app/ui/showcontrols/show_problem_text.h"
#include "app/ui/slideshow/show_window.h"
#include "app/ui/slideshow/slideshow_input_filter.h"
#include "app/ui/slideshow/slideshow_services.h"

namespace vf {

namespace {

// Work the screen starts and leaves running; its failures end there.
QCoro::Task<> detached(QCoro::Task<> work) {
    // The task is a by-value parameter, so it lives in this coroutine's frame until it finishes
    // and the caller may drop what is returned.
    try {
        co_await std::move(work);
    } catch (const std::exception&) {
        // The dialogs and the show's end report their own failures.
    }
}

}  // namespace

SlideshowScreenModel::SlideshowScreenModel(QObject* parent) : QObject(parent) {
    changes_.track();
}

SlideshowScreenModel::SlideshowScreenModel(SlideshowServices* services, bool incoming,
                                           QObject* parent)
    : QObject(parent), services_(services), incoming_(incoming) {
    start();
    changes_.track();
}

SlideshowScreenModel::~SlideshowScreenModel() {
    // This connection has the window as its context object, not the model, so Qt would not remove
    // it when the model is destroyed.
    disconnect(frameStamp_);
}

// QML has set the initial properties by now, so `incoming` has its value before start() copies it
// into the controller's parts.
void SlideshowScreenModel::componentComplete() {
    services_ = SlideshowServices::of(this);
    start();
}

void SlideshowScreenModel::setIncoming(bool incoming) {
    if (started_ || incoming == incoming_) {
        return;  // chosen once, when the screen is made
    }
    incoming_ = incoming;
    changes_.notify();
}

bool SlideshowScreenModel::desktop() const {
    return services_ ? services_->parts().desktop : true;
}

bool SlideshowScreenModel::presentationReady() const {
    // Only slides of a full-screen show on the desktop have to wait; a black or preparing screen,
    // or a show inside its window, is ready at once.
    if (!window_ || !desktop() || view_ != View::Slides || !state_.fullscreen) {
        return true;
    }
    // Without its window yet, the screen is not where it will be drawn.
    return window_->attached() && window_->fullScreenSettled();
}

bool SlideshowScreenModel::controlsVisible() const {
    return controller_ ? controller_->controlsVisible() : true;
}

bool SlideshowScreenModel::cursorVisible() const {
    return controller_ ? controller_->cursorVisible() : true;
}

void SlideshowScreenModel::start() {
    // Without services nothing is marked as started, so a later call can still do the work; after
    // that, further calls return here.
    if (started_ || !services_) {
        return;
    }
    started_ = true;
    const SlideshowServices::Parts& parts = services_->parts();
    // The closures below hold this guarded pointer instead of `this`: it turns null when the model
    // is destroyed, and a callback or resumed coroutine that runs later checks it and does nothing
    // or answers none.
    const QPointer<SlideshowScreenModel> self(this);
    SlideshowController::Parts c;
    c.clock = parts.clock;
    c.desktop = parts.desktop;
    c.incoming = incoming_;
    c.doubleClickMs = parts.doubleClickMs;
    c.displayState = [self] { return self ? self->followedState() : std::nullopt; };
    c.dispatch = [self](QString action, Json value) {
        if (self && self->services_->parts().dispatch) {
            self->services_->parts().dispatch(action, value);
        }
    };
    c.afterFrame = [self](std::function<void()> run) {
        // A zero timer fires once control is back in the event loop. The model is its context, so
        // pending work is dropped when the model goes first.
        QTimer::singleShot(0, self, std::move(run));
    };
    // Made before the controller, because the full-screen closure below checks the model but uses
    // window_ without a check of its own.
    window_ = std::make_unique<ShowWindow>(parts.clock);
    c.setWindowFullscreen = [self](bool on) -> QCoro::Task<> {
        if (self) {
            self->window_->setFullscreen(on);
        }
        co_return;
    };
    c.confirmLeave = [self]() -> QCoro::Task<std::optional<bool>> {
        if (!self || !self->services_->parts().confirm) {
            co_return std::nullopt;
        }
        const TextCatalog& t = currentTranslations();
        const QString title = t.text("endShowQuestion");
        const QString message = t.text("activeSlideshowWillClose");
        co_return co_await self->services_->parts().confirm(title, message);
    };
    c.pickInterval = [self](int initial) {
        return pickIntervalSeconds(self ? self->services_->parts().openDialog : DialogOpener(),
                                   initial);
    };
    c.pickTransition = [self](QString current) -> QCoro::Task<std::optional<QString>> {
        const DialogOpener open = self ? self->services_->parts().openDialog : DialogOpener();
        const std::optional<SlideshowTransitionType> type =
            co_await pickTransitionType(open, std::move(current));
        // A chosen type travels on as its name; no choice stays none, so a dismissed picker is not
        // mistaken for a value.
        co_return type ? std::optional<QString>(slideshowTransitionTypeName(*type)) : std::nullopt;
    };
    const bool incoming = incoming_;
    c.endShow = [self, incoming]() -> QCoro::Task<> {
        if (!self) {
            co_return;
        }
        const SlideshowServices::Parts& p = self->services_->parts();
        // Fixed when the screen starts: an incoming show ends through its own function, a local
        // one through the other. If the services gave none, the coroutine finishes without ending
        // anything.
        const auto& end = incoming ? p.endIncoming : p.endLocal;
        if (end) {
            co_await end();
        }
    };
    controller_ = std::make_unique<SlideshowController>(std::move(c));
    connect(controller_.get(), &SlideshowController::changed, this,
            &SlideshowScreenModel::controlsChanged);
    // The controls as the screen starts, then each time they go and come
    // back, in the show's log: a click where a hidden control was lands on
    // the photo and only brings them back.
    logControls();
    // The signal serves both controls and cursor, so the last logged value is compared to keep a
    // change of the cursor alone out of the log.
    connect(controller_.get(), &SlideshowController::changed, this, [this] {
        if (controller_->controlsVisible() != loggedControlsVisible_) {
            logControls();
        }
    });
    connect(window_.get(), &ShowWindow::settledChanged, this, [this] { changes_.notify(); });
    connect(window_.get(), &ShowWindow::fullscreenReported, controller_.get(),
            &SlideshowController::onWindowFullscreenChanged);
    // The window is back, so the route closes even if another show has appeared in the meantime;
    // hence true.
    connect(window_.get(), &ShowWindow::givenBack, this, [this] { closeAfterThisFrame(true); });
    if (parts.sessions) {
        connect(parts.sessions.get(), &GallerySessionView::changed, this,
                &SlideshowScreenModel::refresh);
    }
    // The show may already be there, and no change signal would come for it, so the present state
    // is read once here.
    refresh();
}

std::optional<GalleryDisplayState> SlideshowScreenModel::followedState() const {
    if (!services_ || !services_->parts().sessions) {
        return std::nullopt;
    }
    const GallerySessionState& sessions = services_->parts().sessions->state();
    if (incoming_) {
        return sessions.incoming ? std::optional(sessions.incoming->state) : std::nullopt;
    }
    return sessions.local ? std::optional(sessions.local->state) : std::nullopt;
}

void SlideshowScreenModel::refresh() {
    if (!services_ || !services_->parts().sessions || !controller_ || leaving_) {
        return;  // a screen whose show went does not take up another
    }
    const GallerySessionState& sessions = services_->parts().sessions->state();
    bool preparing = false;
    int done = 0;
    int total = 0;
    SlideshowBuild build;
    // Taken before state_ is overwritten, for the comparison further down. An unshuffled show
    // counts as an empty order, so switching shuffle on with a filled order is seen as a change,
    // while a new order stored with shuffle off is not.
    const QList<int> order = state_.shuffle ? state_.shuffleOrder : QList<int>();
    const qsizetype itemsBefore = itemCount_;
    if (incoming_ && sessions.incoming) {
        const IncomingGallerySession& show = *sessions.incoming;
        state_ = show.state;
        incomingItems_ = show.items;
        itemCount_ = static_cast<int>(show.items.size());
        // An incoming show is preparing until the items received match the announced count: with
        // 12 of 30 the text is "12 / 30" and the ring is shown; at 30 of 30 the slides can start.
        preparing = show.items.size() != show.itemCount;
        error_ = showProblemText(show.problem);
        done = itemCount_;
        total = show.itemCount;
        receivedText_ = QString::number(done) + QStringLiteral(" / ") + QString::number(total);
        shuffleSupported_ = show.supportsShuffle;
        peerReachable_ = show.peerReachable;
        build.navigationCount = show.navigationCount;
        build.toggleCount = show.toggleControlsCount;
    } else if (!incoming_ && sessions.local) {
        const LocalGalleryShow& show = *sessions.local;
        state_ = show.state;
        localItems_ = show.items;
        itemCount_ = static_cast<int>(show.items.size());
        preparing = show.preparing;
        error_ = showProblemText(show.problem, show.problemDetail);
        done = show.progressDone;
        total = show.progressTotal;
        receivedText_.clear();
        shuffleSupported_ = true;
        peerReachable_ = true;
    } else {
        // The followed show is not there. If this screen had one before, it has ended and the
        // window must be given back first; if not, the screen waits one turn of the event loop for
        // the show to appear.
        view_ = View::Black;
        if (hadShow_) {
            leave();
        } else {
            // Made before its show was published: it stays when the show
            // is there after this frame.
            changes_.notify();
            closeAfterThisFrame(false);
        }
        return;
    }
    hadShow_ = true;
    updateDisplayEdge();
    if (itemCount_ != itemsBefore ||
        (state_.shuffle ? state_.shuffleOrder : QList<int>()) != order) {
        // Bindings that pass the revision are evaluated again, for example when the order goes
        // from 2, 0, 1 to 1, 2, 0 with the same three items.
        ++contentRevision_;
    }
    shuffleEnabled_ = sessions.canShuffle();
    fraction_ = preparingFraction(done, total);
    // A problem keeps the preparing view even when the items are complete, since that view carries
    // the error. The early return also means the controller is told of no slide build.
    if (preparing || error_) {
        view_ = View::Preparing;
        changes_.notify();
        return;
    }
    view_ = View::Slides;
    // Read before shownItem_ moves, so the later comparison can tell a real change, such as "2" to
    // "5", from a refresh that only touched loop or interval.
    const QString keyBefore = slideKey();
    if (const std::optional<ShownSlide> shown = shownSlide(state_, itemCount_)) {
        direction_.advanceTo(shown->position, itemCount_);
        // Keeps the position inside the present list: with 5 items a last index of 7 becomes 4,
        // and a missing one becomes 0.
        shownPosition_ = std::clamp(direction_.lastIndex.value_or(0), 0, itemCount_ - 1);
        shownItem_ = itemIndexAtPosition(state_, shownPosition_, itemCount_).value_or(0);
    } else {
        shownPosition_ = 0;
        shownItem_ = 0;
    }
    const bool slideChanged = !keyBefore.isEmpty() && slideKey() != keyBefore;
    if (slideChanged) {
        logShowStep(showSide() + QStringLiteral(" slide changed position=") +
                    QString::number(shownPosition_));
    }
    changes_.notify();
    if (slideChanged) {
        logShowStep(showSide() + QStringLiteral(" slide change set up"));
        logNextFrame(showSide() + QStringLiteral(" frame after the slide change"));
    }
    build.playing = state_.playing;
    build.fullscreen = state_.fullscreen;
    // Comes last, when the model's own fields already describe this slide. For a local show the
    // two counters stay 0, as they count commands from an incoming show's source.
    controller_->noteSlideBuild(build);
}

void SlideshowScreenModel::leave() {
    // Set before the window is touched, so that a session change arriving while it is being
    // restored makes refresh() return early and the screen stays black. The window's givenBack
    // signal then continues to sessionGone.
    leaving_ = true;
    changes_.notify();
    // The show is over: the window goes back at once, not only when the
    // route is gone, and the route closes once the window is back.
    window_->giveBack();
}

void SlideshowScreenModel::closeAfterThisFrame(bool evenWithAShow) {
    const QPointer<SlideshowScreenModel> self(this);
    QTimer::singleShot(0, this, [self, evenWithAShow] {
        // With false the show is looked up again at this later moment: one published meanwhile
        // keeps the screen open. With true that check is skipped. Neither emits once the
        // controller is no longer open.
        if (self && self->controller_->isOpen() && (evenWithAShow || !self->followedState())) {
            emit self->sessionGone();
        }
    });
}

QString SlideshowScreenModel::percentText() const {
    return fraction_ ? preparingPercentText(*fraction_) : QString();
}

QString SlideshowScreenModel::transitionType() const {
    return slideshowTransitionTypeName(state_.transitionType);
}

int SlideshowScreenModel::itemAtPosition(int position) const {
    // A position without an item gives -1, which itemKey() and opaqueId() turn into an empty key
    // through their range checks.
    return itemIndexAtPosition(state_, position, itemCount_).value_or(-1);
}

int SlideshowScreenModel::positionOfItem(int item, int) const {
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return vf::positionOfItem(state_, item);
}

QString SlideshowScreenModel::itemKey(int item) const {
    if (item < 0 || item >= localItems_.size()) {
        return QString();
    }
    return galleryItemKey(localItems_.at(item));
}

QString SlideshowScreenModel::keyAtPosition(int position, int) const {
    const int item = itemAtPosition(position);
    return incoming_ ? opaqueId(item) : itemKey(item);
}

QString SlideshowScreenModel::opaqueId(int item) const {
    if (item < 0 || item >= incomingItems_.size()) {
        return QString();
    }
    return incomingItems_.at(item).id;
}

void SlideshowScreenModel::setViewSize(double width, double height, double devicePixelRatio,
                                       double screenWidth, double screenHeight) {
    viewWidth_ = width;
    viewHeight_ = height;
    // A ratio of zero or less would make the longest edge useless, so it counts as 1.
    pixelRatio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    updateDisplayEdge();
}

void SlideshowScreenModel::updateDisplayEdge() {
    double width = viewWidth_;
    double height = viewHeight_;
    // The screen's size stands in for the view's while the window grows. A view of 1280 by 720 on
    // a screen of 2560 by 1440 at ratio 1.5 then asks for 3840 pixels instead of 1920. An unknown
    // screen size, given as 0, leaves the view's own size in use.
    if (state_.fullscreen && desktop() && screenWidth_ > 0 && screenHeight_ > 0) {
        width = screenWidth_;
        height = screenHeight_;
    }
    const double longest = std::max(width, height) * pixelRatio_;
    // Rounded up so that a fraction of a pixel is not lost: 1707 at ratio 1.25 is 2133.75 and is
    // passed as 2134.
    const int edge = selectDisplayEdge(static_cast<qint64>(std::ceil(longest)));
    if (edge != displayEdge_) {
        displayEdge_ = edge;
        changes_.notify();
    }
}

void SlideshowScreenModel::sendAndReveal(const QString& action, Json value) {
    // A command is dropped without revealing the controls when the screen has closed, is closing,
    // or has nowhere to send it.
    if (!controller_ || !services_->parts().dispatch || !controller_->isOpen() ||
        controller_->closing()) {
        return;
    }
    services_->parts().dispatch(action, value);
    controller_->showControls();
}

void SlideshowScreenModel::previous() {
    sendAndReveal(galleryAction::previous);
}

void SlideshowScreenModel::next() {
    sendAndReveal(galleryAction::next);
}

void SlideshowScreenModel::jump(int position) {
    sendAndReveal(galleryAction::jump, position);
}

void SlideshowScreenModel::togglePlaying() {
    // Sends the wanted value, the opposite of the last refreshed state, and leaves state_ alone;
    // the property changes when the sessions report it back through refresh(). The other toggles
    // work the same way.
    sendAndReveal(galleryAction::playing, !state_.playing);
}

void SlideshowScreenModel::toggleLoop() {
    sendAndReveal(galleryAction::loop, !state_.loop);
}

void SlideshowScreenModel::toggleShuffle() {
    sendAndReveal(galleryAction::shuffle, !state_.shuffle);
}

void SlideshowScreenModel::toggleFullscreen() {
    sendAndReveal(galleryAction::fullscreen, !state_.fullscreen);
}

void SlideshowScreenModel::close() {
    if (controller_) {
        // The answer is not needed here: if the show ends, the sessions change and refresh()
        // starts the leaving.
        [[maybe_unused]] auto leave = controller_->confirmLeaveShow();
    }
}

void SlideshowScreenModel::pickInterval() {
    if (controller_) {
        detached(controller_->pickIntervalAndSend());
    }
}

void SlideshowScreenModel::pickTransition() {
    if (controller_) {
        detached(controller_->pickTransitionAndSend());
    }
}

void SlideshowScreenModel::retry() {
    // Asks for the manifest again, which concerns incoming shows; for a local show this does
    // nothing.
    if (incoming_ && services_ && services_->parts().resumeManifest) {
        detached(services_->parts().resumeManifest());
    }
}

void SlideshowScreenModel::activity(bool reveal) {
    if (controller_) {
        controller_->showControls(reveal);
    }
}

bool SlideshowScreenModel::keyPressed(int key, bool autoRepeat) {
    // Outside the slides the key is reported as not handled and the controller never sees it.
    return controller_ && view_ == View::Slides && controller_->keyPressed(key, autoRepeat);
}

void SlideshowScreenModel::tapped() {
    if (controller_) {
        controller_->tapped();
    }
}

void SlideshowScreenModel::dragEnded(double velocity) {
    if (controller_) {
        controller_->dragEnded(velocity);
    }
}

void SlideshowScreenModel::stripScrollStarted() {
    if (controller_) {
        controller_->stripScrollStarted();
    }
}

void SlideshowScreenModel::stripScrollEnded() {
    if (controller_) {
        controller_->stripScrollEnded();
    }
}

void SlideshowScreenModel::windowFullscreenChanged(bool fullscreen) {
    if (controller_) {
        controller_->onWindowFullscreenChanged(fullscreen);
    }
}

void SlideshowScreenModel::screenClosed() {
    // The filter goes first, so restoring the window sends no more input to the controller. The
    // window is given back next, without waiting, and the controller is closed last.
    inputFilter_.reset();
    if (window_) {
        window_->giveBackNow();
    }
    if (controller_) {
        controller_->screenClosed();
    }
}

void SlideshowScreenModel::logControls() {
    loggedControlsVisible_ = controller_->controlsVisible();
    logShowStep(showSide() + (loggedControlsVisible_ ? QStringLiteral(" controls shown")
                                                     : QStringLiteral(" controls hidden")));
}

QString SlideshowScreenModel::showSide() const {
    return incoming_ ? QStringLiteral("display") : QStringLiteral("local");
}

void SlideshowScreenModel::logNextFrame(const QString& step) {
    // One frame is awaited at a time. A step asked for while another is pending is not logged, and
    // neither is one without a Qt Quick window.
    if (!frameWindow_ || frameStep_) {
        return;
    }
    // Where the window has a render thread the frame is signalled there.
    // The moment is taken there into a stamp of its own, which is all that
    // thread touches (this model may go meanwhile); the step is logged on
    // this thread, once.
    auto stamp = std::make_shared<std::atomic<qint64>>(-1);
    frameStamp_ = connect(
        frameWindow_, &QQuickWindow::frameSwapped, frameWindow_,
        [stamp] {
            qint64 none = -1;
            // Only the first frame replaces the -1. If a second is swapped before the queued slot
            // runs, say at 5016 after one at 5000, the stamp stays 5000.
            stamp->compare_exchange_strong(none, showStepClockMs());
        },
        Qt::DirectConnection);
    frameStep_ = connect(
        frameWindow_, &QQuickWindow::frameSwapped, this,
        [this, step, stamp] {
            // Both connections are cut after one frame and their handles emptied; the empty
            // frameStep_ is what lets the next step be logged.
            disconnect(std::exchange(frameStamp_, {}));
            disconnect(std::exchange(frameStep_, {}));
            const qint64 at = stamp->load();
            // Falls back to the present time if no frame left its stamp.
            logShowStep(step, at >= 0 ? at : showStepClockMs());
        },
        Qt::QueuedConnection);
}

void SlideshowScreenModel::watchWindow(QObject* window) {
    auto* shown = qobject_cast<QWindow*>(window);
    // The screen may call this repeatedly: a null object, a window already attached or a closed
    // screen changes nothing, so the filter is installed once.
    if (!controller_ || !shown || window_->attached() || !controller_->isOpen()) {
        return;
    }
    // Null for a window that is not a Qt Quick one; frame logging is then skipped, while full
    // screen and input still work.
    frameWindow_ = qobject_cast<QQuickWindow*>(shown);
    window_->attach(shown);
    if (!window_->attached()) {
        return;  // the show was over before the screen had a window
    }
    // The filter keeps a reference to the controller, so it must not outlive it; inputFilter_ is
    // declared after controller_ and is therefore destroyed first.
    inputFilter_ = std::make_unique<SlideshowInputFilter>(*controller_);
    shown->installEventFilter(inputFilter_.get());
}

}  // namespace vf
