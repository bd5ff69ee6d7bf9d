#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/session/display_state.h"
#include "app/session/secure_random.h"
#include "app/session/session_records.h"

namespace vf {

struct GalleryCommand;

// The source's account of its own navigation commands to the display of
// the outgoing show: the position most recently asked for and not yet
// settled, and how many of those commands are still being sent. It belongs
// to the show named in it and starts empty for any other.
struct RemoteNavigation {
    QString sessionId;
    std::optional<int> pendingIndex;
    int inFlight = 0;

    friend bool operator==(const RemoteNavigation&, const RemoteNavigation&) = default;
};

// Holds every show of this device (at most one) and the rules that change
// the playback state of the show presented here: the command reducer, the
// shuffle orders and the automatic advance. The display side, the source
// side and the local show build on it; the clock and the random source
// are injected so tests run them on fakes.
class GallerySessionNotifier : public QObject {
    Q_OBJECT
  public:
    GallerySessionNotifier(std::shared_ptr<SecureRandom> random, std::shared_ptr<Clock> clock,
                           QObject* parent = nullptr);
    ~GallerySessionNotifier() override;

    const GallerySessionState& state() const { return state_; }
    // Replaces the state and emits changed(). Throws
    // GallerySessionInvariantError when it holds more than one show.
    void publish(GallerySessionState next);

    SecureRandom& random() { return *random_; }
    Clock& clock() { return *clock_; }

    // Shuffle can be switched now: an incoming show that supports it with
    // all of its items (more than one) loaded, or a prepared local show of
    // more than one item.
    bool canShuffle() const;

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

    // Watched by neighbour prefetching: raising it stops running rounds.
    qint64 prefetchGeneration() const { return prefetchGeneration_; }
    void raisePrefetchGeneration() { ++prefetchGeneration_; }

    // The remote control's navigation account (see RemoteNavigation).
    RemoteNavigation& remoteNavigation() { return remoteNavigation_; }

    // Long edge at which the current show's photos are fetched or rendered.
    int displayEdge() const { return displayEdge_; }
    void setDisplayEdge(qint64 wanted);

  signals:
    void changed();
    // An incoming show's state was replaced by a command and published:
    // the display side stops downloads that are no longer near the new
    // position and pushes the state to the source.
    void incomingStateReduced();

  private:
    void onAutoAdvanceTick();

    GallerySessionState state_;
    std::shared_ptr<SecureRandom> random_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Timer> autoAdvanceTimer_;  // running while shown automatically
    std::optional<QList<int>> lastShuffleOrder_;
    qint64 prefetchGeneration_ = 0;
    RemoteNavigation remoteNavigation_;
    int displayEdge_;
};

// The application's one session notifier (OpenSSL randomness, Qt timers).
extern const Provider<GallerySessionNotifier> gallerySessionProvider;

}  // namespace vf
