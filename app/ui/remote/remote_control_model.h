#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/date_time.h"
#include "app/library/gallery_item.h"
#include "app/ui/components/dialog_kinds.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/remote/remote_command_planner.h"
#include "app/ui/remote/remote_control_services.h"
#include "app/ui/remote/remote_controls.h"

namespace vf {

class Timer;
struct OutgoingGallerySession;

// The remote control screen's decisions (`RemoteControlModel` in QML):
// which of its views shows, the preparing ring and when it appears, where
// the show stands, which control is enabled, the preview's direction, and
// the commands the controls send. It follows the outgoing show in the
// session notifier; the page lays out what it says.
//
// Each page makes its own, which takes its parts from the engine's
// `RemoteControlServices`; the page's life is the model's: the preparing
// ring's 500 ms wait starts afresh with each page, and the answers of a
// stop and of the option dialogs belong to the page that asked.
class RemoteControlModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString alias READ alias NOTIFY aliasChanged)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressShownChanged)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY progressKnownChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY progressFractionChanged)
    // "38%" while the fraction is known.
    Q_PROPERTY(QString percentText READ percentText NOTIFY percentTextChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(int itemIndex READ itemIndex NOTIFY itemIndexChanged)
    Q_PROPERTY(QString itemKey READ itemKey NOTIFY itemKeyChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString albumName READ albumName NOTIFY albumNameChanged)
    Q_PROPERTY(QString takenAtText READ takenAtText NOTIFY takenAtTextChanged)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY statusKeyChanged)
    Q_PROPERTY(bool slideForward READ slideForward NOTIFY slideForwardChanged)

    Q_PROPERTY(bool controllable READ controllable NOTIFY controllableChanged)
    Q_PROPERTY(bool navigable READ navigable NOTIFY navigableChanged)
    Q_PROPERTY(bool nonMobileTarget READ nonMobileTarget NOTIFY nonMobileTargetChanged)
    Q_PROPERTY(bool transportEnabled READ transportEnabled NOTIFY transportEnabledChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool optionsEnabled READ optionsEnabled NOTIFY optionsEnabledChanged)
    Q_PROPERTY(bool shuffleSupported READ shuffleSupported NOTIFY shuffleSupportedChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(bool thumbnailsEnabled READ thumbnailsEnabled NOTIFY thumbnailsEnabledChanged)
    Q_PROPERTY(bool tapEnabled READ tapEnabled NOTIFY tapEnabledChanged)
    Q_PROPERTY(bool doubleTapEnabled READ doubleTapEnabled NOTIFY doubleTapEnabledChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool loop READ loop NOTIFY loopChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY shuffleChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(int intervalSeconds READ intervalSeconds NOTIFY intervalSecondsChanged)
    // The transition's name ("slide", "fade", …).
    Q_PROPERTY(QString transitionName READ transitionName NOTIFY transitionNameChanged)
    Q_PROPERTY(int orderRevision READ orderRevision NOTIFY orderRevisionChanged)
    // Raised whenever the show's photos change (another show, another list):
    // bindings that ask for a photo by its index pass it along.
    Q_PROPERTY(int itemsRevision READ itemsRevision NOTIFY itemsRevisionChanged)
  public:
    // What the screen shows of the outgoing show.
    enum class View {
        None,       // no outgoing show: the page closes
        Preparing,  // preparing, or its preparation failed
        Controls,   // ready
    };
    Q_ENUM(View)

    // The ring shows after this much preparation.
    static constexpr int kProgressDelayMs = 500;

    explicit RemoteControlModel(QObject* parent = nullptr);
    // For tests: the services given, its page open from the start.
    explicit RemoteControlModel(const RemoteControlServices* services, QObject* parent = nullptr);
    ~RemoteControlModel() override;

    // The engine's services are taken before the page's bindings first
    // read the model, so that they see the show from the start; the page
    // opens once it is complete.
    void classBegin() override;
    void componentComplete() override;

    View view() const { return view_; }
    QString alias() const { return alias_; }
    bool progressShown() const { return progressShown_; }
    bool progressKnown() const { return fraction_.has_value(); }
    double progressFraction() const { return fraction_.value_or(0); }
    QString percentText() const;
    bool failed() const { return errorText_.has_value(); }
    QString errorText() const { return errorText_.value_or(QString()); }

    int itemCount() const { return controls_.itemCount; }
    int position() const { return controls_.position; }
    int itemIndex() const { return controls_.itemIndex; }
    QString itemKey() const { return itemKey_; }
    QString displayName() const { return displayName_; }
    QString albumName() const { return albumName_; }
    QString takenAtText() const { return takenAtText_; }
    QString statusKey() const { return controls_.statusKey; }
    bool slideForward() const { return forward_; }

    bool controllable() const { return controls_.controllable; }
    bool navigable() const { return controls_.navigable; }
    bool nonMobileTarget() const { return controls_.nonMobileTarget; }
    bool transportEnabled() const { return controls_.transportEnabled; }
    bool running() const { return controls_.running; }
    bool optionsEnabled() const { return controls_.optionsEnabled; }
    bool shuffleSupported() const { return controls_.shuffleSupported; }
    bool shuffleEnabled() const { return controls_.shuffleEnabled; }
    bool thumbnailsEnabled() const { return controls_.thumbnailsEnabled; }
    bool tapEnabled() const { return controls_.tapEnabled; }
    bool doubleTapEnabled() const { return controls_.doubleTapEnabled; }

    bool playing() const { return playing_; }
    bool loop() const { return loop_; }
    bool shuffle() const { return shuffle_; }
    bool fullscreen() const { return fullscreen_; }
    int intervalSeconds() const { return intervalSeconds_; }
    QString transitionName() const { return transitionName_; }
    // The order's revision as QML takes it (it wraps past 2^31 changes).
    int orderRevision() const { return static_cast<int>(orderRevision_); }
    int itemsRevision() const { return itemsRevision_; }

    // The navigator removed the page, which is deleted soon after: from
    // now on nothing belongs to it any more.
    Q_INVOKABLE void screenClosed();

    // The layout is wide in a window wider than 500.
    Q_INVOKABLE bool isWide(double width) const { return isWideRemoteLayout(width); }
    // The preview's size in the column (remotePreviewSize).
    Q_INVOKABLE QSizeF previewSize(double columnWidth, double roomHeight) const {
        return remotePreviewSize(columnWidth, roomHeight);
    }
    // The same, with the fold of the page after a whole line (the lines'
    // heights below the preview, top to bottom).
    Q_INVOKABLE QSizeF previewSizeAbove(double columnWidth, double visibleHeight,
                                        const QVariantList& lines, double endMargin) const {
        QList<double> heights;
        for (const QVariant& line : lines) {
            heights.append(line.toDouble());
        }
        return remotePreviewSize(columnWidth, visibleHeight, heights, endMargin);
    }
    // The item key of the photo at a display position (for its thumbnail).
    // A binding passes the order's and the photos' revisions so that it
    // follows both.
    Q_INVOKABLE QString itemKeyAt(int position, int orderRevision = 0, int itemsRevision = 0) const;
    // The photo at a display position (its index in show order), or -1.
    Q_INVOKABLE int itemIndexAt(int position) const;
    // A photo by its index in show order (a binding passes itemsRevision):
    // its item key, its name, and the file for its large preview (empty for
    // a library photo); empty for none.
    Q_INVOKABLE QString itemKeyOf(int itemIndex, int itemsRevision = 0) const;
    Q_INVOKABLE QString displayNameOf(int itemIndex, int itemsRevision = 0) const;
    // The photo itself (for its large preview), or none.
    std::optional<GalleryItem> photo(int itemIndex) const;

    // The controls. Each does nothing while it is disabled; the toggles send
    // the negation of the current value.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void setInterval(int seconds);
    // The interval and transition dialogs; their choice is sent.
    Q_INVOKABLE void chooseInterval();
    Q_INVOKABLE void chooseTransition();
    QCoro::Task<> chooseOption(DialogKind dialog, QVariantMap properties, QString action);
    Q_INVOKABLE void setTransition(const QString& name);
    Q_INVOKABLE void jump(int position);
    Q_INVOKABLE void tapPreview();
    Q_INVOKABLE void doubleTapPreview();
    // A horizontal fling on the preview at that speed (positive: rightward).
    Q_INVOKABLE void fling(double velocity);
    // The close button and back: asks, then ends the show.
    Q_INVOKABLE void stop();
    QCoro::Task<bool> stopTask();

    // Sends a command as it is; what the controls run.
    QCoro::Task<> send(QString action, Json value = nullptr);

  signals:
    void viewChanged();
    void aliasChanged();
    void progressShownChanged();
    void progressKnownChanged();
    void progressFractionChanged();
    void percentTextChanged();
    void failedChanged();
    void errorTextChanged();
    void itemCountChanged();
    void positionChanged();
    void itemIndexChanged();
    void itemKeyChanged();
    void displayNameChanged();
    void albumNameChanged();
    void takenAtTextChanged();
    void statusKeyChanged();
    void slideForwardChanged();
    void controllableChanged();
    void navigableChanged();
    void nonMobileTargetChanged();
    void transportEnabledChanged();
    void runningChanged();
    void optionsEnabledChanged();
    void shuffleSupportedChanged();
    void shuffleEnabledChanged();
    void thumbnailsEnabledChanged();
    void tapEnabledChanged();
    void doubleTapEnabledChanged();
    void playingChanged();
    void loopChanged();
    void shuffleChanged();
    void fullscreenChanged();
    void intervalSecondsChanged();
    void transitionNameChanged();
    void orderRevisionChanged();
    void itemsRevisionChanged();
    // The show is gone while the page is open: the page pops itself.
    void sessionGone();

  private:
    void takeServices(const RemoteControlServices* services);
    void openPage();
    void rebuild();
    void followPreparation(const OutgoingGallerySession& show);
    void resetPreparation();
    void onProgressDelay(const QString& sessionId);
    void takeControls(const OutgoingGallerySession& show);
    void sendDetached(const QString& action, Json value = nullptr);

    RemoteControlServices::Parts parts_;
    View view_ = View::None;
    QString alias_;
    std::optional<double> fraction_;
    std::optional<QString> errorText_;
    RemoteControls controls_;
    QString itemKey_, displayName_, albumName_, takenAtText_;
    bool playing_ = false, loop_ = true, shuffle_ = false, fullscreen_ = false;
    int intervalSeconds_ = 5;
    QString transitionName_;
    qint64 orderRevision_ = 0;
    int itemsRevision_ = 0;
    // The photos itemsRevision_ stands for: the show and its list (shared
    // with the session's, so comparing is quick while it is unchanged).
    QString itemsSessionId_;
    QList<GalleryItem> items_;

    // The preview's direction and what it was last shown.
    bool forward_ = true;
    std::optional<int> shownPosition_;
    QString shownItemKey_;

    // The ring's wait of the preparing show it belongs to.
    bool progressShown_ = false;
    std::unique_ptr<Timer> prepTimer_;
    std::optional<QString> prepSessionId_;

    bool pageOpen_ = false;
    PropertyChanges changes_{this};
};

// A capture time as the screens show it: the local date, " • ", the local
// time of day (hours and minutes), in the application's language.
QString formatTakenAt(const DateTime& takenAt);

}  // namespace vf
