#include "app/net/discovery/heartbeat.h"

#include <vector>

#include "app/base/bounded_task_pool.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"

namespace vf {

Heartbeat::Heartbeat(DiscoveryContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

Heartbeat::~Heartbeat() = default;

void Heartbeat::startHeartbeatTimer() {
    heartbeatTimer_.reset();
    heartbeatTimer_ = context_.clock->startTimer(context_.timings.heartbeatPeriodMs, true,
                                                 [this] { heartbeatTick(); });
}

void Heartbeat::heartbeatTick() {
    if (heartbeatRun_) {
        scheduleRecheck();
        return;
    }
    auto run = AsyncCompletion::create();
    heartbeatRun_ = run;
    runPass(QPointer<Heartbeat>(this), run);
}

QCoro::Task<> Heartbeat::runPass(QPointer<Heartbeat> self, std::shared_ptr<AsyncCompletion> run) {
    std::exception_ptr failure;
    try {
        co_await self->runHeartbeat();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->heartbeatRun_ == run) {
        self->heartbeatRun_.reset();
    }
    run->finish(failure);
    if (self) {
        self->scheduleRecheck();
    }
}

void Heartbeat::scheduleRecheck() {
    if (recheckTimer_ || !hasPendingRecheckWork()) {
        return;
    }
    recheckTimer_ = context_.clock->startTimer(context_.timings.recheckDelayMs, false, [this] {
        recheckTimer_.reset();
        heartbeatTick();
    });
}

void Heartbeat::cancelRecheckTimer() {
    recheckTimer_.reset();
}

bool Heartbeat::hasPendingRecheckWork() const {
    const QSet<QString> queue = context_.registry->recheckQueue();
    if (queue.isEmpty()) {
        return false;
    }
    for (const Device& device : probeCandidates()) {
        if (queue.contains(device.fingerprint)) {
            return true;
        }
    }
    return false;
}

QList<Device> Heartbeat::probeCandidates() const {
    const QSet<QString> exempt = context_.showPeers->sessionPeerFingerprints();
    QList<Device> candidates;
    for (const Device& device : context_.registry->devices()) {
        if (!exempt.contains(device.fingerprint)) {
            candidates.append(device);
        }
    }
    return candidates;
}

bool Heartbeat::isHeartbeatDue(const Device& device, const DateTime& now) const {
    const NearbyRegistry& registry = *context_.registry;
    const std::optional<DevicePresence> presence = registry.presence(device.fingerprint);
    if (!presence) {
        return true;
    }
    const std::optional<DateTime> lastSeen = registry.lastSeenOf(device, now);
    if (!lastSeen || olderThan(*lastSeen, now, context_.timings.silenceBeforeRemovalMs)) {
        return true;
    }
    if (!presence->lastCheck) {
        return true;
    }
    const qint64 interval = recentlySeenPassively(*presence, now, context_.timings)
                                ? context_.timings.passiveProbeIntervalMs
                                : context_.timings.probeIntervalMs;
    return !youngerThan(*presence->lastCheck, now, interval);
}

QCoro::Task<> Heartbeat::runHeartbeat() {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    if (!registry->discoverable() || registry->scanningNow() || recheckRun_ ||
        !context_.serverRunning()) {
        co_return;
    }
    registry->pruneStaleDevices();
    if (registry->devices().isEmpty()) {
        co_return;
    }
    const DateTime now = context_.clock->now();
    const QList<Device> candidates = probeCandidates();
    const QSet<QString> queue = registry->recheckQueue();
    const int batchSize = context_.limits.heartbeatBatchSize;

    QList<Device> batch;
    QSet<QString> queuedIps;
    for (const Device& device : candidates) {
        if (batch.size() >= batchSize) {
            break;
        }
        if (queue.contains(device.fingerprint)) {
            batch.append(device);
            queuedIps.insert(device.ip);
        }
    }
    for (const Device& device : candidates) {
        if (batch.size() >= batchSize) {
            break;
        }
        if (!queuedIps.contains(device.ip) && isHeartbeatDue(device, now)) {
            batch.append(device);
        }
    }
    if (batch.isEmpty()) {
        co_return;
    }

    const DateTime poolCreatedAt = context_.clock->now();
    std::vector<BoundedTaskPool<CheckResult>::TaskFactory> tasks;
    for (const Device& device : batch) {
        tasks.push_back([this, registry, device, poolCreatedAt]() -> QCoro::Task<CheckResult> {
            registry->markChecked(device.fingerprint, poolCreatedAt);
            co_return co_await checkDevice(device);
        });
    }
    co_await applyChecks(
        BoundedTaskPool<CheckResult>::start(context_.limits.heartbeatConcurrency, std::move(tasks)),
        &Heartbeat::applyPassResult);
}

QCoro::Task<> Heartbeat::applyChecks(std::shared_ptr<BoundedTaskPool<CheckResult>> pool,
                                     void (Heartbeat::*apply)(const CheckResult&)) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    QPointer<Heartbeat> self(this);
    while (std::optional<CheckResult> result = co_await pool->next()) {
        if (!self) {
            co_return;
        }
        if (!registry->discoverable()) {
            pool->stopListening();
            break;
        }
        (this->*apply)(*result);
    }
}

void Heartbeat::applyPassResult(const CheckResult& result) {
    handleHeartbeatResult(result.device, result.device.ip, result.answer);
}

void Heartbeat::applyRecheckResult(const CheckResult& result) {
    if (result.answer) {
        context_.registry->upsertDevice(*result.answer);
    } else {
        context_.registry->removeDevice(result.device.ip);
    }
}

QCoro::Task<CheckResult> Heartbeat::checkDevice(Device device) {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    const std::shared_ptr<PeerProber> prober = context_.prober;
    if (!registry->discoverable()) {
        co_return CheckResult{device, std::nullopt};
    }
    loggers::nearbyDevices().fine(QStringLiteral("Checking ") + device.ip);
    std::optional<Device> answer =
        co_await prober->fetchPeerInfo(false, device.ip, device.port, device.fingerprint);
    if (!registry->discoverable()) {
        co_return CheckResult{device, std::nullopt};
    }
    co_return CheckResult{device, std::move(answer)};
}

void Heartbeat::handleHeartbeatResult(const Device& device, const QString& ip,
                                      const std::optional<Device>& answer) {
    NearbyRegistry& registry = *context_.registry;
    if (answer) {
        registry.upsertDevice(*answer);
        return;
    }
    const int failed = registry.addFailedCheck(device.fingerprint);
    const DateTime now = context_.clock->now();
    const std::optional<DevicePresence> presence = registry.presence(device.fingerprint);
    const bool recent = presence && recentlySeenPassively(*presence, now, context_.timings);
    const std::optional<DateTime> lastSeen = registry.lastSeenOf(device, now);
    const bool unseen =
        !lastSeen || olderThan(*lastSeen, now, context_.timings.silenceBeforeRemovalMs);
    const int threshold = recent ? 2 : 1;
    if (failed < threshold && !unseen) {
        return;
    }
    context_.appendNetworkLog(QStringLiteral("[TCP] Removed ") + sanitizeLogText(device.alias) +
                              QStringLiteral(", ") + ip + QStringLiteral(" after ") +
                              QString::number(failed) + QStringLiteral(" failed heartbeat checks"));
    registry.removeDevice(ip);
}

QCoro::Task<> Heartbeat::recheckKnownDevices(bool force) {
    QPointer<Heartbeat> self(this);
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    while (self && registry->discoverable()) {
        if (recheckRun_) {
            const std::shared_ptr<AsyncCompletion> running = recheckRun_;
            co_await running->wait();
            co_return;
        }
        if (!heartbeatRun_) {
            if (!force && lastRecheckAt_ &&
                youngerThan(*lastRecheckAt_, context_.clock->now(),
                            context_.timings.minRecheckSpacingMs)) {
                co_return;
            }
            const std::shared_ptr<AsyncCompletion> run = AsyncCompletion::create();
            recheckRun_ = run;
            runRecheckTracked(self, run);
            co_await run->wait();
            co_return;
        }
        const std::shared_ptr<AsyncCompletion> pass = heartbeatRun_;
        co_await pass->waitIgnoringFailure();
    }
}

QCoro::Task<> Heartbeat::runRecheckTracked(QPointer<Heartbeat> self,
                                           std::shared_ptr<AsyncCompletion> run) {
    std::exception_ptr failure;
    try {
        co_await self->runRecheck();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->lastRecheckAt_ = self->context_.clock->now();
        if (self->recheckRun_ == run) {
            self->recheckRun_.reset();
        }
    }
    run->finish(failure);
}

QCoro::Task<> Heartbeat::runRecheck() {
    const std::shared_ptr<NearbyRegistry> registry = context_.registry;
    if (!registry->discoverable()) {
        co_return;
    }
    registry->pruneStaleDevices();
    const QList<Device> devices = probeCandidates();
    if (devices.isEmpty()) {
        co_return;
    }
    std::vector<BoundedTaskPool<CheckResult>::TaskFactory> tasks;
    for (const Device& device : devices) {
        tasks.push_back([this, device] { return checkDevice(device); });
    }
    co_await applyChecks(
        BoundedTaskPool<CheckResult>::start(context_.limits.probeConcurrency, std::move(tasks)),
        &Heartbeat::applyRecheckResult);
}

}  // namespace vf
