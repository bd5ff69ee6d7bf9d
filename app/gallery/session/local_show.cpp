/*
 * Runs a slideshow of chosen items on this device, keeping the show itself in the session
 * notifier's state. Starting publishes a show with a fresh id, waits briefly for the wake lock,
 * opens the slideshow screen and launches the preparation, which checks the items and publishes
 * the show as ready or failed. Ending clears the show and releases the session's resources. The
 * show may end or be replaced during a co_await, so work that resumes compares its id with the
 * current one before it publishes.
 */
#include "app/gallery/session/local_show.h"

#include "app/core/base/bounded_wait.h"
#include "app/core/base/device_info.h"
#include "app/core/base/logging.h"
#include "app/core/settings/settings_notifier.h"
#include "app/gallery/library/gallery_library_notifier.h"
#include "app/gallery/library/recent_show_recording.h"
#include "app/gallery/session/availability_check.h"
#include "app/gallery/session/display_state.h"
#include "app/gallery/session/gallery_session_notifier.h"
#include "app/gallery/session/incoming_show.h"
#include "app/gallery/session/session_ids.h"
#include "app/gallery/session/show_photos.h"
#include "app/gallery/session/wake_lock.h"
#include "app/i18n/locale_settings.h"
#include "app/net/peers/app_screens.h"

