#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>

#include "app/base/async_completion.h"
#include "app/net/discovery/discovery_seams.h"

namespace vf {

class Heartbeat;
class MulticastDiscovery;

// Runs a pass for every burst of requests: a request while no loop runs
// starts one; requests that come in while a pass runs are answered together
// by exactly one more pass. Every request completes when the loop that
// covers it ends; a failing pass fails the loop only when no request came in
// meanwhile (otherwise the next pass runs and the failure is dropped).
class RestartCoalescer {
  public:
    using Pass = std::function<QCoro::Task<>()>;
    explicit RestartCoalescer(Pass pass) : pass_(std::move(pass)) {}

    QCoro::Task<> request();

    quint64 requestCount() const { return restartRequests_; }
    bool running() const { return runningRestart_ != nullptr; }

  private:
    static QCoro::Task<> runLoop(RestartCoalescer* self, std::shared_ptr<AsyncCompletion> run);

    Pass pass_;
    quint64 restartRequests_ = 0;
    std::shared_ptr<AsyncCompletion> runningRestart_;
};

// Switches the multicast listener from the settings and the device's
// discoverability: (re)started, then (with a running server) a forced
// recheck and a forced announcement, and true; otherwise stopped, and false.
// The interface listing is forgotten first, so a new network is seen at once.
QCoro::Task<bool> restartMulticastDiscovery(const DiscoveryContext& context,
                                            MulticastDiscovery& multicast, Heartbeat& heartbeat);

// One rebuild of discovery on the current network: DNS-SD advertising and
// browsing stopped, the multicast listener switched, the known devices
// rechecked, DNS-SD started again when a server runs and it is wanted.
QCoro::Task<> restartNetworkServices(const DiscoveryContext& context, MulticastDiscovery& multicast,
                                     Heartbeat& heartbeat);

// Whether this device's own server answers at 127.0.0.1:`port`: it answers
// its own fingerprint with 412. Never fails.
QCoro::Task<bool> isOwnServerReachable(std::shared_ptr<PeerProber> prober, int port);

}  // namespace vf
