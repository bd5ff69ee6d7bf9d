#include "app/session/outgoing_show.h"

#include <algorithm>

#include "app/base/bounded_wait.h"
#include "app/base/device_info.h"
#include "app/base/logging.h"
#include "app/base/show_steps.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/recent_show_recording.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/this_device.h"
#include "app/net/pairing/pairing.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "app/session/availability_check.h"
#include "app/session/display_edge.h"
#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/gallery_session_routes.h"
#include "app/session/local_show.h"
#include "app/session/session_ids.h"
#include "app/session/session_peer.h"
#include "app/session/session_wire.h"
#include "app/session/show_photos.h"
#include "app/session/show_resources.h"
#include "app/session/wake_lock.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

QString statusForLog(const PeerHttpError& e) {
    const std::optional<int> status = e.status();
    return status ? QString::number(*status) : QStringLiteral("null");
}

// The reply's body as an object; an empty object when there is none.
Json replyObject(const PeerResponse& reply) {
    if (reply.json && reply.json->is_object()) {
        return *reply.json;
    }
    return Json::object();
}

// The refusal's code when the reply's body is an object that has one.
QString replyCode(const PeerHttpError& e) {
    if (e.response() && e.response()->json && e.response()->json->is_object()) {
        const Json& body = *e.response()->json;
        const auto code = body.find("code");
        if (code != body.end() && code->is_string()) {
            return QString::fromStdString(code->get<std::string>());
        }
    }
    return {};
}

// The held display state with a non-navigation command applied as it is
// asked, without clamping; a value of the wrong kind changes nothing.
GalleryDisplayState optimisticState(GalleryDisplayState state, const GalleryCommand& command) {
    const QString& action = command.action;
    const std::optional<bool> flag = command.flag();
    if (action == galleryAction::playing && flag) {
        state.playing = *flag;
    } else if (action == galleryAction::interval && command.number()) {
        state.intervalSeconds = static_cast<int>(*command.number());
    } else if (action == galleryAction::transition && command.transition()) {
        state.transitionType = *command.transition();
    } else if (action == galleryAction::loop && flag) {
        state.loop = *flag;
    } else if (action == galleryAction::fullscreen && flag) {
        state.fullscreen = *flag;
    }
    return state;
}

}  // namespace

