#include "app/session/incoming_show.h"

#include <QUrlQuery>
#include <algorithm>
#include <optional>

#include "app/base/bounded_wait.h"
#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/base/show_steps.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/session/display_edge.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/session_peer.h"
#include "app/session/wake_lock.h"
#include "app/settings/settings_notifier.h"

namespace vf {

IncomingShow::IncomingShow(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    // Every reduction of an incoming show reaches the source.
    connect(&sessions(), &GallerySessionNotifier::incomingStateReduced, this,
            [this] { [[maybe_unused]] auto push = pushReceiverState(); });
    // With the last show's resources go this side's own leftovers.
    connect(&resources(), &ShowResources::resourcesReleased, this, [this] {
        pendingShuffle_ = false;
        manifestLoadingSessionId_.reset();
    });
}

IncomingShow::~IncomingShow() {
    *alive_ = false;
}

Clock& IncomingShow::clock() const {
    return sessions().clock();
}

bool IncomingShow::isCurrent(const QString& sessionId) const {
    return isShowOf(sessions().state().incoming, sessionId);
}

GalleryPresentation IncomingShow::presentationFor(const FavoriteDevice& paired,
                                                  const CreateSessionRequest& request) const {
    if (request.presentationUnreadable) {
        throw GallerySessionException::initialPresentationInvalid();
    }
    if (!request.presentation || !paired.allowControlShow) {
        return presentationFromSettings(parts_.settings->state());
    }
    return *request.presentation;
}

Device IncomingShow::sourceDevice(const FavoriteDevice& paired, const CheckedCreateFields& fields,
                                  const QString& peerAddress) const {
    Device source;
    source.ip = peerAddress;
    source.port = fields.sourcePort.value_or(paired.port);
    source.fingerprint = fields.sourceFingerprint.value_or(paired.fingerprint);
    source.alias = fields.sourceAlias.value_or(paired.displayName());
    source.deviceModel = paired.deviceModel;
    source.deviceType =
        deviceTypeFromLabel(fields.sourceDeviceType, parts_.deviceTypeNames(), paired.deviceType);
    return source;
}

QCoro::Task<GallerySessionAcceptDto> IncomingShow::acceptIncomingSession(
    FavoriteDevice paired, CreateSessionRequest request, QString peerAddress) {
    GallerySessionNotifier& notifier = sessions();
    const qint64 startedMs = clock().monotonicMs();
    logShowStep(QStringLiteral("display create received"));
    if (notifier.state().hasAnyShow()) {
        throw GallerySessionException::sessionBusy();
    }
    if (!paired.allowStartShow) {
        throw GallerySessionException::startShowNotAllowed();
    }
    if (!request.fields) {
        throw WireFormatError(QStringLiteral("Invalid create body"));
    }
    const CheckedCreateFields& fields = *request.fields;
    const Device source = sourceDevice(paired, fields, peerAddress);
    trustSessionPeer(*parts_.pins, source);
    const int itemCount = fields.itemCount;
    const GalleryPresentation presentation = presentationFor(paired, request);
    if (request.initialItemsUnreadable) {
        throw GallerySessionException::initialItemsInvalid();
    }
    const QList<GallerySessionItem>& initialItems = request.initialItems;

    const bool supported = fields.supportsShuffle;
    const bool wanted = presentation.shuffle && supported;
    pendingShuffle_ = wanted && initialItems.size() < itemCount;
    const GalleryDisplayState state = notifier.applyInitialShuffle(
        displayStateFromPresentation(presentation, isDesktopPlatform()), itemCount,
        wanted && !pendingShuffle_);

    IncomingGallerySession show;
    show.sessionId = fields.sessionId;
    show.token = fields.token;
    show.source = source;
    show.pairedDeviceId = paired.id;
    show.itemCount = itemCount;
    show.items = initialItems;
    show.state = state;
    show.canSourceControl = paired.allowControlShow;
    show.peerReachable = true;
    show.supportsShuffle = supported;
    resources().renewSessionCancel();
    notifier.startIncoming(show);
    const QString sessionId = show.sessionId;

    notifier.scheduleAutoAdvance(state);
    startHealthPolling();

    // Neither a stalled screen saver nor a stalled window manager holds the
    // reply back for longer than the platform wait. The source's DELETE may
    // end the show during either wait: the create then answers as for any
    // show that is gone (404), and nothing of it starts.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<WakeLock> wakeLock = parts_.wakeLock();
    const BoundedWait locked = co_await awaitAtMost(clock(), kPlatformWaitMs, wakeLock->acquire());
    if (!*alive) {
        throw GallerySessionException::sessionNotFound();  // the application is going away
    }
    if (locked == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The screen saver did not answer in time; the show goes on"));
    }
    logShowStep(QStringLiteral("display wake lock"));
    if (!isCurrent(sessionId)) {
        throw GallerySessionException::sessionNotFound();
    }
    if (isDesktopPlatform()) {
        co_await bringWindowForward();
        if (!*alive) {
            throw GallerySessionException::sessionNotFound();
        }
        logShowStep(QStringLiteral("display window forward"));
        if (!isCurrent(sessionId)) {
            throw GallerySessionException::sessionNotFound();
        }
    }

    [[maybe_unused]] auto manifest = loadIncomingManifest();
    openScreenTimer_ = clock().callAfter(0, [this, sessionId] { openSlideshowOrEnd(sessionId); });

    const int displayEdge = displayEdgeForShow(parts_.view.screenMetrics(), state.fullscreen);
    notifier.setDisplayEdge(displayEdge);

    log().logSessionStart(sessionId,
                          QStringLiteral("incoming device=") + quotedAliasForLog(source.alias) +
                              QStringLiteral(" items=") + QString::number(itemCount) +
                              QStringLiteral(" display@") + QString::number(displayEdge));
    log().logGallery(QStringLiteral("RECEIVE accept completed initial=") +
                     QString::number(initialItems.size()) + QLatin1Char('/') +
                     QString::number(itemCount) + QStringLiteral(" elapsedMs=") +
                     QString::number(clock().monotonicMs() - startedMs));

    GallerySessionAcceptDto reply;
    reply.sessionId = sessionId;
    reply.supportsShuffle = supported;
    reply.shuffleReady = notifier.canShuffle() && notifier.state().incoming.has_value();
    reply.canSourceControl = show.canSourceControl;
    reply.state = state;
    reply.displayEdge = displayEdge;
    logShowStep(QStringLiteral("display accepted display@") + QString::number(displayEdge));
    co_return reply;
}

QCoro::Task<> IncomingShow::bringWindowForward() {
    const std::shared_ptr<WindowPort> window = parts_.window();
    const BoundedWait forward =
        co_await awaitAtMost(clock(), kPlatformWaitMs, window->bringWindowForwardOnce());
    if (forward == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The window did not come forward in time; the show goes on"));
    }
}

// The id comes by value: the timer whose callback passes it goes first.
void IncomingShow::openSlideshowOrEnd(QString sessionId) {
    openScreenTimer_.reset();
    if (!isCurrent(sessionId)) {
        return;  // ended before its screen opened
    }
    if (parts_.view.isAvailable()) {
        emit slideshowScreenWanted();
        logShowStep(QStringLiteral("display slideshow screen opened"));
        return;
    }
    [[maybe_unused]] auto end = endIncomingSession();
}

QCoro::Task<> IncomingShow::loadIncomingManifest() {
    const auto& held = sessions().state().incoming;
    if (!held || held->items.size() >= held->itemCount) {
        co_return;
    }
    if (manifestLoadingSessionId_ == held->sessionId) {
        co_return;  // a load of this show runs
    }
    const IncomingGallerySession show = *held;
    const QString sessionId = show.sessionId;
    manifestLoadingSessionId_ = sessionId;
    const qint64 startedMs = clock().monotonicMs();
    const auto elapsed = [&] { return QString::number(clock().monotonicMs() - startedMs); };
    log().logGallery(QStringLiteral("RECEIVE manifest start loaded=") +
                     QString::number(show.items.size()) + QLatin1Char('/') +
                     QString::number(show.itemCount));

    QList<GallerySessionItem> list = show.items;
    bool complete = false;
    const std::shared_ptr<bool> alive = alive_;
    try {
        while (list.size() < show.itemCount) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("offset"), QString::number(list.size()));
            query.addQueryItem(QStringLiteral("limit"), QString::number(kManifestPageSize));
            const QString path = sessionPath(sessionId, QStringLiteral("/items"));
            // The request is made on its own line: its by-value arguments
            // must not be temporaries of the co_await expression.
            auto fetching = sendToPeer("GET", show, path, query);
            const PeerResponse reply = co_await std::move(fetching);
            if (!*alive) {
                co_return;  // the application is going away
            }
            if (!reply.json) {
                throw WireTypeError(QStringLiteral("reply"));
            }
            QList<GallerySessionItem> page = itemsOfPage(*reply.json);
            if (page.isEmpty()) {
                markManifestError(sessionId, true);
                break;
            }
            // A source that sends more than it announced cannot hold the
            // list incomplete (no shuffle, no advance) for the rest of the show.
            page = page.first(std::min(page.size(), show.itemCount - list.size()));
            list += page;
            log().logGallery(QStringLiteral("RECEIVE manifest page offset=") +
                             QString::number(list.size() - page.size()) +
                             QStringLiteral(" count=") + QString::number(page.size()) +
                             QStringLiteral(" loaded=") + QString::number(list.size()) +
                             QLatin1Char('/') + QString::number(show.itemCount) +
                             QStringLiteral(" elapsedMs=") + elapsed());
            const bool current = sessions().updateIncoming(sessionId, [&](auto& next) {
                next.items = list;
                next.peerReachable = true;
                next.problem = ShowProblem::none;
            });
            if (!current) {
                break;
            }
            resources().cancelPeerLossTimerIfAllReachable();
            complete = list.size() >= show.itemCount;
        }
    } catch (const std::exception& e) {
        if (!*alive) {
            co_return;
        }
        loggers::gallerySession().fine(QStringLiteral("Manifest page failed: ") + errorText(e));
        markManifestError(sessionId, false);
    }
    if (complete && isCurrent(sessionId)) {
        completeManifest(sessionId, startedMs, list.size());
    }
    if (manifestLoadingSessionId_ == sessionId) {
        manifestLoadingSessionId_.reset();
    }
}

