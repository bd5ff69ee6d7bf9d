#include "app/net/discovery/probe_queue.h"

#include <algorithm>

#include "app/base/async_completion.h"
#include "app/base/logging.h"

namespace vf {

namespace {

// A probe waiting for its slot: resumed with `granted` when it may run, or
// without when it was dropped.
struct Waiter {
    std::shared_ptr<AsyncCompletion> turn = AsyncCompletion::create();
    bool granted = false;
};

}  // namespace

// What slots and waiting probes share with the queue; it outlives the queue
// while either exists.
struct ProbeQueue::State {
    ProbeQueue::Clock clock;  // empty once the queue is gone
    ProbeQueueLimits limits;
    int running = 0;
    QHash<QString, int> runningByHost;
    int peakRunning = 0;
    int peakWaiting = 0;
    // Waiting probes by the host they go to, and the hosts in turn order.
    QHash<QString, std::deque<std::shared_ptr<Waiter>>> waiting;
    std::deque<QString> turns;
    int waitingCount = 0;
    qint64 dropped = 0;
    qint64 unreported = 0;
    qint64 firstUnreportedAt = 0;
    std::optional<qint64> lastReportAt;

    void startOne(const QString& host) {
        ++running;
        ++runningByHost[host];
        peakRunning = std::max(peakRunning, running);
    }

    bool hasRoomFor(const QString& host) const {
        return running < limits.maxInFlight &&
               runningByHost.value(host) < limits.maxInFlightPerHost;
    }

    void enqueue(const QString& host, std::shared_ptr<Waiter> waiter) {
        std::deque<std::shared_ptr<Waiter>>& mine = waiting[host];
        if (mine.empty()) {
            turns.push_back(host);
        }
        mine.push_back(std::move(waiter));
        ++waitingCount;
        peakWaiting = std::max(peakWaiting, waitingCount);
    }

    // The oldest waiting probe of the host; the host leaves the turns when
    // it has no more.
    std::shared_ptr<Waiter> takeOldestOf(const QString& host) {
        const auto it = waiting.find(host);
        std::shared_ptr<Waiter> oldest = std::move(it->front());
        it->pop_front();
        --waitingCount;
        if (it->empty()) {
            waiting.erase(it);
            turns.erase(std::find(turns.begin(), turns.end(), host));
        }
        return oldest;
    }

    void release(const QString& host) {
        --running;
        if (const auto it = runningByHost.find(host); it != runningByHost.end() && --*it <= 0) {
            runningByHost.erase(it);
        }
        grant();
        if (waitingCount == 0) {
            reportDrops(true);
        }
    }

    // Hands free slots to the waiting probes: the hosts take turns, each
    // host's probes in arrival order; a host that holds its share waits for
    // one of its own probes to end.
    void grant() {
        bool granted = true;
        while (granted && waitingCount > 0 && running < limits.maxInFlight) {
            granted = false;
            for (const QString& host : turns) {
                if (!hasRoomFor(host)) {
                    continue;
                }
                const QString chosen = host;  // the turns change below
                std::shared_ptr<Waiter> next = takeOldestOf(chosen);
                if (waiting.contains(chosen)) {
                    turns.erase(std::find(turns.begin(), turns.end(), chosen));
                    turns.push_back(chosen);
                }
                startOne(chosen);
                next->granted = true;
                next->turn->finish();
                granted = true;
                break;
            }
        }
    }

    // Drops the oldest waiting probe of the host with the most waiting (of
    // several, the one whose turn comes first) to make room for a newer one:
    // one flooding host cannot push out another's probe.
    std::shared_ptr<Waiter> dropOne() {
        QString busiest;
        std::size_t most = 0;
        for (const QString& host : turns) {
            const std::size_t count = waiting.value(host).size();
            if (count > most) {
                most = count;
                busiest = host;
            }
        }
        std::shared_ptr<Waiter> oldest = takeOldestOf(busiest);
        ++dropped;
        if (unreported++ == 0 && clock) {
            firstUnreportedAt = clock();
        }
        return oldest;
    }

