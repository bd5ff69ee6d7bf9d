#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace vf {

// Why the pair route refused a request without asking the local user.
enum class PairRefusal { anotherActive, coolingDown };

// The pair route's memory of its requesters' addresses. An address whose
// request ended without approval (declined, unanswered, requester gone) may
// not ask again until its cool-down has passed, so one host cannot hold
// the single pairing slot by asking again and again. It also spaces the
// log lines about refused requests: at most one per address and cool-down,
// the refusals in between counted into the next. Times are the
// milliseconds of a monotonic clock; the memory holds a bounded number of
// addresses.
class PairRequestCooldown {
  public:
    static constexpr int kMaxAddresses = 1024;

    explicit PairRequestCooldown(qint64 cooldownMs) : cooldownMs_(cooldownMs) {}

    // Milliseconds until the address may ask again; 0 when it may now.
    qint64 remainingMs(const QString& address, qint64 nowMs) const;
    // A request from the address ended without approval.
    void start(const QString& address, qint64 nowMs);

    // The log line for a refusal from the address, or none while the last
    // line about it is younger than the cool-down.
    std::optional<QString> refusalLine(const QString& address, PairRefusal why, qint64 nowMs);

    void setCooldownMs(qint64 ms) { cooldownMs_ = ms; }
    qint64 cooldownMs() const { return cooldownMs_; }

  private:
    struct Logged {
        qint64 atMs = 0;
        int unlogged = 0;
    };
    template <class Value>
    void makeRoom(QHash<QString, Value>& map, qint64 nowMs, qint64 (*timeOf)(const Value&));

    qint64 cooldownMs_;
    QHash<QString, qint64> endedAt_;  // by address: the end of its last unapproved request
    QHash<QString, Logged> logged_;   // by address: its last refusal line
};

}  // namespace vf