OutgoingShow::OutgoingShow(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      steering_(RemoteSteering::Parts{
          parts_.sessions,
          [this](const QString& sessionId, const GalleryCommand& command) {
              applyOptimisticRemoteState(sessionId, command);
          },
          [this](const QString& sessionId, const GalleryCommand& command) -> QCoro::Task<> {
              queueRemoteCommand(sessionId, command);
              co_await commandsHandled();
          }}) {
    // However the show ends, its poll ends with it.
    connect(&sessions(), &GallerySessionNotifier::changed, this, [this] {
        if (!sessions().state().outgoing) {
            stopPolling();
        }
    });
}

OutgoingShow::~OutgoingShow() {
    *alive_ = false;
}

Clock& OutgoingShow::clock() const {
    return sessions().clock();
}

bool OutgoingShow::isCurrent(const QString& sessionId) const {
    return isShowOf(sessions().state().outgoing, sessionId);
}

// The screens stand for the view context of the show tab: without them no
// page, dialog or snack bar can show.
bool OutgoingShow::viewContextAvailable() const {
    return parts_.view.isAvailable();
}

QCoro::Task<> OutgoingShow::startShowAction(std::optional<Device> target) {
    logShowStep(QStringLiteral("source start pressed"));
    if (target) {
        const std::optional<FavoriteDevice> paired =
            parts_.paired->findByFingerprint(target->fingerprint);
        if (!paired || !paired->pairId) {
            const std::shared_ptr<PairingNotifier> pairing = parts_.pairing();
            co_await pairing->requestPairing(*target, true);
            co_return;
        }
    }
    const QList<GalleryItem> items = parts_.library()->state().workingItems;
    if (items.isEmpty()) {
        emit notice(ShowNotice::addPhotosFirst, {}, 0);
        co_return;
    }
    if (!target) {
        const std::shared_ptr<LocalShow> local = parts_.local();
        co_await local->startLocalShow(items);
        co_return;
    }
    co_await startOutgoingShow(items, *target);
}

QCoro::Task<> OutgoingShow::startOutgoingShow(QList<GalleryItem> items, Device target) {
    GallerySessionNotifier& notifier = sessions();
    if (items.isEmpty() || notifier.state().hasAnyShow()) {
        co_return;
    }
    const std::optional<FavoriteDevice> found =
        parts_.paired->findByFingerprint(target.fingerprint);
    if (!found || !found->pairId) {
        const std::shared_ptr<PairingNotifier> pairing = parts_.pairing();
        co_await pairing->requestPairing(target, true);
        co_return;
    }
    if (!viewContextAvailable()) {
        co_return;
    }
    const FavoriteDevice paired = *found;
    const Device device = deviceFromPairedRecord(paired, target.ip);
    const GalleryPresentation presentation = presentationFromSettings(parts_.settings->state());
    const bool fullscreenPossible =
        device.deviceType != DeviceType::Android && device.deviceType != DeviceType::Ios;

    OutgoingGallerySession show;
    show.sessionId = newSessionId();
    show.token = SessionToken(newSessionTokenText(notifier.random()));
    show.target = device;
    show.items = items;
    QList<OpaqueItemMap::Entry> entries;
    entries.reserve(items.size());
    for (const GalleryItem& item : items) {
        entries.append(OpaqueItemMap::Entry{newOpaqueItemId(), item});
    }
    show.itemsById = OpaqueItemMap(entries);
    show.state = displayStateFromPresentation(presentation, fullscreenPossible);
    show.progressTotal = int(items.size());
    resources().renewSessionCancel();
    // The summary of this show counts from here.
    parts_.photos->takeCounters();
    notifier.startOutgoing(show);
    const QString sessionId = show.sessionId;
    logShowStep(QStringLiteral("source show created"));

    trustSessionPeer(*parts_.pins, device);
    resources().log().logSessionStart(
        sessionId, QStringLiteral("outgoing preparing device=") + quotedAliasForLog(device.alias) +
                       QStringLiteral(" items=") + QString::number(items.size()));

    const std::shared_ptr<WakeLock> wakeLock = parts_.wakeLock();
    const BoundedWait locked = co_await awaitAtMost(clock(), kPlatformWaitMs, wakeLock->acquire());
    if (locked == BoundedWait::timedOut) {
        loggers::gallerySession().warning(
            QStringLiteral("The screen saver did not answer in time; the show goes on"));
    }
    logShowStep(QStringLiteral("source wake lock"));
    if (!isCurrent(sessionId)) {
        co_return;  // stopped while the screen saver answered
    }
    if (!viewContextAvailable()) {
        co_await endOutgoingSession(false);
        co_return;
    }
    emit remoteControlScreenWanted();
    logShowStep(QStringLiteral("source remote control screen opened"));
    [[maybe_unused]] auto prepare =
        prepareRemoteShow(paired, sessionId, presentation, items, device, target);
}

QCoro::Task<> OutgoingShow::prepareRemoteShow(FavoriteDevice paired, QString sessionId,
                                              GalleryPresentation presentation,
                                              QList<GalleryItem> items, Device target,
                                              Device chosen) {
    const SessionLog& log = resources().log();
    const qint64 startedMs = clock().monotonicMs();
    const auto elapsed = [this, startedMs] {
        return QString::number(clock().monotonicMs() - startedMs);
    };
    std::optional<PeerHttpError> httpError;
    std::optional<QString> otherError;
    try {
        // Each awaited task is made first and awaited by name: an argument
        // copied straight into an awaited call inside a try block is
        // destroyed twice by the compiler this code is built with.
        auto checking = checkItemsAvailability(
            parts_.photos->checks, clock(), log, items, [this, sessionId](int done, int total) {
                sessions().updateOutgoing(sessionId, [done, total](auto& next) {
                    next.progressDone = done;
                    next.progressTotal = total;
                });
            });
        const QList<GalleryItem> available = co_await std::move(checking);
        logShowStep(QStringLiteral("source availability checked"));
        if (!isCurrent(sessionId)) {
            log.logGallery(QStringLiteral("PREP remote cancelled after availability"));
            co_return;
        }
        if (!viewContextAvailable()) {
            co_return;  // the show stays as it is until it is stopped
        }
        const int k = int(available.size());
        if (k > kMaxSessionItemCount) {
            // No display takes a show this large: refuse it here, before
            // anything is sent.
            log.logGallery(QStringLiteral("PREP remote refused items=") + QString::number(k) +
                           QStringLiteral(" limit=") + QString::number(kMaxSessionItemCount) +
                           QStringLiteral(" elapsedMs=") + elapsed());
            auto ending = endOutgoingSession(false, false);
            co_await std::move(ending);
            if (viewContextAvailable()) {
                emit notice(ShowNotice::tooManyPhotos, {}, 0);
            }
            co_return;
        }
        const std::optional<ShowNotice> missing = availabilityNotice(int(items.size()), k);
        if (missing) {
            emit notice(*missing, {}, int(items.size()) - k);
        }
        if (missing == ShowNotice::noPhotosAvailable) {
            sessions().updateOutgoing(sessionId, [](auto& next) {
                next.problem = ShowProblem::noPhotosAvailable;
                next.stage = sessionStage::failed;
                next.preparing = false;
            });
            co_return;
        }

        QSet<QString> keys;
        for (const GalleryItem& item : available) {
            keys.insert(galleryItemKey(item));
        }
        sessions().updateOutgoing(sessionId, [&](OutgoingGallerySession& next) {
            QList<OpaqueItemMap::Entry> kept;
            for (const OpaqueItemMap::Entry& entry : next.itemsById.entries()) {
                if (keys.contains(galleryItemKey(entry.item))) {
                    kept.append(entry);
                }
            }
            next.items = available;
            next.itemsById = OpaqueItemMap(kept);
            next.stage = sessionStage::connecting;
            next.progressDone = k;
            next.progressTotal = k;
        });
        const OutgoingGallerySession connecting = *sessions().state().outgoing;

        // The first photo's display picture is made while the display is
        // asked, at the edge that display last asked for (1920 before its
        // first show); its reply starts another only when its edge differs.
        const QString fingerprint = target.fingerprint;
        const int earlyEdge = lastDisplayEdges_.value(fingerprint, kDefaultDisplayEdge);
        if (!available.isEmpty()) {
            [[maybe_unused]] auto early =
                warmFirstRendition(available.first(), sessionId, earlyEdge);
        }

        log.logGallery(QStringLiteral("PREP session request start items=") + QString::number(k) +
                       QStringLiteral(" elapsedMs=") + elapsed());
        const qint64 requestStartedMs = clock().monotonicMs();

        const Device& self = parts_.thisDevice()->state();
        GallerySessionCreateDto body;
        body.sessionId = sessionId;
        body.pairId = paired.pairId.value_or(QString());
        body.token = connecting.token;
        body.sourcePort = parts_.settings->state().port;
        body.sourceFingerprint = self.fingerprint;
        body.sourceAlias = self.alias;
        body.sourceDeviceType =
            deviceTypeLabel(parts_.deviceInfo->deviceType, parts_.deviceTypeNames());
        body.itemCount = k;
        body.supportsShuffle = true;
        body.initialPresentation = presentation;
        body.initialItems = initialSessionItems(connecting.itemsById);

        PeerRequest request = PeerRequest::postJson(
            sessionPeerUrl(*parts_.pins, target, QStringLiteral("/gallery/session")),
            createBodyToJson(body));
        request.cancel = resources().sessionCancel();
        logShowStep(QStringLiteral("source create sent"));
        auto creating = parts_.transport()->send(std::move(request));
        const PeerResponse reply = co_await std::move(creating);
        logShowStep(QStringLiteral("source create answered"));
        log.logGallery(QStringLiteral("PREP session request completed status=") +
                       QString::number(reply.status) + QStringLiteral(" elapsedMs=") +
                       QString::number(clock().monotonicMs() - requestStartedMs));
        if (!isCurrent(sessionId)) {
            log.logGallery(QStringLiteral("PREP remote cancelled after session request"));
            co_return;
        }

        const AcceptReplyFields accepted = readAcceptReply(replyObject(reply), k);
        sessions().setDisplayEdge(accepted.displayEdge);
        sessions().updateOutgoing(sessionId, [&accepted](OutgoingGallerySession& ready) {
            ready.state = accepted.state;
            ready.supportsShuffle = accepted.supportsShuffle;
            ready.shuffleReady = accepted.shuffleReady;
            ready.canSourceControl = accepted.canSourceControl;
            ready.peerReachable = true;
            ready.preparing = false;
            ready.stage = sessionStage::ready;
            ready.problem = ShowProblem::none;
        });
        const QList<GalleryItem> shown = sessions().state().outgoing->items;
        const int edge = sessions().displayEdge();
        log.logGallery(QStringLiteral("PREP remote ready device=") +
                       quotedAliasForLog(target.alias) + QStringLiteral(" items=") +
                       QString::number(k) + QStringLiteral(" display@") + QString::number(edge) +
                       QStringLiteral(" elapsedMs=") + elapsed());

        startRemoteStatePolling();
        lastDisplayEdges_.insert(fingerprint, edge);
        if (!shown.isEmpty() && edge != earlyEdge) {
            [[maybe_unused]] auto warm = warmFirstRendition(shown.first(), sessionId, edge);
        }
        maybeRecordShowInRecent(*parts_.library(), *parts_.settings, available,
                                paired.displayName(), paired.deviceType, chosen.fingerprint);
    } catch (const PeerHttpError& e) {
        httpError = e;
    } catch (const std::exception& e) {
        otherError = errorText(e);
    }
    if (httpError) {
        co_await handleCreateFailure(*httpError, sessionId, startedMs, paired, chosen);
    } else if (otherError) {
        co_await handleProcessingFailure(*otherError, sessionId, startedMs);
    }
}

QCoro::Task<> OutgoingShow::handleCreateFailure(PeerHttpError error, QString sessionId,
                                                qint64 startedMs, FavoriteDevice paired,
                                                Device chosen) {
    if (!isCurrent(sessionId)) {
        co_return;
    }
    resources().log().logGallery(QStringLiteral("PREP remote failed type=network status=") +
                                 statusForLog(error) + QStringLiteral(" elapsedMs=") +
                                 QString::number(clock().monotonicMs() - startedMs));
    loggers::gallerySession().warning(QStringLiteral("Remote gallery preparation failed"),
                                      errorText(error));
    const std::optional<int> status = error.status();
    const QString code = replyCode(error);
    // Only a display that may hold the show is told to drop it: one that
    // did not answer or failed itself. A refusal created nothing there.
    const bool notifyPeer = !error.response() || (status && *status >= 500);
    co_await endOutgoingSession(notifyPeer, true);
    if (!viewContextAvailable()) {
        co_return;
    }
    const QString name = paired.displayName();
    ShowNotice failure = ShowNotice::startFailed;
    if (status == 401) {
        failure = ShowNotice::notPaired;
        repairTimer_ = clock().callAfter(kRepairDelayMs, [pairing = parts_.pairing, chosen] {
            [[maybe_unused]] auto pair = pairing()->requestPairing(chosen, true);
        });
    } else if (status == 409 || code == QStringLiteral("session-busy")) {
        failure = ShowNotice::displayBusy;
    } else if (status == 403 || code == QStringLiteral("start-show-not-allowed")) {
        failure = ShowNotice::noPermission;
    } else if (error.isUnreachable()) {
        const std::shared_ptr<NearbyDevicesNotifier> registry = parts_.registry();
        const bool foundAgain = co_await registry->recheckDevice(chosen);
        if (!viewContextAvailable()) {
            co_return;
        }
        failure = foundAgain ? ShowNotice::startFailed : ShowNotice::deviceOffline;
    }
    emit notice(failure, name, 0);
}

QCoro::Task<> OutgoingShow::handleProcessingFailure(QString error, QString sessionId,
                                                    qint64 startedMs) {
    if (!isCurrent(sessionId)) {
        co_return;
    }
    resources().log().logGallery(QStringLiteral("PREP remote failed type=processing error=") +
                                 error + QStringLiteral(" elapsedMs=") +
                                 QString::number(clock().monotonicMs() - startedMs));
    loggers::gallerySession().warning(QStringLiteral("Remote gallery preparation failed"), error);
    const QString name = sessions().state().outgoing->target.alias;
    co_await endOutgoingSession(false, true);
    if (viewContextAvailable()) {
        emit notice(ShowNotice::startFailed, name, 0);
    }
}

QCoro::Task<> OutgoingShow::warmFirstRendition(GalleryItem item, QString sessionId, int edge) {
    const qint64 startedMs = clock().monotonicMs();
    logShowStep(QStringLiteral("source first rendition started display@") + QString::number(edge));
    auto source = std::make_shared<QString>(QStringLiteral("unknown"));
    const std::shared_ptr<bool> alive = alive_;
    const SessionLog& log = resources().log();
    try {
        auto loading = parts_.photos->displayRendition(
            item, edge, [source](const QString& word) { *source = word; });
        const std::optional<QByteArray> bytes = co_await std::move(loading);
        if (!*alive) {
            co_return;  // the application is going away
        }
        logShowStep(QStringLiteral("source first rendition done display@") + QString::number(edge));
        log.logGallery(QStringLiteral("PREP first rendition completed session=") + sessionId +
                       QStringLiteral(" bytes=") + QString::number(bytes ? bytes->size() : 0) +
                       QStringLiteral(" source=") + *source + QStringLiteral(" elapsedMs=") +
                       QString::number(clock().monotonicMs() - startedMs));
    } catch (const std::exception& e) {
        if (!*alive) {
            co_return;
        }
        log.logGallery(QStringLiteral("PREP first rendition failed session=") + sessionId +
                       QStringLiteral(" error=") + errorText(e));
    }
}

PeerRequest OutgoingShow::displayRequest(QByteArray method, const OutgoingGallerySession& show,
                                         const QString& tail, std::optional<Json> body,
                                         bool cancellable) {
    PeerRequest request =
        sessionRequest(std::move(method),
                       sessionPeerUrl(*parts_.pins, show.target, sessionPath(show.sessionId, tail)),
                       show.token, body);
    if (cancellable) {
        request.cancel = resources().sessionCancel();
    }
    return request;
}

// Not a coroutine: the request is built before the transport's task runs.
QCoro::Task<PeerResponse> OutgoingShow::sendToDisplay(QByteArray method,
                                                      const OutgoingGallerySession& show,
                                                      const QString& tail, std::optional<Json> body,
                                                      bool cancellable) {
    return parts_.transport()->send(
        displayRequest(std::move(method), show, tail, std::move(body), cancellable));
}

// --- The state poll

void OutgoingShow::startRemoteStatePolling() {
    stopPolling();
    poll_.start(clock(), kRemoteStatePollMs,
                [this] { [[maybe_unused]] auto poll = pollRemoteState(); });
}

void OutgoingShow::stopPolling() {
    poll_.stop();
}

QCoro::Task<> OutgoingShow::pollRemoteState() {
    if (poll_.isRoundOut() || !sessions().state().outgoing) {
        co_return;
    }
    const OutgoingGallerySession show = *sessions().state().outgoing;
    // A display that has not answered by the next tick counts as silent.
    auto polling = poll_.ask(clock(), kRemoteStatePollMs, parts_.transport(),
                             displayRequest("GET", show, QStringLiteral("/state")), alive_,
                             QStringLiteral("State poll failed: "));
    const std::optional<TimelyReply> answer = co_await std::move(polling);
    if (!answer || !isCurrent(show.sessionId)) {
        co_return;  // gone, stopped meanwhile, or another show's
    }
    if (!answer->response) {
        if (!displayMovedSince(show)) {
            markOutgoingPeerUnreachable();
            resources().armPeerLossTimer();
        }
        co_return;
    }
    try {
        applyReceiverState(sessions(), resources(), replyObject(*answer->response));
    } catch (const std::exception& e) {
        // A reply that cannot be read counts as no answer.
        loggers::gallerySession().fine(QStringLiteral("State poll unreadable: ") + errorText(e));
        markOutgoingPeerUnreachable();
        resources().armPeerLossTimer();
    }
}

// A request to an address that the display has left since says nothing
// about the display.
bool OutgoingShow::displayMovedSince(const OutgoingGallerySession& sent) const {
    const auto& held = sessions().state().outgoing;
    return held && held->target.ip != sent.target.ip;
}

void OutgoingShow::markOutgoingPeerUnreachable() {
    const auto& held = sessions().state().outgoing;
    if (held && held->peerReachable) {
        sessions().updateOutgoing(held->sessionId, [](auto& next) { next.peerReachable = false; });
    }
}

// --- Commands

void OutgoingShow::applyOptimisticRemoteState(const QString& sessionId,
                                              const GalleryCommand& command) {
    if (!isCurrent(sessionId)) {
        return;
    }
    const OutgoingGallerySession& held = *sessions().state().outgoing;
    const GalleryDisplayState next = optimisticState(held.state, command);
    if (next == held.state) {
        return;
    }
    sessions().updateOutgoing(sessionId, [&next](auto& changed) { changed.state = next; });
}

void OutgoingShow::queueRemoteCommand(const QString& sessionId, const GalleryCommand& command) {
    QueuedCommand queued;
    if (isCurrent(sessionId)) {
        queued.sessionId = sessionId;
    }
    queued.command = command;
    commands_.push_back(std::move(queued));
    if (chainDone_->isDone()) {
        chainDone_ = AsyncCompletion::create();
        [[maybe_unused]] auto chain = runCommandChain();
    }
}

QCoro::Task<> OutgoingShow::commandsHandled() {
    auto done = chainDone_;
    co_await done->wait();
}

QCoro::Task<> OutgoingShow::steerRemoteShow(QString sessionId, QString action, Json value) {
    co_await steering_.steer(std::move(sessionId), std::move(action), std::move(value));
}

QCoro::Task<> OutgoingShow::runCommandChain() {
    auto done = chainDone_;
    while (!commands_.empty()) {
        const QueuedCommand next = commands_.front();
        commands_.pop_front();
        if (!next.sessionId || !isCurrent(*next.sessionId)) {
            continue;  // the show it was meant for has ended
        }
        try {
            auto sending = sendGalleryCommand(next.command);
            co_await std::move(sending);
        } catch (const std::exception& e) {
            loggers::gallerySession().fine(QStringLiteral("Remote command failed: ") +
                                           errorText(e));
        }
    }
    done->finish();
}

QCoro::Task<> OutgoingShow::sendGalleryCommand(GalleryCommand command) {
    const auto& held = sessions().state().outgoing;
    if (!held || !held->canSourceControl) {
        co_return;
    }
    const OutgoingGallerySession show = *held;
    loggers::gallerySession().fine(QStringLiteral("Command sent: ") + command.action);
    logShowStep(QStringLiteral("source command sent ") + command.action);
    std::optional<PeerHttpError> failure;
    std::optional<Json> reply;
    try {
        auto posting =
            sendToDisplay("POST", show, QStringLiteral("/command"), galleryCommandToJson(command));
        const PeerResponse response = co_await std::move(posting);
        reply = replyObject(response);
    } catch (const PeerHttpError& e) {
        failure = e;
    }
    logShowStep(QStringLiteral("source command answered"));
    if (!isCurrent(show.sessionId)) {
        co_return;
    }
    if (reply) {
        applyReceiverState(sessions(), resources(), *reply);
        co_return;
    }
    // A refused command carries the display's current state.
    const auto& refused = failure->response();
    if (refused && refused->json && refused->json->is_object()) {
        applyReceiverState(sessions(), resources(), *refused->json);
        co_return;
    }
    if (!displayMovedSince(show)) {
        markOutgoingPeerUnreachable();
        resources().armPeerLossTimer();
    }
}

// --- Ending

QCoro::Task<bool> OutgoingShow::endOutgoingShow(const QString& sessionId) {
    if (!isCurrent(sessionId)) {
        co_return true;  // no such show (any more)
    }
    std::shared_ptr<SharedResult<bool>> stop = stop_;
    if (!stop || stopSessionId_ != sessionId) {
        stop = startShared(stopOnce(sessionId));
        if (!stop->isDone()) {
            stop_ = stop;
            stopSessionId_ = sessionId;
        }
    }
    co_return co_await stop->value();
}

QCoro::Task<bool> OutgoingShow::stopOnce(QString sessionId) {
    bool ended = false;
    try {
        auto stopping = stopOutgoingShow(sessionId);
        ended = co_await std::move(stopping);
    } catch (const std::exception& e) {
        loggers::gallerySession().warning(QStringLiteral("Failed to end outgoing show"),
                                          errorText(e));
        ended = !isCurrent(sessionId);
    }
    if (stopSessionId_ == sessionId) {
        stop_.reset();
        stopSessionId_.clear();
    }
    co_return ended;
}

QCoro::Task<bool> OutgoingShow::stopOutgoingShow(QString sessionId) {
    if (!isCurrent(sessionId)) {
        co_return true;
    }
    const OutgoingGallerySession show = *sessions().state().outgoing;
    if (show.preparing || show.problem != ShowProblem::none) {
        co_await endOutgoingSession(true, true);
        co_return true;
    }
    bool confirmed = false;
    try {
        auto deleting = sendToDisplay("DELETE", show, QString(), std::nullopt, false);
        co_await std::move(deleting);
        confirmed = true;
    } catch (const PeerHttpError& e) {
        const std::optional<int> status = e.status();
        // The display no longer knows the show, or no longer this device.
        confirmed = status == 401 || status == 404;
        if (!confirmed) {
            loggers::gallerySession().fine(QStringLiteral("Stopping the show failed: ") +
                                           errorText(e));
        }
    }
    if (!isCurrent(sessionId)) {
        co_return true;
    }
    if (!confirmed) {
        co_return false;  // the show goes on; the user may try again
    }
    co_await endOutgoingSession(false, true);
    co_return true;
}

QCoro::Task<> OutgoingShow::endOutgoingSession(bool notifyPeer, bool scan) {
    const auto& held = sessions().state().outgoing;
    if (!held) {
        co_return;
    }
    const OutgoingGallerySession show = *held;
    resources().log().logSessionStop(
        show.sessionId, QStringLiteral("outgoing device=") + quotedAliasForLog(show.target.alias));
    sessions().removeOutgoing();
    stopPolling();
    if (!sessions().state().hasAnyShow()) {
        addSourceCounters(resources().log().counters(), parts_.photos->takeCounters());
    }
    co_await resources().releaseSessionResources();
    if (notifyPeer) {
        auto telling =
            tellPeerShowEnded(clock(), parts_.transport(),
                              displayRequest("DELETE", show, QString(), std::nullopt, false),
                              alive_, QStringLiteral("Ending the show on the display failed: "));
        if (!co_await std::move(telling)) {
            co_return;  // the application is going away
        }
    }
    if (scan) {
        resources().quickScanAfterEnd();
    }
}

}  // namespace vf
