#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/base/async_completion.h"
#include "app/net/discovery/discovery_seams.h"

namespace vf {

template <class T>
class BoundedTaskPool;

// The result of one probe: the device probed and what answered, if anything.
struct CheckResult {
    Device device;
    std::optional<Device> answer;
};

// Keeps the nearby devices alive. Every heartbeat period a pass probes a few
// registered devices (queued ones first, then those whose last probe is old
// enough) and removes a device after one failed probe, or two when a DNS-SD
// or multicast sighting of it is recent, or at once when nothing was heard
// from it for longer than the silence limit. The recheck probes all
// registered devices and removes each one at its first failure. A pass and a
// recheck never run at the same time, and the devices of a running show are
// never probed by either.
class Heartbeat : public QObject {
    Q_OBJECT
  public:
    explicit Heartbeat(DiscoveryContext context, QObject* parent = nullptr);
    ~Heartbeat() override;

    // (Re)starts the periodic timer whose every tick runs `heartbeatTick`.
    void startHeartbeatTimer();
    // Starts a pass unless one runs; either way schedules a recheck tick.
    void heartbeatTick();
    // Starts the one-shot recheck timer when queued devices wait for a probe.
    void scheduleRecheck();
    // For the registry: its recheck queue became empty.
    void cancelRecheckTimer();

    // Probes every registered device. Waits for a running pass first and
    // joins a running recheck; an unforced one does nothing within the
    // minimum spacing of the last. A failure of the recheck is passed on.
    QCoro::Task<> recheckKnownDevices(bool force = false);

    bool isHeartbeatDue(const Device& device, const DateTime& now) const;
    void handleHeartbeatResult(const Device& device, const QString& ip,
                               const std::optional<Device>& answer);
    QCoro::Task<CheckResult> checkDevice(Device device);

    bool passRunning() const { return heartbeatRun_ != nullptr; }
    bool recheckRunning() const { return recheckRun_ != nullptr; }
    bool recheckTimerPending() const { return recheckTimer_ != nullptr; }
    std::optional<DateTime> lastRecheckAt() const { return lastRecheckAt_; }

  private:
    QCoro::Task<> runHeartbeat();
    QCoro::Task<> runRecheck();
    // Applies each result of the pool as it comes; stops listening once the
    // registry is no longer discoverable.
    QCoro::Task<> applyChecks(std::shared_ptr<BoundedTaskPool<CheckResult>> pool,
                              void (Heartbeat::*apply)(const CheckResult&));
    void applyPassResult(const CheckResult& result);
    // A recheck keeps a device that answered and drops one that did not.
    void applyRecheckResult(const CheckResult& result);
    static QCoro::Task<> runPass(QPointer<Heartbeat> self, std::shared_ptr<AsyncCompletion> run);
    static QCoro::Task<> runRecheckTracked(QPointer<Heartbeat> self,
                                           std::shared_ptr<AsyncCompletion> run);
    bool hasPendingRecheckWork() const;
    QList<Device> probeCandidates() const;

    DiscoveryContext context_;
    std::unique_ptr<Timer> heartbeatTimer_;
    std::unique_ptr<Timer> recheckTimer_;
    std::shared_ptr<AsyncCompletion> heartbeatRun_;
    std::shared_ptr<AsyncCompletion> recheckRun_;
    std::optional<DateTime> lastRecheckAt_;
};

}  // namespace vf
