#pragma once

#include <QCoroTask>

namespace vf {

struct FavoriteDevice;

// What the layers below the screens must ask of them: the page that
// approves an incoming pairing request, and the window brought forward. The
// screens implement it (AppScreens); headless, no page opens and the window
// stays, so an incoming pairing request is declined when its wait ends.
class WindowPort {
  public:
    virtual ~WindowPort() = default;

    // Opens the pairing-request page with the pending record. The page
    // stores the record (addFavoriteDevice) before it answers yes through
    // completePairRequest, and answers no when declined or left.
    virtual void openPairRequestPage(const FavoriteDevice& /*pending*/) {}
    // Brings the application window forward (desktop only); may throw.
    virtual QCoro::Task<> bringWindowForward() { co_return; }
    // Brings the window forward unless it is on top already; concurrent
    // callers share one run, and a failure is logged, never thrown. The
    // window keeps its state (a full-screen show stays full screen).
    virtual QCoro::Task<> bringWindowForwardOnce() { co_return; }
};

}  // namespace vf