namespace vf {

namespace {

// Replaces the whole local show, so a caller that changes a few fields must start from a copy of
// the current one.
void publishLocal(GallerySessionNotifier& sessions, LocalGalleryShow next) {
    GallerySessionStateChange change;
    change.local = std::move(next);
    sessions.publish(sessions.state().copyWith(change));
}

void clearLocal(GallerySessionNotifier& sessions) {
    GallerySessionStateChange change;
    change.clearLocal = true;
    sessions.publish(sessions.state().copyWith(change));
}

}  // namespace

LocalShow::LocalShow(AppContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

GallerySessionNotifier& LocalShow::sessions() const {
    return container_.read(gallerySessionProvider);
}

IncomingShow& LocalShow::shows() const {
    return container_.read(incomingShowProvider);
}

// False both when there is no local show and when another has taken its place. A true result also
// means that state().local holds a value and may be dereferenced until the next suspension.
bool LocalShow::isCurrent(const QString& id) const {
    const auto& local = sessions().state().local;
    return local && local->id == id;
}

QCoro::Task<> LocalShow::startLocalShow(QList<GalleryItem> items) {
    GallerySessionNotifier& notifier = sessions();
    // No co_await lies between this test and publishLocal below, so a second start on the same
    // thread already finds the first show and returns.
    if (items.isEmpty() || notifier.state().hasAnyShow()) {
        co_return;
    }
    const GalleryPresentation presentation =
        presentationFromSettings(container_.read(settingsProvider).state());
    LocalGalleryShow show;
    show.id = newLocalShowId();
    show.items = items;
    show.state = displayStateFromPresentation(presentation, isDesktopPlatform());
    show.progressTotal = int(items.size());
    shows().renewSessionCancel();
    // The summary of this show counts from here.
    container_.read(showPhotosProvider).takeCounters();
    publishLocal(notifier, show);
    // This id is the token by which the later steps recognise their own show.
    const QString id = show.id;

    AppScreens& screens = container_.read(appScreensProvider);
    const int edge = displayEdgeForScreen(screens.screenMetrics());
    notifier.setDisplayEdge(edge);
    shows().log().logSessionStart(id, QStringLiteral("local preparing items=") +
                                          QString::number(items.size()) +
                                          QStringLiteral(" display@") + QString::number(edge));

    // The wait is limited so that a slow wake lock cannot hold the show back; a timeout is only
    // logged.
    const BoundedWait locked = co_await awaitAtMost(notifier.clock(), kPlatformWaitMs,
                                                    container_.read(wakeLockProvider).acquire());
    if (locked == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The screen saver did not answer in time; the show goes on"));
    }
    if (!isCurrent(id)) {
        co_return;  // ended while the screen saver answered
    }
    if (!screens.screenStackAvailable()) {
        // The show is already published at this point, so it goes through the normal end, which
        // clears it and releases its resources.
        co_await endLocalShow();
        co_return;
    }
    screens.openSlideshowScreen(false);
    // The task is not awaited: preparation continues after startLocalShow has returned, so the end
    // of the start does not mean that the photos are ready.
    [[maybe_unused]] auto prepare = prepareLocalShow(id, items, presentation);
}

// The arguments are taken by value because this coroutine outlives the frame of startLocalShow
// that supplied them.
QCoro::Task<> LocalShow::prepareLocalShow(QString id, QList<GalleryItem> items,
                                          GalleryPresentation presentation) {
    GallerySessionNotifier& notifier = sessions();
    const SessionLog& log = shows().log();
    const qint64 startedMs = notifier.clock().monotonicMs();
    std::optional<QString> failure;
    try {
        // Made first, then awaited by name (see the outgoing show).
        auto checking =
            checkItemsAvailability(container_.read(showPhotosProvider).checks, notifier.clock(),
                                   log, items, [this, id](int done, int total) {
                                       // Progress can be reported after the show has ended; such
                                       // reports are dropped, and the check also guards the
                                       // dereference below.
                                       if (isCurrent(id)) {
                                           LocalGalleryShow next = *sessions().state().local;
                                           next.progressDone = done;
                                           next.progressTotal = total;
                                           publishLocal(sessions(), next);
                                       }
                                   });
        const QList<GalleryItem> available = co_await std::move(checking);
        if (!isCurrent(id)) {
            log.logGallery(QStringLiteral("PREP local cancelled after availability"));
            co_return;
        }
        AppScreens& screens = container_.read(appScreensProvider);
        if (!screens.screenStackAvailable()) {
            co_return;  // the show stays as it is until it is ended
        }
        const int k = int(available.size());
        // When this gives false, the show is kept in the failed stage with a translated message
        // rather than being ended.
        if (!confirmAvailableItems(screens, int(items.size()), k)) {
            LocalGalleryShow next = *notifier.state().local;
            next.errorText = currentTranslations().text("noSelectedPhotosAvailable");
            next.stage = sessionStage::failed;
            next.preparing = false;
            publishLocal(notifier, next);
            co_return;
        }
        // Copied afresh from the state, so that changes published since the start, such as
        // progress, are not overwritten. There has been no suspension since the isCurrent check,
        // so the local show is still there.
        LocalGalleryShow ready = *notifier.state().local;
        ready.items = available;
        // The shuffle is given the number of available photos, not of chosen ones: with 7 of 10
        // left, it works on 7, matching the item list set above.
        ready.state = notifier.applyInitialShuffle(ready.state, k, presentation.shuffle);
        ready.preparing = false;
        ready.stage = sessionStage::ready;
        ready.progressDone = k;
        ready.progressTotal = k;
        ready.errorText.reset();
        publishLocal(notifier, ready);
        notifier.scheduleAutoAdvance(ready.state);
        log.logGallery(QStringLiteral("PREP local ready items=") + QString::number(k) +
                       QStringLiteral(" elapsedMs=") +
                       QString::number(notifier.clock().monotonicMs() - startedMs));
        // Reached only by a show that became ready, and it passes on the available items rather
        // than the full selection.
        maybeRecordShowInRecent(container_.read(galleryLibraryProvider),
                                container_.read(settingsProvider), available,
                                currentTranslations().text("thisDevice"),
                                container_.read(deviceInfoProvider).deviceType, std::nullopt);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The failure is handled after the try block, with the message copied because the exception
    // object is gone by then.
    if (failure) {
        failPreparation(id, *failure);
    }
}

// The failure is logged even if the show has ended meanwhile, but only a show that is still
// current gets the error text and the failed stage.
void LocalShow::failPreparation(const QString& id, const QString& error) {
    shows().log().logGallery(QStringLiteral("PREP local failed error=") + error);
    loggers::gallerySession().warning(QStringLiteral("Local gallery preparation failed"), error);
    if (!isCurrent(id)) {
        return;
    }
    LocalGalleryShow next = *sessions().state().local;
    next.errorText = error;
    next.stage = sessionStage::failed;
    next.preparing = false;
    publishLocal(sessions(), next);
}

// Does nothing without a local show, so calling it twice in a row is harmless.
QCoro::Task<> LocalShow::endLocalShow() {
    GallerySessionNotifier& notifier = sessions();
    if (!notifier.state().local) {
        co_return;
    }
    shows().log().logSessionStop(notifier.state().local->id, QStringLiteral("local"));
    // Cleared before the co_await below, so a preparation still running finds its id no longer
    // current and stops publishing. The log line above comes first because it reads the id from
    // this state.
    clearLocal(notifier);
    // The photo counters are collected into the log only when no other kind of show remains.
    if (!notifier.state().hasAnyShow()) {
        addSourceCounters(shows().log().counters(),
                          container_.read(showPhotosProvider).takeCounters());
    }
    co_await shows().releaseSessionResources();
}

}  // namespace vf
