#pragma once

#include <QString>
#include <chrono>

#include <QCoroTask>

#include "app/core/base/app_container.h"
#include "app/net/peers/favorite_device.h"

namespace vf {

class ServerContext;

// What pairing needs of the screens: the pairing-request page that asks the
// local user about an incoming request, the snack bars that report an
// outgoing request's outcome, and bringing the window forward. The screens
// implement it; until they do, the headless default has no screen stack, so
// an incoming request is declined when its wait ends and outcomes are only
// logged.
class PairingScreens {
  public:
    virtual ~PairingScreens() = default;

    // The application's screen stack is up (pages and snack bars can show).
    virtual bool screenStackAvailable() const { return false; }
    // Brings the application window forward (desktop only); may throw.
    virtual QCoro::Task<> bringWindowForward() { co_return; }
    // Opens the pairing-request page with the pending record. The page
    // stores the record (addFavoriteDevice) before it answers yes through
    // completePairRequest, and answers no when declined or left.
    virtual void openPairRequestPage(const FavoriteDevice& /*pending*/) {}
    // The outgoing pairing's confirmation dialog: true when confirmed.
    virtual QCoro::Task<bool> confirmPairing(QString /*title*/, QString /*text*/,
                                             QString /*button*/) {
        co_return false;
    }
    virtual void showInfoSnackBar(const QString& text);
    virtual void showErrorSnackBar(const QString& text);
};

extern const Provider<PairingScreens> pairingScreensProvider;

// How long the pair route waits for the local user's answer.
struct PairRouteTiming {
    std::chrono::milliseconds answerWait{300000};
};
extern const Provider<PairRouteTiming> pairRouteTimingProvider;

// Delivers the local user's answer to the waiting pairing request of the
// running server: nothing happens when none waits or it was answered.
// Returns whether the answer was delivered.
bool completePairRequest(ServerContext& context, bool approved);
bool completePairRequest(AppContainer& container, bool approved);

// A new time-based (version 1) UUID as 32 lower-case hex digits.
QString newPairedDeviceId();

}  // namespace vf
