#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "app/session/display_state.h"
#include "app/session/session_records.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/slideshow/slideshow_controller.h"
#include "app/ui/slideshow/slideshow_view_rules.h"

namespace vf {

class ShowWindow;
class SlideshowInputFilter;
class SlideshowServices;

// The slideshow screen of a show on this device's own screen
// (`SlideshowScreenModel` in QML): what it shows of the incoming or the
// local show (black once the show is gone, the preparation, the slides),
// the slide shown and the direction of the change, and its controller of
// time and input, which it feeds. Every command goes to the services'
// dispatch, the session notifier's.
class SlideshowScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool incoming READ incoming WRITE setIncoming NOTIFY incomingChanged)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(double preparingFraction READ preparingFractionValue NOTIFY preparingFractionChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY percentTextChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY receivedTextChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int shownPosition READ shownPosition NOTIFY shownPositionChanged)
    Q_PROPERTY(int shownItem READ shownItem NOTIFY shownItemChanged)
    Q_PROPERTY(QString slideKey READ slideKey NOTIFY slideKeyChanged)
    Q_PROPERTY(bool forward READ forward NOTIFY forwardChanged)
    Q_PROPERTY(QString transitionType READ transitionType NOTIFY transitionTypeChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(int intervalSeconds READ intervalSeconds NOTIFY intervalSecondsChanged)
    Q_PROPERTY(bool loop READ loop NOTIFY loopChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY shuffleChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(int orderRevision READ orderRevision NOTIFY orderRevisionChanged)
    Q_PROPERTY(bool shuffleSupported READ shuffleSupported NOTIFY shuffleSupportedChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(bool peerReachable READ peerReachable NOTIFY peerReachableChanged)
    Q_PROPERTY(int displayEdge READ displayEdge NOTIFY displayEdgeChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY controlsChanged)
    Q_PROPERTY(bool presentationReady READ presentationReady NOTIFY presentationReadyChanged)
    Q_PROPERTY(int contentRevision READ contentRevision NOTIFY contentRevisionChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
  public:
    // What the screen shows: black before the show is known and after it
    // ended, the preparing ring, or the slides.
    enum class View { Black, Preparing, Slides };
    Q_ENUM(View)

    explicit SlideshowScreenModel(QObject* parent = nullptr);
    // For tests: the services given.
    SlideshowScreenModel(SlideshowServices* services, bool incoming, QObject* parent = nullptr);
    ~SlideshowScreenModel() override;

    void classBegin() override {}
    void componentComplete() override;

    bool incoming() const { return incoming_; }
    void setIncoming(bool incoming);
    // "black", "preparing" or "slides".
    View view() const { return view_; }
    // -1 while the total is unknown (an endless ring).
    double preparingFractionValue() const { return fraction_.value_or(-1); }
    QString percentText() const;
    bool hasError() const { return error_.has_value(); }
    QString errorText() const { return error_.value_or(QString()); }
    // Incoming shows: "<received> / <item count>".
    QString receivedText() const { return receivedText_; }
    int itemCount() const { return itemCount_; }
    int currentIndex() const { return state_.currentIndex; }
    int shownPosition() const { return shownPosition_; }
    int shownItem() const { return shownItem_; }
    QString slideKey() const { return itemCount_ > 0 ? QString::number(shownItem_) : QString(); }
    bool forward() const { return direction_.forward; }
    QString transitionType() const;
    bool playing() const { return state_.playing; }
    int intervalSeconds() const { return state_.intervalSeconds; }
    bool loop() const { return state_.loop; }
    bool shuffle() const { return state_.shuffle; }
    bool fullscreen() const { return state_.fullscreen; }
    int orderRevision() const { return static_cast<int>(state_.orderRevision); }
    bool shuffleSupported() const { return shuffleSupported_; }
    bool shuffleEnabled() const { return shuffleEnabled_; }
    bool peerReachable() const { return peerReachable_; }
    int displayEdge() const { return displayEdge_; }
    bool desktop() const;
    bool controlsVisible() const;
    bool cursorVisible() const;
    // False while the slides wait for the window to become full screen, so
    // that no frame shows them in the window's old geometry.
    bool presentationReady() const;
    // The show is gone: the screen stays black until its window is back at
    // its geometry from before the show, then closes its route.
    bool leaving() const { return leaving_; }
    SlideshowController* controller() const { return controller_.get(); }
    ShowWindow* showWindow() const { return window_.get(); }
    const QList<GalleryItem>& localItems() const { return localItems_; }
    const GalleryDisplayState& displayState() const { return state_; }
    // The followed show's display state now; none once it is gone.
    std::optional<GalleryDisplayState> followedState() const;

    // The item shown at a show position (through the shuffle order).
    Q_INVOKABLE int itemAtPosition(int position) const;
    // The show position of an item under the order of `orderRevision`
    // (given so that a binding follows a new order).
    Q_INVOKABLE int positionOfItem(int item, int orderRevision) const;
    // A local show's item key, an incoming show's opaque id.
    Q_INVOKABLE QString itemKey(int item) const;
    Q_INVOKABLE QString opaqueId(int item) const;
    // Raised whenever the items or their show order change.
    int contentRevision() const { return contentRevision_; }
    // The key of the photo at a show position in the order of now (the
    // local item key, or the incoming item's opaque id); `contentRevision`
    // is given so that a binding follows a new order.
    Q_INVOKABLE QString keyAtPosition(int position, int contentRevision) const;

    // The view's size in logical pixels, its pixel ratio and the size of the
    // screen its window is on (none when unknown). A show that plays full
    // screen on the desktop takes the screen's edge at once, so that its
    // pictures are made for the size they are shown at while the window
    // still grows.
    Q_INVOKABLE void setViewSize(double width, double height, double devicePixelRatio,
                                 double screenWidth = 0, double screenHeight = 0);

    // The overlay's commands; each shows the controls afterwards.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void jump(int position);
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void close();
    Q_INVOKABLE void pickInterval();
    Q_INVOKABLE void pickTransition();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void activity(bool reveal);

    // Input of the screen.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void dragEnded(double velocity);
    Q_INVOKABLE void stripScrollStarted();
    Q_INVOKABLE void stripScrollEnded();
    Q_INVOKABLE void windowFullscreenChanged(bool fullscreen);
    Q_INVOKABLE void screenClosed();
    // The screen's window: full screen follows the show in it, it is given
    // back in its state from before the show when the show is gone or the
    // screen closes, and its pointers, trackpad gestures, wheel and hover
    // are observed until then. Null (a screen not yet in a window) is
    // ignored.
    Q_INVOKABLE void watchWindow(QObject* window);

  signals:
    void incomingChanged();
    void viewChanged();
    void preparingFractionChanged();
    void percentTextChanged();
    void hasErrorChanged();
    void errorTextChanged();
    void receivedTextChanged();
    void itemCountChanged();
    void currentIndexChanged();
    void shownPositionChanged();
    void shownItemChanged();
    void slideKeyChanged();
    void forwardChanged();
    void transitionTypeChanged();
    void playingChanged();
    void intervalSecondsChanged();
    void loopChanged();
    void shuffleChanged();
    void fullscreenChanged();
    void orderRevisionChanged();
    void shuffleSupportedChanged();
    void shuffleEnabledChanged();
    void peerReachableChanged();
    void displayEdgeChanged();
    void presentationReadyChanged();
    void contentRevisionChanged();
    void leavingChanged();
    void controlsChanged();
    // The show is gone and the window back at its own geometry (at once
    // after this frame when the screen never had its show): the screen
    // closes its route.
    void sessionGone();

  private:
    void start();
    void refresh();
    void sendAndReveal(const QString& action, Json value = nullptr);
    void updateDisplayEdge();
    // Logs the step with the moment the window next put out a frame.
    void logNextFrame(const QString& step);
    QString showSide() const;
    // Logs whether the controls are shown now.
    void logControls();
    void leave();
    void closeAfterThisFrame(bool evenWithAShow);

    SlideshowServices* services_ = nullptr;
    bool incoming_ = false;
    bool started_ = false;
    bool hadShow_ = false;
    bool leaving_ = false;
    // The controls as the log last told of them.
    bool loggedControlsVisible_ = true;
    View view_ = View::Black;
    std::optional<double> fraction_;
    std::optional<QString> error_;
    QString receivedText_;
    int itemCount_ = 0;
    int shownPosition_ = 0;
    int shownItem_ = 0;
    GalleryDisplayState state_;
    bool shuffleSupported_ = true;
    bool shuffleEnabled_ = false;
    bool peerReachable_ = true;
    int displayEdge_ = 1920;
    int contentRevision_ = 0;
    double viewWidth_ = 0;
    double viewHeight_ = 0;
    double pixelRatio_ = 1;
    double screenWidth_ = 0;
    double screenHeight_ = 0;
    SlideDirection direction_;
    QList<GalleryItem> localItems_;
    QList<GallerySessionItem> incomingItems_;
    std::unique_ptr<ShowWindow> window_;
    std::unique_ptr<SlideshowController> controller_;
    std::unique_ptr<SlideshowInputFilter> inputFilter_;
    QPointer<QQuickWindow> frameWindow_;
    QMetaObject::Connection frameStamp_;
    QMetaObject::Connection frameStep_;
    PropertyChanges changes_{this};
};

}  // namespace vf
