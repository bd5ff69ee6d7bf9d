#pragma once

#include <QCoroTask>
#include <QString>

#include "app/base/late.h"

namespace vf {

class GallerySessionView;
class IncomingShow;
class LocalShow;
class OutgoingShow;
struct GallerySessionState;

// The shows this device takes part in, as quitting and closing see them.
struct RunningShows {
    bool outgoing = false;
    bool incoming = false;
    bool local = false;
    QString outgoingDisplayAlias;  // the display of the outgoing show

    bool any() const { return outgoing || incoming || local; }
};
RunningShows runningShowsOf(const GallerySessionState& state);

// How an ending session behaves: `scan` starts a quick device scan
// afterwards; the peer is always told.
struct EndSessionOptions {
    bool scan = true;
};

// The ends of the shows that quitting, closing to the tray and the
// platform's termination run. Each throws when its end fails.
class ShowEndings {
  public:
    virtual ~ShowEndings() = default;
    virtual RunningShows running() const = 0;
    // Ends the outgoing show, with the display told; false when that
    // could not be confirmed (the show then goes on).
    virtual QCoro::Task<bool> endOutgoingShow() = 0;
    virtual QCoro::Task<> endOutgoingSession(EndSessionOptions options) = 0;
    virtual QCoro::Task<> endIncomingSession(EndSessionOptions options) = 0;
    virtual QCoro::Task<> endLocalShow() = 0;
};

// The shows of the session notifier; each end goes to the show code below.
// The desktop has them from its start, before any show exists, so each is
// read when an end runs.
class SessionShowEndings : public ShowEndings {
  public:
    struct Parts {
        Late<const GallerySessionView> sessions;
        Late<OutgoingShow> outgoing;
        Late<IncomingShow> incoming;
        Late<LocalShow> local;
    };

    explicit SessionShowEndings(Parts parts) : parts_(std::move(parts)) {}
    RunningShows running() const override;
    QCoro::Task<bool> endOutgoingShow() override;
    QCoro::Task<> endOutgoingSession(EndSessionOptions options) override;
    QCoro::Task<> endIncomingSession(EndSessionOptions options) override;
    QCoro::Task<> endLocalShow() override;

  private:
    Parts parts_;
};

}  // namespace vf
