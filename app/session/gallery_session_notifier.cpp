#include "app/session/gallery_session_notifier.h"

#include "app/session/display_edge.h"
#include "app/session/gallery_commands.h"
#include "app/session/session_wire.h"
#include "app/session/shuffle_order.h"

namespace vf {

namespace {

// The show whose playback runs here: the incoming one, else the local one;
// no state when there is neither.
struct PresentedShow {
    const GalleryDisplayState* state = nullptr;
    qsizetype itemCount = 0;
};

PresentedShow presentedShow(const GallerySessionState& sessions) {
    if (sessions.incoming) {
        return {&sessions.incoming->state, sessions.incoming->items.size()};
    }
    if (sessions.local) {
        return {&sessions.local->state, sessions.local->items.size()};
    }
    return {};
}

}  // namespace

GallerySessionNotifier::GallerySessionNotifier(std::shared_ptr<SecureRandom> random,
                                               std::shared_ptr<Clock> clock, QObject* parent)
    : GallerySessionView(parent),
      random_(std::move(random)),
      clock_(std::move(clock)),
      displayEdge_(kDefaultDisplayEdge) {}

GallerySessionNotifier::~GallerySessionNotifier() = default;

void GallerySessionNotifier::publish(GallerySessionState next) {
    next.checkInvariant();
    state_ = std::move(next);
    emit changed();
}

void GallerySessionNotifier::publishShow(OutgoingGallerySession show) {
    GallerySessionStateChange change;
    change.outgoing = std::move(show);
    publish(state_.copyWith(change));
}

void GallerySessionNotifier::publishShow(IncomingGallerySession show) {
    GallerySessionStateChange change;
    change.incoming = std::move(show);
    publish(state_.copyWith(change));
}

void GallerySessionNotifier::publishShow(LocalGalleryShow show) {
    GallerySessionStateChange change;
    change.local = std::move(show);
    publish(state_.copyWith(change));
}

void GallerySessionNotifier::startOutgoing(OutgoingGallerySession show) {
    publishShow(std::move(show));
}

void GallerySessionNotifier::startIncoming(IncomingGallerySession show) {
    publishShow(std::move(show));
}

void GallerySessionNotifier::startLocal(LocalGalleryShow show) {
    publishShow(std::move(show));
}

void GallerySessionNotifier::removeOutgoing() {
    publish(state_.copyWith({.clearOutgoing = true}));
}

void GallerySessionNotifier::removeIncoming() {
    publish(state_.copyWith({.clearIncoming = true}));
}

void GallerySessionNotifier::removeLocal() {
    publish(state_.copyWith({.clearLocal = true}));
}

QList<int> GallerySessionNotifier::newShuffleOrder(int n) {
    QList<int> order = vf::newShuffleOrder(n, *random_, lastShuffleOrder_);
    lastShuffleOrder_ = order;
    return order;
}

GalleryDisplayState GallerySessionNotifier::applyInitialShuffle(const GalleryDisplayState& state,
                                                                int n, bool enabled) {
    return vf::applyInitialShuffle(state, n, enabled, [this](int k) { return newShuffleOrder(k); });
}

void GallerySessionNotifier::reduceGalleryCommand(const GalleryCommand& command,
                                                  bool fromSourceNavigation,
                                                  bool fromSourceToggle) {
    const auto [current, n] = presentedShow(state_);
    if (!current || n == 0) {
        return;
    }
    const auto reduced = reduceDisplayState(*current, command, static_cast<int>(n), canShuffle(),
                                            [this](int k) { return newShuffleOrder(k); });
    if (!reduced) {
        return;
    }
    if (reduced->orderRevision != current->orderRevision) {
        raisePrefetchGeneration();
    }
    if (state_.incoming) {
        IncomingGallerySession incoming = *state_.incoming;
        incoming.state = *reduced;
        if (fromSourceNavigation) {
            ++incoming.navigationCount;
        }
        if (fromSourceToggle) {
            ++incoming.toggleControlsCount;
        }
        publishShow(std::move(incoming));
        emit incomingStateReduced();
    } else {
        LocalGalleryShow local = *state_.local;
        local.state = *reduced;
        publishShow(std::move(local));
    }
    if (!fromSourceToggle) {
        scheduleAutoAdvance(*reduced);
    }
}

void GallerySessionNotifier::dispatchLocalCommand(const QString& action, const Json& value) {
    reduceGalleryCommand(galleryCommand(action, value));
}

void GallerySessionNotifier::scheduleAutoAdvance(const GalleryDisplayState& state) {
    cancelAutoAdvance();
    if (!state.playing) {
        return;
    }
    if (state_.incoming && state_.incoming->items.size() < state_.incoming->itemCount) {
        return;  // starts once the item list is complete
    }
    // Coarse: a tick seconds apart needs no millisecond accuracy.
    autoAdvanceTimer_ = clock_->schedule(
        std::chrono::milliseconds(std::chrono::seconds(state.intervalSeconds)).count(), true,
        Qt::CoarseTimer, [this] { onAutoAdvanceTick(); });
}

void GallerySessionNotifier::cancelAutoAdvance() {
    // Possibly from inside its own tick: the clock allows it.
    autoAdvanceTimer_.reset();
}

bool GallerySessionNotifier::isAutoAdvanceRunning() const {
    return autoAdvanceTimer_ != nullptr;
}

void GallerySessionNotifier::onAutoAdvanceTick() {
    const auto [current, n] = presentedShow(state_);
    const auto shown = current ? shownSlide(*current, n) : std::nullopt;
    if (!shown) {
        return;
    }
    if (current->loop || shown->position < n - 1) {
        dispatchLocalCommand(galleryAction::next);
    } else {
        dispatchLocalCommand(galleryAction::playing, false);
    }
}

void GallerySessionNotifier::setDisplayEdge(qint64 wanted) {
    displayEdge_ = selectDisplayEdge(wanted);
}

const Provider<GallerySessionNotifier> gallerySessionProvider{
    "gallerySessionProvider", [](AppContainer&) {
        return std::make_shared<GallerySessionNotifier>(std::make_shared<OpenSslRandom>(),
                                                        systemClock());
    }};

}  // namespace vf