void IncomingShow::markManifestError(const QString& sessionId, bool reachable) {
    const bool current = sessions().updateIncoming(sessionId, [&](auto& next) {
        next.problem = ShowProblem::manifestUnavailable;
        next.peerReachable = reachable;
    });
    if (!current) {
        return;
    }
    if (reachable) {
        resources().cancelPeerLossTimerIfAllReachable();
    } else {
        resources().armPeerLossTimer();
    }
}

void IncomingShow::completeManifest(const QString& sessionId, qint64 startedMs, qsizetype loaded) {
    GallerySessionNotifier& notifier = sessions();
    if (pendingShuffle_) {
        pendingShuffle_ = false;
        notifier.updateIncoming(sessionId, [&](auto& next) {
            next.state = notifier.applyInitialShuffle(next.state, next.itemCount, true);
        });
        notifier.raisePrefetchGeneration();
        emit incomingOrderReplaced();
    }
    notifier.scheduleAutoAdvance(notifier.state().incoming->state);
    [[maybe_unused]] auto push = pushReceiverState();
    log().logGallery(QStringLiteral("RECEIVE manifest complete items=") + QString::number(loaded) +
                     QStringLiteral(" elapsedMs=") +
                     QString::number(clock().monotonicMs() - startedMs));
}

QCoro::Task<> IncomingShow::resumeIncomingManifest() {
    const auto& held = sessions().state().incoming;
    if (!held) {
        co_return;
    }
    if (held->problem != ShowProblem::none) {
        sessions().updateIncoming(held->sessionId,
                                  [](auto& next) { next.problem = ShowProblem::none; });
    }
    co_await loadIncomingManifest();
}

