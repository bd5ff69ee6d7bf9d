#pragma once

#include <QCoroSignal>
#include <QMap>
#include <QObject>

#include "app/settings/key_value_store.h"

namespace vf::test {

// An in-memory settings store that records every write. With `holdWrites`
// on, a write changes the memory at once but completes only on release().
class MemoryStore : public QObject, public KeyValueStore {
    Q_OBJECT
  public:
    struct Write {
        QString key;
        std::optional<StoreValue> value;  // none: removal
    };

    std::optional<StoreValue> value(const QString& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<StoreValue>(*it);
    }
    bool contains(const QString& key) const override { return values_.contains(key); }
    QStringList keys() const override { return order_; }

    QCoro::Task<> setValue(const QString& key, StoreValue v) override {
        put(key, v);
        writes << Write{key, v};
        co_await maybeHold();
        if (failWrites) {
            throw StoreError("write failed");
        }
    }
    QCoro::Task<> remove(const QString& key) override {
        values_.remove(key);
        order_.removeAll(key);
        writes << Write{key, std::nullopt};
        co_await maybeHold();
    }
    QCoro::Task<> clear() override {
        values_.clear();
        order_.clear();
        writes << Write{QStringLiteral("*clear*"), std::nullopt};
        co_await maybeHold();
    }

    void put(const QString& key, StoreValue v) {
        if (!values_.contains(key)) {
            order_ << key;
        }
        values_[key] = std::move(v);
    }
    QStringList writtenKeys() const {
        QStringList k;
        for (const Write& w : writes) {
            k << w.key;
        }
        return k;
    }
    void release() { emit released(); }

    QList<Write> writes;
    bool holdWrites = false;
    bool failWrites = false;

  signals:
    void released();

  private:
    QCoro::Task<> maybeHold() {
        if (holdWrites) {
            co_await qCoro(this, &MemoryStore::released);
        }
    }

    QMap<QString, StoreValue> values_;
    QStringList order_;
};

}  // namespace vf::test
