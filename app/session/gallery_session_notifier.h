#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/session/display_state.h"
#include "app/session/gallery_session_view.h"
#include "app/session/secure_random.h"
#include "app/session/session_records.h"

namespace vf {

struct GalleryCommand;

// Holds every show of this device (at most one) and the rules that change
// the playback state of the show presented here: the command reducer, the
// shuffle orders and the automatic advance. The display side, the source
// side and the local show build on it; what only follows the shows sees
// its GallerySessionView. The clock and the random source are injected so
// tests run them on fakes.
class GallerySessionNotifier final : public GallerySessionView {
    Q_OBJECT
  public:
    GallerySessionNotifier(std::shared_ptr<SecureRandom> random, std::shared_ptr<Clock> clock,
                           QObject* parent = nullptr);
    ~GallerySessionNotifier() override;

    const GallerySessionState& state() const override { return state_; }

    // Each kind of show changes only through these, and each publishes
    // (emits changed()). A start throws GallerySessionInvariantError while a
    // show of another kind exists; it replaces a show of its own kind.
    void startOutgoing(OutgoingGallerySession show);
    void startIncoming(IncomingGallerySession show);
    void startLocal(LocalGalleryShow show);
    // Applies `change` to a copy of the show and publishes it when the show
    // is still the one of that id; false, and nothing published, otherwise
    // (the show ended or was replaced meanwhile).
    template <class F>
    bool updateOutgoing(const QString& sessionId, F&& change) {
        return update(state_.outgoing, sessionId, std::forward<F>(change));
    }
    template <class F>
    bool updateIncoming(const QString& sessionId, F&& change) {
        return update(state_.incoming, sessionId, std::forward<F>(change));
    }
    template <class F>
    bool updateLocal(const QString& id, F&& change) {
        return update(state_.local, id, std::forward<F>(change));
    }
    // Remove the show of that kind, if any, and publish.
    void removeOutgoing();
    void removeIncoming();
    void removeLocal();

    SecureRandom& random() { return *random_; }
    Clock& clock() { return *clock_; }

    // Shuffle can be switched now (GallerySessionState::canShuffle).
    bool canShuffle() const { return state_.canShuffle(); }

    // A new order of n items that differs from the last one made here;
    // remembered as the last one.
    QList<int> newShuffleOrder(int n);
    GalleryDisplayState applyInitialShuffle(const GalleryDisplayState& state, int n, bool enabled);
    const std::optional<QList<int>>& lastShuffleOrder() const { return lastShuffleOrder_; }
    void forgetLastShuffleOrder() { lastShuffleOrder_.reset(); }

    // Applies one command to the incoming show, or else to the local show.
    // The flags are set only for commands from the source: navigation
    // (next, previous, jump) and toggleControls are counted on the incoming
    // show, and toggleControls leaves the advance timer running as it is.
    void reduceGalleryCommand(const GalleryCommand& command, bool fromSourceNavigation = false,
                              bool fromSourceToggle = false);
    // The slideshow screen's and the advance timer's way in.
    void dispatchLocalCommand(const QString& action, const Json& value = nullptr);

    // Restarts the advance for the state: one step every intervalSeconds
    // while playing, once an incoming show's item list is complete.
    void scheduleAutoAdvance(const GalleryDisplayState& state);
    void cancelAutoAdvance();
    bool isAutoAdvanceRunning() const;

    qint64 prefetchGeneration() const override { return prefetchGeneration_; }
    void raisePrefetchGeneration() override { ++prefetchGeneration_; }

    int displayEdge() const override { return displayEdge_; }
    // Sets it to the display edge selected for `wanted` (selectDisplayEdge).
    void setDisplayEdge(qint64 wanted);

  private:
    // Tests set whole states through it.
    friend struct GallerySessionStateForTests;

    // Replaces the state and emits changed(). Throws
    // GallerySessionInvariantError when it holds more than one show.
    void publish(GallerySessionState next);
    void publishShow(OutgoingGallerySession show);
    void publishShow(IncomingGallerySession show);
    void publishShow(LocalGalleryShow show);
    template <class Show, class F>
    bool update(const std::optional<Show>& held, const QString& id, F&& change) {
        if (!isShowOf(held, id)) {
            return false;
        }
        Show next = *held;
        change(next);
        publishShow(std::move(next));
        return true;
    }
    void onAutoAdvanceTick();

    GallerySessionState state_;
    std::shared_ptr<SecureRandom> random_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Timer> autoAdvanceTimer_;  // running while shown automatically
    std::optional<QList<int>> lastShuffleOrder_;
    qint64 prefetchGeneration_ = 0;
    int displayEdge_;
};

// The application's one session notifier (OpenSSL randomness, Qt timers).
extern const Provider<GallerySessionNotifier> gallerySessionProvider;

}  // namespace vf
