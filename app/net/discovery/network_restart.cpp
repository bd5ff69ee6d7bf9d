/*
 * Rebuilds discovery after a network change and merges overlapping requests for such a rebuild.
 * RestartCoalescer counts requests and lets one loop repeat its pass until the count stands still,
 * while all callers wait on the same completion. A rebuild stops DNS-SD, switches the multicast
 * listener and starts DNS-SD again last, if it is wanted and a server runs.
 */
#include "app/net/discovery/network_restart.h"

#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"

namespace vf {

namespace {
constexpr int kSelfDiscoveredStatus = 412;
}

QCoro::Task<> RestartCoalescer::request() {
    ++restartRequests_;
    std::shared_ptr<AsyncCompletion> run = runningRestart_;
    if (!run) {
        run = AsyncCompletion::create();
        // Stored before the loop starts, because a pass that never suspends lets runLoop finish,
        // and clear this member, before the call returns.
        runningRestart_ = run;
        runLoop(this, run);
    }
    co_await run->wait();
}

QCoro::Task<> RestartCoalescer::runLoop(RestartCoalescer* self,
                                        std::shared_ptr<AsyncCompletion> run) {
    std::optional<quint64> handled;
    std::exception_ptr failure;
    // With request 1 being handled, two more raise the count to 3; handled becomes 1, so one
    // further pass runs and covers both.
    while (!handled || *handled != self->restartRequests_) {
        const quint64 current = self->restartRequests_;
        try {
            co_await self->pass_();
        } catch (...) {
            if (self->restartRequests_ == current) {
                failure = std::current_exception();
                break;
            }
        }
        handled = current;
    }
    // Cleared before the waiters are released, so a request made by a resumed waiter starts a new
    // loop instead of joining a finished one.
    if (self->runningRestart_ == run) {
        self->runningRestart_.reset();
    }
    run->finish(failure);
}

QCoro::Task<bool> restartMulticastDiscovery(const DiscoveryContext& context,
                                            MulticastDiscovery& multicast, Heartbeat& heartbeat) {
    // Copied because the caller's object behind the reference may be gone once this coroutine has
    // suspended.
    const DiscoveryContext ctx = context;
    multicast.forgetMulticastInterfaces();
    if (ctx.registry->discoverable() && ctx.settings().multicastScan) {
        co_await multicast.startMulticastListener();
        if (ctx.serverRunning()) {
            co_await heartbeat.recheckKnownDevices(true);
            AnnouncementFlags flags;
            flags.force = true;
            multicast.sendMulticastAnnouncement(flags);  // one pass, not awaited
        }
        co_return true;
    }
    co_await multicast.stopMulticastListener();
    co_return false;
}

QCoro::Task<> restartNetworkServices(const DiscoveryContext& context, MulticastDiscovery& multicast,
                                     Heartbeat& heartbeat) {
    const DiscoveryContext ctx = context;
    co_await ctx.mdns->stopMdnsAdvertising();
    co_await ctx.mdns->stopMdnsBrowse();
    const bool listening = co_await restartMulticastDiscovery(ctx, multicast, heartbeat);
    if (!listening) {
        co_await heartbeat.recheckKnownDevices(false);
    }
    // Read after the waits above, so that the port is that of the server running now.
    const std::optional<int> port = ctx.server->runningServerPort();
    if (port && ctx.registry->discoverable() && ctx.settings().mdnsScan) {
        co_await ctx.mdns->startMdnsAdvertising(*port);
        co_await ctx.mdns->startMdnsBrowse();
    }
}

QCoro::Task<bool> isOwnServerReachable(std::shared_ptr<PeerProber> prober, int port) {
    std::optional<int> status;
    try {
        status = co_await prober->ownInfoStatus(port);
    } catch (...) {
        co_return false;
    }
    // An empty status compares unequal to the number and gives false.
    co_return status == kSelfDiscoveredStatus;
}

}  // namespace vf
