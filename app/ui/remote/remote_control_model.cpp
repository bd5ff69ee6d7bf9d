#include "app/ui/remote/remote_control_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "app/base/clock.h"
#include "app/base/detached_task.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/show_steps.h"
#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_records.h"
#include "app/settings/slideshow_transition_type.h"
#include "app/ui/showcontrols/show_problem_text.h"
#include "app/ui/slideshow/slideshow_view_rules.h"

namespace vf {

QString formatTakenAt(const DateTime& takenAt) {
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(takenAt.millisSinceEpochFloor()).toLocalTime();
    const QLocale locale = toPlatformLocale(currentLocale());
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(" • ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

namespace {

RemoteControlModel::View viewOf(const std::optional<OutgoingGallerySession>& show) {
    if (!show) {
        return RemoteControlModel::View::None;
    }
    if (show->preparing || show->problem != ShowProblem::none || show->items.isEmpty()) {
        return RemoteControlModel::View::Preparing;
    }
    return RemoteControlModel::View::Controls;
}

}  // namespace

RemoteControlModel::RemoteControlModel(QObject* parent) : QObject(parent) {
    rebuild();
    changes_.track();
}

RemoteControlModel::RemoteControlModel(const RemoteControlServices* services, QObject* parent)
    : QObject(parent) {
    takeServices(services);
    changes_.track();
    openPage();
}

RemoteControlModel::~RemoteControlModel() = default;

void RemoteControlModel::classBegin() {
    takeServices(RemoteControlServices::of(this));
}

void RemoteControlModel::componentComplete() {
    openPage();
}

void RemoteControlModel::takeServices(const RemoteControlServices* services) {
    if (!services) {
        return;
    }
    parts_ = services->parts();
    if (parts_.seams.sessions) {
        connect(parts_.seams.sessions.get(), &GallerySessionNotifier::changed, this,
                &RemoteControlModel::rebuild);
    }
    rebuild();
}

void RemoteControlModel::openPage() {
    pageOpen_ = true;
    resetPreparation();
    forward_ = true;
    shownPosition_.reset();
    rebuild();
}

void RemoteControlModel::screenClosed() {
    pageOpen_ = false;
    resetPreparation();
}

void RemoteControlModel::resetPreparation() {
    prepTimer_.reset();
    prepSessionId_.reset();
    progressShown_ = false;
}

void RemoteControlModel::rebuild() {
    const GallerySessionNotifier* sessions = parts_.seams.sessions.get();
    const std::optional<OutgoingGallerySession> none;
    const std::optional<OutgoingGallerySession>& show =
        sessions ? sessions->state().outgoing : none;
    view_ = viewOf(show);
    if (!show) {
        items_.clear();
        itemsSessionId_.clear();
        resetPreparation();
        changes_.notify();
        if (pageOpen_) {
            emit sessionGone();
        }
        return;
    }
    alias_ = shownPeerText(show->target.alias);
    if (show->sessionId != itemsSessionId_ || show->items != items_) {
        itemsSessionId_ = show->sessionId;
        items_ = show->items;
        ++itemsRevision_;
    }
    followPreparation(*show);
    fraction_ = preparingFraction(show->progressDone, show->progressTotal);
    errorText_ = showProblemText(show->problem);
    if (view_ == View::Controls) {
        takeControls(*show);
    }
    changes_.notify();
}

QString RemoteControlModel::percentText() const {
    return fraction_ ? preparingPercentText(*fraction_) : QString();
}

void RemoteControlModel::followPreparation(const OutgoingGallerySession& show) {
    if (!show.preparing) {
        resetPreparation();
        return;
    }
    if (!pageOpen_ || prepSessionId_ == show.sessionId) {
        return;
    }
    prepTimer_.reset();
    prepSessionId_ = show.sessionId;
    progressShown_ = false;
    if (parts_.clock) {
        const QString sessionId = show.sessionId;
        prepTimer_ = parts_.clock->callAfter(kProgressDelayMs,
                                             [this, sessionId] { onProgressDelay(sessionId); });
    }
}

void RemoteControlModel::onProgressDelay(const QString& sessionId) {
    const auto& show = parts_.seams.sessions->state().outgoing;
    if (!pageOpen_ || !show || show->sessionId != sessionId || !show->preparing) {
        return;
    }
    progressShown_ = true;
    changes_.notify();
}

void RemoteControlModel::takeControls(const OutgoingGallerySession& show) {
    controls_ = remoteControlsOf(show);
    const GalleryItem& item = show.items.at(controls_.itemIndex);
    const QString key = galleryItemKey(item);
    if (shownPosition_) {
        forward_ = remoteSlideDirection(forward_, *shownPosition_, shownItemKey_,
                                        controls_.position, key, controls_.itemCount);
    }
    shownPosition_ = controls_.position;
    shownItemKey_ = key;
    itemKey_ = key;
    displayName_ = item.displayName;
    albumName_ = item.sourceAlbumName.value_or(QString());
    takenAtText_ = item.takenAt ? formatTakenAt(*item.takenAt) : QString();
    const GalleryDisplayState& state = show.state;
    playing_ = state.playing;
    loop_ = state.loop;
    shuffle_ = state.shuffle;
    fullscreen_ = state.fullscreen;
    intervalSeconds_ = state.intervalSeconds;
    transitionName_ = slideshowTransitionTypeName(state.transitionType);
    orderRevision_ = state.orderRevision;
}

namespace {

const GalleryItem* itemOf(const GallerySessionNotifier* sessions, int itemIndex) {
    if (!sessions) {
        return nullptr;
    }
    const auto& show = sessions->state().outgoing;
    if (!show || itemIndex < 0 || itemIndex >= show->items.size()) {
        return nullptr;
    }
    return &show->items.at(itemIndex);
}

}  // namespace

QString RemoteControlModel::itemKeyAt(int position, int orderRevision, int itemsRevision) const {
    Q_UNUSED(orderRevision)
    return itemKeyOf(itemIndexAt(position), itemsRevision);
}

int RemoteControlModel::itemIndexAt(int position) const {
    if (!parts_.seams.sessions) {
        return -1;
    }
    const auto& show = parts_.seams.sessions->state().outgoing;
    if (!show) {
        return -1;
    }
    return itemIndexAtPosition(show->state, position, static_cast<int>(show->items.size()))
        .value_or(-1);
}

QString RemoteControlModel::itemKeyOf(int itemIndex, int itemsRevision) const {
    Q_UNUSED(itemsRevision)
    const GalleryItem* item = itemOf(parts_.seams.sessions.get(), itemIndex);
    return item ? galleryItemKey(*item) : QString();
}

QString RemoteControlModel::displayNameOf(int itemIndex, int itemsRevision) const {
    Q_UNUSED(itemsRevision)
    const GalleryItem* item = itemOf(parts_.seams.sessions.get(), itemIndex);
    return item ? item->displayName : QString();
}

std::optional<GalleryItem> RemoteControlModel::photo(int itemIndex) const {
    const GalleryItem* item = itemOf(parts_.seams.sessions.get(), itemIndex);
    return item ? std::optional<GalleryItem>(*item) : std::nullopt;
}

QCoro::Task<> RemoteControlModel::send(QString action, Json value) {
    if (!parts_.seams.sessions) {
        co_return;
    }
    co_await sendRemoteCommand(parts_.seams, std::move(action), std::move(value));
}

// A command that failed is not reported on this screen: the session shows
// what became of the display.
void RemoteControlModel::sendDetached(const QString& action, Json value) {
    logShowStep(QStringLiteral("source remote pressed ") + action);
    runDetached(send(action, std::move(value)), QStringLiteral("Remote command ") + action);
}

void RemoteControlModel::previous() {
    if (controls_.transportEnabled) {
        sendDetached(galleryAction::previous);
    }
}

void RemoteControlModel::next() {
    if (controls_.transportEnabled) {
        sendDetached(galleryAction::next);
    }
}

void RemoteControlModel::togglePlaying() {
    if (controls_.transportEnabled) {
        sendDetached(galleryAction::playing, !playing_);
    }
}

void RemoteControlModel::toggleLoop() {
    if (controls_.optionsEnabled) {
        sendDetached(galleryAction::loop, !loop_);
    }
}

void RemoteControlModel::toggleShuffle() {
    if (controls_.shuffleEnabled) {
        sendDetached(galleryAction::shuffle, !shuffle_);
    }
}

void RemoteControlModel::toggleFullscreen() {
    if (controls_.optionsEnabled && controls_.nonMobileTarget) {
        sendDetached(galleryAction::fullscreen, !fullscreen_);
    }
}

void RemoteControlModel::setInterval(int seconds) {
    if (controls_.optionsEnabled) {
        sendDetached(galleryAction::interval, seconds);
    }
}

void RemoteControlModel::chooseInterval() {
    if (controls_.optionsEnabled) {
        runDetached(chooseOption(DialogKind::Interval,
                                 {{QStringLiteral("initialSeconds"), intervalSeconds_}},
                                 galleryAction::interval),
                    QStringLiteral("Remote command ") + galleryAction::interval);
    }
}

void RemoteControlModel::chooseTransition() {
    if (controls_.optionsEnabled) {
        runDetached(
            chooseOption(DialogKind::TransitionPicker,
                         {{QStringLiteral("current"), transitionName_}}, galleryAction::transition),
            QStringLiteral("Remote command ") + galleryAction::transition);
    }
}

QCoro::Task<> RemoteControlModel::chooseOption(DialogKind dialog, QVariantMap properties,
                                               QString action) {
    if (!parts_.openDialog) {
        co_return;
    }
    // The page, and the parts with it, may go while the dialog is open.
    const QPointer<RemoteControlModel> self(this);
    const DialogOpener openDialog = parts_.openDialog;
    const std::optional<QVariant> chosen = co_await openDialog(dialog, std::move(properties));
    // The choice belongs to the page that asked, and the display may have
    // stopped allowing control meanwhile (the setters check it again).
    if (!chosen || !self || !self->pageOpen_) {
        co_return;
    }
    if (action == galleryAction::interval) {
        self->setInterval(chosen->toInt());
    } else {
        self->setTransition(chosen->toString());
    }
}

void RemoteControlModel::setTransition(const QString& name) {
    if (controls_.optionsEnabled && slideshowTransitionTypeFromName(name)) {
        sendDetached(galleryAction::transition, jsonOf(name));
    }
}

void RemoteControlModel::jump(int position) {
    if (controls_.thumbnailsEnabled) {
        sendDetached(galleryAction::jump, position);
    }
}

void RemoteControlModel::tapPreview() {
    if (controls_.tapEnabled) {
        sendDetached(galleryAction::toggleControls);
    }
}

void RemoteControlModel::doubleTapPreview() {
    if (controls_.doubleTapEnabled) {
        sendDetached(galleryAction::fullscreen, !fullscreen_);
    }
}

void RemoteControlModel::fling(double velocity) {
    if (!controls_.transportEnabled) {
        return;
    }
    if (const std::optional<QString> action = remoteFlingAction(velocity)) {
        sendDetached(*action);
    }
}

void RemoteControlModel::stop() {
    runDetached(stopTask(), QStringLiteral("Ending the show"));
}

QCoro::Task<bool> RemoteControlModel::stopTask() {
    if (!parts_.seams.sessions) {
        co_return true;
    }
    // Started outside the co_await: GCC 12 destroys closures with captures
    // of class type made inside a co_await expression twice.
    const QPointer<RemoteControlModel> self(this);
    auto stopping = stopRemoteShow(parts_.seams, [self] { return self && self->pageOpen_; });
    co_return co_await stopping;
}

}  // namespace vf
