#include "app/net/api/pair_request_cooldown.h"

#include "app/base/log_text.h"

namespace vf {

namespace {

qint64 endTime(const qint64& at) {
    return at;
}

}  // namespace

template <class Value>
void PairRequestCooldown::makeRoom(QHash<QString, Value>& map, qint64 nowMs,
                                   qint64 (*timeOf)(const Value&)) {
    if (map.size() < kMaxAddresses) {
        return;
    }
    // The entries whose time is over go first; if none is, the oldest.
    map.removeIf([&](const auto& entry) { return nowMs - timeOf(entry.value()) >= cooldownMs_; });
    if (map.size() < kMaxAddresses) {
        return;
    }
    auto oldest = map.begin();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (timeOf(it.value()) < timeOf(oldest.value())) {
            oldest = it;
        }
    }
    map.erase(oldest);
}

qint64 PairRequestCooldown::remainingMs(const QString& address, qint64 nowMs) const {
    const auto it = endedAt_.constFind(address);
    if (it == endedAt_.cend()) {
        return 0;
    }
    const qint64 elapsed = nowMs - *it;
    return elapsed >= 0 && elapsed < cooldownMs_ ? cooldownMs_ - elapsed : 0;
}

void PairRequestCooldown::start(const QString& address, qint64 nowMs) {
    if (cooldownMs_ <= 0) {
        return;
    }
    if (!endedAt_.contains(address)) {
        makeRoom(endedAt_, nowMs, &endTime);
    }
    endedAt_.insert(address, nowMs);
}

std::optional<QString> PairRequestCooldown::refusalLine(const QString& address, PairRefusal why,
                                                        qint64 nowMs) {
    auto it = logged_.find(address);
    if (it != logged_.end()) {
        const qint64 age = nowMs - it->atMs;
        if (age >= 0 && age < cooldownMs_) {
            ++it->unlogged;
            return std::nullopt;
        }
    } else {
        makeRoom<Logged>(logged_, nowMs, [](const Logged& l) { return l.atMs; });
        it = logged_.insert(address, Logged{});
    }
    QString line = QStringLiteral("Refused a pairing request from ") + sanitizeLogText(address) +
                   (why == PairRefusal::anotherActive
                        ? QStringLiteral(": another pairing is active")
                        : QStringLiteral(": it asked again too soon after its last request"));
    if (it->unlogged > 0) {
        line += QStringLiteral(" (%1 more refused since the last report)").arg(it->unlogged);
    }
    it->atMs = nowMs;
    it->unlogged = 0;
    return line;
}

}  // namespace vf
