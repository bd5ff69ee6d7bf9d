#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vf {

class AsyncCompletion;

// The bounds of the probes a peer's message can cause.
struct ProbeQueueLimits {
    int maxInFlight = 8;
    int maxInFlightPerHost = 2;                   // the share of the slots one host can hold
    int maxQueued = 256;                          // beyond this the oldest waiting probe is dropped
    qint64 endpointWindowUs = 5LL * 1000 * 1000;  // one probe per address and port in this time
    int maxRememberedEndpoints = 1024;
    qint64 dropReportSpacingUs = 60LL * 1000 * 1000;  // at most one warning in this time
};

// The one way outgoing probes caused by what peers send (multicast
// greetings, probe-backs of announcing peers, DNS-SD greetings) reach the
// network: at most `maxInFlight` run at once and at most
// `maxInFlightPerHost` of them go to one host, the others wait in arrival
// order with the hosts they go to taking turns, and when more than
// `maxQueued` wait the oldest of the host with the most waiting is dropped
// (counted, and reported as a warning at most once a minute). A host that
// floods the queue thus delays another host's probe by one probe's time at
// most, and cannot push it out; a host whose probes answer slowly holds
// its own share of the slots only, so another host's probe starts at once.
// A probe to an endpoint
// is admitted at most once per `endpointWindowUs`; the memo of admitted
// endpoints forgets entries older than that window and holds at most
// `maxRememberedEndpoints`.
//
//     if (queue.admit(endpoint)) {
//         if (std::optional<ProbeQueue::Slot> slot = co_await queue.acquire(host)) {
//             ... probe; the slot is freed when it goes ...
//         }
//     }
//
// The heartbeat's checks and the user's scans do not go through here:
// they are bounded by pools of their own and must not wait behind a flood.
class ProbeQueue {
    struct State;

  public:
    using Clock = std::function<qint64()>;  // µs

    // The right to run one probe; it frees its place when destroyed.
    class Slot {
      public:
        Slot(Slot&& other) noexcept
            : state_(std::move(other.state_)), host_(std::move(other.host_)) {}
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();

      private:
        friend class ProbeQueue;
        Slot(std::shared_ptr<State> state, QString host)
            : state_(std::move(state)), host_(std::move(host)) {}
        std::shared_ptr<State> state_;
        QString host_;
    };

    explicit ProbeQueue(Clock clock, ProbeQueueLimits limits = {});
    // Waiting probes are dropped (their acquire answers none).
    ~ProbeQueue();
    ProbeQueue(const ProbeQueue&) = delete;
    ProbeQueue& operator=(const ProbeQueue&) = delete;

    // True, and the endpoint remembered, unless a probe to it was admitted
    // within the window.
    bool admit(const QString& endpoint);
    // A slot for a probe to `host`: at once while a slot is free, the host
    // holds less than its share and no probe that could take the slot
    // waits, else at the host's turn; none when it was dropped
    // to make room for newer ones or the queue went.
    QCoro::Task<std::optional<Slot>> acquire(QString host);

    int inFlight() const;
    int inFlightTo(const QString& host) const;
    int queued() const;
    // The most that ran at once and waited at once since the queue was made.
    int peakInFlight() const;
    int peakQueued() const;
    qint64 dropped() const;
    int rememberedEndpoints() const;
    const ProbeQueueLimits& limits() const { return limits_; }

  private:
    void forgetExpired(qint64 now);

    Clock clock_;
    ProbeQueueLimits limits_;
    std::shared_ptr<State> state_;
    // Admission times by endpoint, and the same in admission order.
    QHash<QString, qint64> admittedAt_;
    std::deque<std::pair<QString, qint64>> admissionOrder_;
};

}  // namespace vf
