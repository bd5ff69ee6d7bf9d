#pragma once

#include <QString>
#include <chrono>

#include <QCoroTask>
#include <memory>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/net/peers/favorite_device.h"

namespace vf {

class ServerContext;

// How long the pair route waits for the local user's answer, and how long
// an address whose request ended without approval waits before it may ask
// again (measured on `clock`, the system clock when none is given).
struct PairRouteTiming {
    std::chrono::milliseconds answerWait{300000};
    std::chrono::milliseconds cooldown{30000};
    std::shared_ptr<Clock> clock;
};
extern const Provider<PairRouteTiming> pairRouteTimingProvider;

// Delivers the local user's answer to the waiting pairing request of the
// running server: nothing happens when none waits or it was answered.
// Returns whether the answer was delivered.
bool completePairRequest(ServerContext& context, bool approved);

// A new time-based (version 1) UUID as 32 lower-case hex digits.
QString newPairedDeviceId();

}  // namespace vf