PeerRequest IncomingShow::requestToPeer(QByteArray method, const IncomingGallerySession& show,
                                        const QString& path, const QUrlQuery& query,
                                        std::optional<Json> body, bool cancellable) {
    PeerRequest request =
        sessionRequest(std::move(method), sessionPeerUrl(*parts_.pins, show.source, path, query),
                       show.token, body);
    if (cancellable) {
        request.cancel = resources().sessionCancel();
    }
    return request;
}

QCoro::Task<PeerResponse> IncomingShow::sendToPeer(QByteArray method,
                                                   const IncomingGallerySession& show, QString path,
                                                   QUrlQuery query, std::optional<Json> body,
                                                   bool cancellable) {
    return parts_.transport()->send(
        requestToPeer(std::move(method), show, path, query, std::move(body), cancellable));
}

QCoro::Task<TimelyReply> IncomingShow::askSourceInTime(QByteArray method,
                                                       const IncomingGallerySession& show,
                                                       const QString& path,
                                                       std::optional<Json> body) {
    return sendAnsweredWithin(clock(), kSourceAnswerMs, parts_.transport(),
                              requestToPeer(std::move(method), show, path, {}, std::move(body)));
}

void IncomingShow::startHealthPolling() {
    poll_.start(clock(), kHealthPollMs, [this] {
        if (!poll_.isRoundOut() && sessions().state().incoming) {
            [[maybe_unused]] auto poll = pollHealth();
        }
    });
}

QCoro::Task<> IncomingShow::pollHealth() {
    const IncomingGallerySession show = *sessions().state().incoming;
    auto checking = poll_.ask(
        clock(), kSourceAnswerMs, parts_.transport(),
        requestToPeer("GET", show, sessionPath(show.sessionId, QStringLiteral("/health"))), alive_,
        QStringLiteral("Health check failed: "));
    const std::optional<TimelyReply> answer = co_await std::move(checking);
    if (!answer || !isCurrent(show.sessionId)) {
        co_return;  // gone, stopped meanwhile, or another show's
    }
    if (answer->response) {
        const IncomingGallerySession& now = *sessions().state().incoming;
        const bool resume = now.problem != ShowProblem::none && now.items.size() < now.itemCount;
        setIncomingPeerReachable(true);
        if (resume) {
            [[maybe_unused]] auto load = resumeIncomingManifest();
        }
    } else {
        setIncomingPeerReachable(false);
        resources().armPeerLossTimer();
    }
}