    // One warning per spacing at most: once the queue has drained after a
    // flood, or during a long one when the spacing has passed since its
    // first unreported drop.
    void reportDrops(bool drained) {
        if (unreported == 0 || !clock) {
            return;
        }
        const qint64 now = clock();
        const auto recent = [&](qint64 then) {
            return now >= then && now - then < limits.dropReportSpacingUs;
        };
        if ((lastReportAt && recent(*lastReportAt)) || (!drained && recent(firstUnreportedAt))) {
            return;
        }
        loggers::nearbyDevices().warning(
            QStringLiteral("Dropped %1 discovery probes: more than %2 were waiting")
                .arg(unreported)
                .arg(limits.maxQueued));
        unreported = 0;
        lastReportAt = now;
    }
};

ProbeQueue::Slot& ProbeQueue::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        if (state_) {
            state_->release(host_);
        }
        state_ = std::move(other.state_);
        host_ = std::move(other.host_);
    }
    return *this;
}

ProbeQueue::Slot::~Slot() {
    if (state_) {
        state_->release(host_);
    }
}

ProbeQueue::ProbeQueue(Clock clock, ProbeQueueLimits limits)
    : clock_(std::move(clock)), limits_(limits), state_(std::make_shared<State>()) {
    limits_.maxInFlight = std::max(1, limits_.maxInFlight);
    limits_.maxInFlightPerHost = std::max(1, limits_.maxInFlightPerHost);
    limits_.maxQueued = std::max(1, limits_.maxQueued);
    limits_.maxRememberedEndpoints = std::max(1, limits_.maxRememberedEndpoints);
    state_->clock = clock_;
    state_->limits = limits_;
}

ProbeQueue::~ProbeQueue() {
    state_->clock = nullptr;
    QHash<QString, std::deque<std::shared_ptr<Waiter>>> waiting;
    waiting.swap(state_->waiting);
    state_->turns.clear();
    state_->waitingCount = 0;
    for (const auto& hostWaiting : std::as_const(waiting)) {
        for (const std::shared_ptr<Waiter>& waiter : hostWaiting) {
            waiter->turn->finish();
        }
    }
}

bool ProbeQueue::admit(const QString& endpoint) {
    const qint64 now = clock_();
    forgetExpired(now);
    if (const auto it = admittedAt_.constFind(endpoint); it != admittedAt_.cend()) {
        const qint64 age = now - *it;
        if (age >= 0 && age < limits_.endpointWindowUs) {
            return false;
        }
    }
    admittedAt_.insert(endpoint, now);
    admissionOrder_.emplace_back(endpoint, now);
    while (admissionOrder_.size() > static_cast<std::size_t>(limits_.maxRememberedEndpoints)) {
        const auto& [key, at] = admissionOrder_.front();
        if (const auto it = admittedAt_.constFind(key); it != admittedAt_.cend() && *it == at) {
            admittedAt_.erase(it);
        }
        admissionOrder_.pop_front();
    }
    return true;
}

void ProbeQueue::forgetExpired(qint64 now) {
    while (!admissionOrder_.empty()) {
        const auto& [key, at] = admissionOrder_.front();
        const qint64 age = now - at;
        if (age >= 0 && age < limits_.endpointWindowUs) {
            return;
        }
        if (const auto it = admittedAt_.constFind(key); it != admittedAt_.cend() && *it == at) {
            admittedAt_.erase(it);
        }
        admissionOrder_.pop_front();
    }
}

QCoro::Task<std::optional<ProbeQueue::Slot>> ProbeQueue::acquire(QString host) {
    const std::shared_ptr<State> state = state_;
    // Whoever waits now is a host at its share, or there is no free slot.
    if (state->hasRoomFor(host) && !state->waiting.contains(host)) {
        state->startOne(host);
        co_return Slot(state, host);
    }
    auto waiter = std::make_shared<Waiter>();
    std::shared_ptr<Waiter> dropped;
    if (state->waitingCount >= limits_.maxQueued) {
        dropped = state->dropOne();
    }
    state->enqueue(host, waiter);
    if (dropped) {
        state->reportDrops(false);
        dropped->turn->finish();  // its probe gives up
    }
    co_await waiter->turn->waitIgnoringFailure();
    if (!waiter->granted) {
        co_return std::nullopt;
    }
    co_return Slot(state, host);
}

int ProbeQueue::inFlight() const {
    return state_->running;
}

int ProbeQueue::inFlightTo(const QString& host) const {
    return state_->runningByHost.value(host);
}

int ProbeQueue::queued() const {
    return state_->waitingCount;
}

int ProbeQueue::peakInFlight() const {
    return state_->peakRunning;
}

int ProbeQueue::peakQueued() const {
    return state_->peakWaiting;
}

qint64 ProbeQueue::dropped() const {
    return state_->dropped;
}

int ProbeQueue::rememberedEndpoints() const {
    return static_cast<int>(admittedAt_.size());
}

}  // namespace vf
