#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace vf {

// One stored value: a boolean, a 64-bit integer, a floating-point number, a
// text or a list of texts.
using StoreValue = std::variant<bool, qint64, double, QString, QStringList>;

// The key-value preferences store. Reads answer from the in-memory copy and
// never wait; a write changes the copy at once and then persists it.
class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<StoreValue> value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual QStringList keys() const = 0;

    virtual QCoro::Task<> setValue(const QString& key, StoreValue value) = 0;
    virtual QCoro::Task<> remove(const QString& key) = 0;
    virtual QCoro::Task<> clear() = 0;

    // The first write that could not be persisted reaches `listener` once,
    // with its reason; at once when it failed before the listener was set.
    // Every failed write still reaches its own caller: this is for telling
    // the user one time, a full disk failing every later write too.
    void onFirstWriteFailure(std::function<void(const QString& reason)> listener);

    // True when the store found stored settings but could read none of
    // them, and so started empty: the user is told once.
    bool startedOverUnreadable() const { return startedOverUnreadable_; }

  protected:
    void reportWriteFailure(const QString& reason);
    void setStartedOverUnreadable() { startedOverUnreadable_ = true; }

  private:
    std::function<void(const QString&)> failureListener_;
    std::optional<QString> firstFailure_;
    bool failureReported_ = false;
    bool startedOverUnreadable_ = false;
};

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Makes the folder of the settings file, readable by its owner only.
// Throws StoreError when it cannot be made.
void makeStoreFolder(const QString& filePath);

// The last good copy beside the settings file.
QString backupPathOf(const QString& filePath);

// The real store: one JSON object in a file, keys in the order they were
// first written. Booleans, integers, decimals, texts and lists of texts keep
// their JSON types (an integer is never written as 5.0, a decimal never as
// 5). The file is replaced atomically and is readable by its owner only,
// inside a folder that is the owner's only: it holds the private key.
class JsonFileStore final : public KeyValueStore {
  public:
    // Opens the file. Every write replaces the file and then its last good
    // copy beside it (".bak"). A file that cannot be read as a JSON object is
    // moved aside under a name of its own (logged at WARNING) and the last
    // good copy is read and put back in its place (WARNING); only when that
    // cannot be read either does the store start empty (WARNING, and
    // startedOverUnreadable()). Throws StoreError when the folder cannot be
    // made.
    static std::unique_ptr<JsonFileStore> open(const QString& filePath);
    // The stored values as they are now, for another start to read: the file,
    // else its last good copy. Nothing is moved, restored or written; writes
    // throw StoreError.
    static std::unique_ptr<KeyValueStore> snapshot(const QString& filePath);

    std::optional<StoreValue> value(const QString& key) const override;
    bool contains(const QString& key) const override;
    QStringList keys() const override;
    QCoro::Task<> setValue(const QString& key, StoreValue value) override;
    QCoro::Task<> remove(const QString& key) override;
    QCoro::Task<> clear() override;

    QString filePath() const { return filePath_; }
    // Where an unreadable file was moved at opening, if it was.
    QString movedAsidePath() const { return movedAside_; }

  private:
    explicit JsonFileStore(QString filePath) : filePath_(std::move(filePath)) {}
    // Writes the memory copy to the file; on failure the old file stays,
    // the failure is reported and StoreError thrown.
    void persist();

    QString filePath_;
    QString movedAside_;
    bool readOnly_ = false;
    nlohmann::ordered_json data_ = nlohmann::ordered_json::object();
};

}  // namespace vf
