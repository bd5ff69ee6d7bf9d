#include "app/session/local_show.h"

#include "app/base/bounded_wait.h"
#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/base/show_steps.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/recent_show_recording.h"
#include "app/session/availability_check.h"
#include "app/session/display_edge.h"
#include "app/session/display_state.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_ids.h"
#include "app/session/show_photos.h"
#include "app/session/show_resources.h"
#include "app/session/wake_lock.h"
#include "app/settings/settings_notifier.h"

namespace vf {

LocalShow::LocalShow(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {}

bool LocalShow::isCurrent(const QString& id) const {
    return isShowOf(sessions().state().local, id);
}

QCoro::Task<> LocalShow::startLocalShow(QList<GalleryItem> items) {
    GallerySessionNotifier& notifier = sessions();
    if (items.isEmpty() || notifier.state().hasAnyShow()) {
        co_return;
    }
    const GalleryPresentation presentation = presentationFromSettings(parts_.settings->state());
    LocalGalleryShow show;
    show.id = newLocalShowId();
    show.items = items;
    show.state = displayStateFromPresentation(presentation, isDesktopPlatform());
    show.progressTotal = int(items.size());
    resources().renewSessionCancel();
    // The summary of this show counts from here.
    parts_.photos->takeCounters();
    notifier.startLocal(show);
    const QString id = show.id;

    const int edge = displayEdgeForShow(parts_.view.screenMetrics(), show.state.fullscreen);
    notifier.setDisplayEdge(edge);
    resources().log().logSessionStart(id, QStringLiteral("local preparing items=") +
                                              QString::number(items.size()) +
                                              QStringLiteral(" display@") + QString::number(edge));
    logShowStep(QStringLiteral("local show created display@") + QString::number(edge));

    const std::shared_ptr<WakeLock> wakeLock = parts_.wakeLock();
    const BoundedWait locked =
        co_await awaitAtMost(notifier.clock(), kPlatformWaitMs, wakeLock->acquire());
    if (locked == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The screen saver did not answer in time; the show goes on"));
    }
    logShowStep(QStringLiteral("local wake lock"));
    if (!isCurrent(id)) {
        co_return;  // ended while the screen saver answered
    }
    if (!parts_.view.isAvailable()) {
        co_await endLocalShow();
        co_return;
    }
    emit slideshowScreenWanted();
    logShowStep(QStringLiteral("local slideshow screen opened"));
    [[maybe_unused]] auto prepare = prepareLocalShow(id, items, presentation);
}

QCoro::Task<> LocalShow::prepareLocalShow(QString id, QList<GalleryItem> items,
                                          GalleryPresentation presentation) {
    GallerySessionNotifier& notifier = sessions();
    const SessionLog& log = resources().log();
    const qint64 startedMs = notifier.clock().monotonicMs();
    std::optional<QString> failure;
    try {
        // Made first, then awaited by name (see the outgoing show).
        auto checking = checkItemsAvailability(
            parts_.photos->checks, notifier.clock(), log, items, [this, id](int done, int total) {
                sessions().updateLocal(id, [done, total](auto& next) {
                    next.progressDone = done;
                    next.progressTotal = total;
                });
            });
        const QList<GalleryItem> available = co_await std::move(checking);
        logShowStep(QStringLiteral("local availability checked"));
        if (!isCurrent(id)) {
            log.logGallery(QStringLiteral("PREP local cancelled after availability"));
            co_return;
        }
        if (!parts_.view.isAvailable()) {
            co_return;  // the show stays as it is until it is ended
        }
        const int k = int(available.size());
        const std::optional<ShowNotice> missing = availabilityNotice(int(items.size()), k);
        if (missing) {
            emit notice(*missing, int(items.size()) - k);
        }
        if (missing == ShowNotice::noPhotosAvailable) {
            notifier.updateLocal(id, [](auto& next) {
                next.problem = ShowProblem::noPhotosAvailable;
                next.stage = sessionStage::failed;
                next.preparing = false;
            });
            co_return;
        }
        notifier.updateLocal(id, [&](LocalGalleryShow& ready) {
            ready.items = available;
            ready.state = notifier.applyInitialShuffle(ready.state, k, presentation.shuffle);
            ready.preparing = false;
            ready.stage = sessionStage::ready;
            ready.progressDone = k;
            ready.progressTotal = k;
            ready.problem = ShowProblem::none;
            ready.problemDetail.clear();
        });
        notifier.scheduleAutoAdvance(notifier.state().local->state);
        logShowStep(QStringLiteral("local ready"));
        log.logGallery(QStringLiteral("PREP local ready items=") + QString::number(k) +
                       QStringLiteral(" elapsedMs=") +
                       QString::number(notifier.clock().monotonicMs() - startedMs));
        maybeRecordShowInRecent(*parts_.library(), *parts_.settings, available,
                                parts_.thisDeviceName(), parts_.deviceInfo->deviceType,
                                std::nullopt);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        failPreparation(id, *failure);
    }
}

void LocalShow::failPreparation(const QString& id, const QString& error) {
    resources().log().logGallery(QStringLiteral("PREP local failed error=") + error);
    loggers::gallerySession().warning(QStringLiteral("Local gallery preparation failed"), error);
    sessions().updateLocal(id, [&error](auto& next) {
        next.problem = ShowProblem::preparationFailed;
        next.problemDetail = error;
        next.stage = sessionStage::failed;
        next.preparing = false;
    });
}

QCoro::Task<> LocalShow::endLocalShow() {
    GallerySessionNotifier& notifier = sessions();
    if (!notifier.state().local) {
        co_return;
    }
    resources().log().logSessionStop(notifier.state().local->id, QStringLiteral("local"));
    notifier.removeLocal();
    if (!notifier.state().hasAnyShow()) {
        addSourceCounters(resources().log().counters(), parts_.photos->takeCounters());
    }
    co_await resources().releaseSessionResources();
}

}  // namespace vf
