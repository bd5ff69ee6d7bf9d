#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/base/clock.h"
#include "app/base/shared_result.h"

namespace vf {

// Results of work by key, shared while they are under way and kept for a
// while after they completed: a pending result is handed to every caller,
// a completed one until `ttlMs` after its completion, a failed one is
// forgotten. At most `capacity` keys, the least recently asked going first.
// A result that completes after its key was cleared or replaced is not
// brought back.
template <class T>
class TimedFutureCache {
  public:
    using Result = SharedResult<T>;
    using Factory = std::function<QCoro::Task<T>()>;

    TimedFutureCache(std::shared_ptr<Clock> clock, int capacity, qint64 ttlMs)
        : clock_(std::move(clock)), capacity_(capacity), ttlMs_(ttlMs) {}

    // The cached result of the key, or the result of new work.
    std::shared_ptr<Result> get(const QString& key, const Factory& start) {
        auto found = index_.find(key);
        if (found != index_.end()) {
            auto entry = found->second;
            if (!entry->expiresAtMs || clock_->monotonicMs() < *entry->expiresAtMs) {
                entries_.splice(entries_.end(), entries_, entry);
                return entry->result;
            }
            index_.erase(found);
            entries_.erase(entry);
        }
        auto result = std::make_shared<Result>();
        entries_.push_back(Entry{key, result, std::nullopt});
        index_[key] = std::prev(entries_.end());
        while (int(entries_.size()) > capacity_) {
            index_.erase(entries_.front().key);
            entries_.pop_front();
        }
        settle(start(), result, key, alive_);
        return result;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }
    int size() const { return int(entries_.size()); }
    bool contains(const QString& key) const { return index_.count(key) > 0; }

    ~TimedFutureCache() { *alive_ = false; }

  private:
    struct Entry {
        QString key;
        std::shared_ptr<Result> result;
        std::optional<qint64> expiresAtMs;  // none: still pending
    };

    QCoro::Task<> settle(QCoro::Task<T> work, std::shared_ptr<Result> result, QString key,
                         std::shared_ptr<bool> alive) {
        try {
            T value = co_await work;
            result->finish(std::move(value));
        } catch (...) {
            result->fail(std::current_exception());
        }
        if (!*alive) {
            co_return;
        }
        auto found = index_.find(key);
        if (found == index_.end() || found->second->result != result) {
            co_return;  // cleared or replaced meanwhile
        }
        if (result->failed()) {
            entries_.erase(found->second);
            index_.erase(found);
        } else {
            found->second->expiresAtMs = clock_->monotonicMs() + ttlMs_;
        }
    }

    std::shared_ptr<Clock> clock_;
    int capacity_;
    qint64 ttlMs_;
    std::list<Entry> entries_;  // front: least recently asked
    std::unordered_map<QString, typename std::list<Entry>::iterator> index_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