QCoro::Task<> IncomingShow::pushReceiverState() {
    GallerySessionNotifier& notifier = sessions();
    if (!notifier.state().incoming) {
        co_return;
    }
    const IncomingGallerySession show = *notifier.state().incoming;
    const Json body = receiverStateToJson(show.state, notifier.canShuffle(), show.canSourceControl);
    auto pushing = askSourceInTime(
        "PUT", show, sessionPath(show.sessionId, QStringLiteral("/receiver-state")), body);
    const std::shared_ptr<bool> alive = alive_;
    const TimelyReply answer = co_await std::move(pushing);
    if (!*alive) {
        co_return;  // the application is going away
    }
    const bool delivered = answer.response.has_value();
    if (!delivered) {
        loggers::gallerySession().fine(QStringLiteral("State push failed: ") + answer.error);
    }
    if (!isCurrent(show.sessionId)) {
        co_return;
    }
    setIncomingPeerReachable(delivered);
    if (!delivered) {
        resources().armPeerLossTimer();
    }
}

QCoro::Task<GalleryDisplayState> IncomingShow::applyRemoteCommand(GalleryCommand command) {
    GallerySessionNotifier& notifier = sessions();
    if (!notifier.state().incoming) {
        throw GallerySessionException::sessionNotFound();
    }
    const IncomingGallerySession show = *notifier.state().incoming;
    const std::optional<FavoriteDevice> paired = parts_.paired->findById(show.pairedDeviceId);
    if (!paired || !paired->allowControlShow) {
        co_await setIncomingSourceControl(false);
        throw GallerySessionException::controlShowNotAllowed();
    }
    if (!isValidGalleryCommand(command)) {
        throw GallerySessionException::invalidCommand();
    }
    const QString& action = command.action;
    loggers::gallerySession().fine(QStringLiteral("Command received: ") + action);
    logShowStep(QStringLiteral("display command received ") + action);
    if (action == galleryAction::shuffle && !notifier.canShuffle()) {
        throw GallerySessionException::shuffleUnavailable();
    }
    if (commandNeedsForeground(command, show.state)) {
        co_await bringWindowForward();
        if (!isCurrent(show.sessionId)) {
            throw GallerySessionException::sessionNotFound();
        }
    }
    notifier.reduceGalleryCommand(command, command.isNavigation(),
                                  action == galleryAction::toggleControls);
    logShowStep(QStringLiteral("display state changed"));
    if (!notifier.state().incoming) {
        throw GallerySessionException::sessionNotFound();
    }
    co_return notifier.state().incoming->state;
}

QCoro::Task<> IncomingShow::setIncomingSourceControl(bool allowed) {
    const auto& held = sessions().state().incoming;
    if (!held || held->canSourceControl == allowed) {
        co_return;
    }
    sessions().updateIncoming(held->sessionId,
                              [allowed](auto& next) { next.canSourceControl = allowed; });
    co_await pushReceiverState();
}

void IncomingShow::setIncomingPeerReachable(bool reachable) {
    const auto& held = sessions().state().incoming;
    if (held && held->peerReachable != reachable) {
        sessions().updateIncoming(held->sessionId,
                                  [reachable](auto& next) { next.peerReachable = reachable; });
    }
    if (reachable) {
        resources().cancelPeerLossTimerIfAllReachable();
    }
}

QCoro::Task<> IncomingShow::endIncomingSession(bool notifySource, bool returnHome, bool scan) {
    GallerySessionNotifier& notifier = sessions();
    if (!notifier.state().incoming) {
        co_return;
    }
    const IncomingGallerySession show = *notifier.state().incoming;
    log().logSessionStop(show.sessionId,
                         QStringLiteral("incoming device=") + quotedAliasForLog(show.source.alias));
    notifier.removeIncoming();
    if (returnHome) {
        emit firstScreenWanted();
    }
    stopHealthPolling();
    co_await resources().releaseSessionResources();
    if (notifySource) {
        auto telling = tellPeerShowEnded(
            clock(), parts_.transport(),
            requestToPeer("DELETE", show, sessionPath(show.sessionId), {}, std::nullopt, false),
            alive_, QStringLiteral("Ending the show on the source failed: "));
        if (!co_await std::move(telling)) {
            co_return;  // the application is going away
        }
    }
    if (scan) {
        resources().quickScanAfterEnd();
    }
}

void IncomingShow::stopHealthPolling() {
    poll_.stop();
}

}  // namespace vf
