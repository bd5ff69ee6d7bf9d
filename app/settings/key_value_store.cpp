#include "app/settings/key_value_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/base/json_depth.h"
#include "app/base/logging.h"

namespace vf {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string utf8(const QString& s) {
    return s.toStdString();
}
QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

std::optional<StoreValue> toStoreValue(const nlohmann::ordered_json& j) {
    if (j.is_boolean()) {
        return StoreValue{j.get<bool>()};
    }
    if (j.is_number_integer()) {
        return StoreValue{static_cast<qint64>(j.get<std::int64_t>())};
    }
    if (j.is_number_float()) {
        return StoreValue{j.get<double>()};
    }
    if (j.is_string()) {
        return StoreValue{fromUtf8(j.get<std::string>())};
    }
    if (j.is_array()) {
        QStringList list;
        for (const auto& e : j) {
            if (!e.is_string()) {
                return std::nullopt;
            }
            list << fromUtf8(e.get<std::string>());
        }
        return StoreValue{list};
    }
    return std::nullopt;
}

nlohmann::ordered_json toJson(const StoreValue& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(x)>;
            // The branches read alike but convert values of different types.
            // NOLINTNEXTLINE(bugprone-branch-clone)
            if constexpr (std::is_same_v<T, bool>) {
                return x;
            } else if constexpr (std::is_same_v<T, qint64>) {
                return static_cast<std::int64_t>(x);
            } else if constexpr (std::is_same_v<T, double>) {
                return x;
            } else if constexpr (std::is_same_v<T, QString>) {
                return utf8(x);
            } else {
                nlohmann::ordered_json a = nlohmann::ordered_json::array();
                for (const QString& s : x) {
                    a.push_back(utf8(s));
                }
                return a;
            }
        },
        v);
}

// A name beside the file that no later open or write uses.
QString asideName(const QString& filePath) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = filePath + QStringLiteral(".unreadable-") + stamp;
    for (int i = 2; QFileInfo::exists(candidate); ++i) {
        candidate = filePath + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') +
                    QString::number(i);
    }
    return candidate;
}

// The file's JSON object; none when it is missing or cannot be read as one.
std::optional<nlohmann::ordered_json> readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    // Too deep a file is unreadable; it is refused before the parser could
    // exhaust the stack on it.
    if (!jsonNestingWithin(bytes.constBegin(), bytes.constEnd())) {
        return std::nullopt;
    }
    auto parsed =
        nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

// Replaces the file with `text` through a temporary file beside it, or
// leaves it as it was and throws. The writes are unbuffered and checked:
// a buffered write would meet a full disk only in the flush inside
// QSaveFile::commit(), which does not see that error and would put a short
// file in the old one's place.
void replaceFile(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw StoreError("Could not write the settings file: " + file.errorString().toStdString());
    }
    file.setPermissions(kOwnerFile);
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.flush()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw StoreError("Could not write the settings file: " + reason);
    }
    if (!file.commit()) {
        throw StoreError("Could not write the settings file: " + file.errorString().toStdString());
    }
    QFile::setPermissions(path, kOwnerFile);
}

}  // namespace

QString backupPathOf(const QString& filePath) {
    return filePath + QStringLiteral(".bak");
}

void makeStoreFolder(const QString& filePath) {
    const QDir dir = QFileInfo(filePath).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        throw StoreError("The settings store could not be initialized: cannot create " +
                         dir.absolutePath().toStdString());
    }
    QFile::setPermissions(dir.absolutePath(), kOwnerDir);
}

std::unique_ptr<JsonFileStore> JsonFileStore::open(const QString& filePath) {
    std::unique_ptr<JsonFileStore> store(new JsonFileStore(filePath));
    makeStoreFolder(filePath);
    const bool fileExists = QFileInfo::exists(filePath);
    if (fileExists) {
        if (std::optional<nlohmann::ordered_json> data = readObject(filePath)) {
            store->data_ = std::move(*data);
            QFile::setPermissions(filePath, kOwnerFile);
            return store;
        }
        const QString aside = asideName(filePath);
        if (!QFile::rename(filePath, aside)) {
            throw StoreError("The settings store could not be initialized: " +
                             filePath.toStdString() + " is unreadable and cannot be moved aside");
        }
        store->movedAside_ = aside;
        loggers::init().warning(
            QStringLiteral("The settings file could not be read and was moved to ") + aside);
    }
    const QString backup = backupPathOf(filePath);
    if (std::optional<nlohmann::ordered_json> data = readObject(backup)) {
        store->data_ = std::move(*data);
        loggers::init().warning(
            QStringLiteral("The settings were read from their last good copy ") + backup);
        try {
            replaceFile(filePath, store->data_.dump());
        } catch (const StoreError& e) {
            // The copy in memory holds them; the next write tries again.
            loggers::init().warning(QStringLiteral("The settings file could not be restored"),
                                    QString::fromUtf8(e.what()));
        }
        return store;
    }
    if (fileExists || QFileInfo::exists(backup)) {
        store->setStartedOverUnreadable();
        loggers::init().warning(
            QStringLiteral("Neither the settings file nor its last good copy could be read: "
                           "starting with new settings"));
    }
    return store;
}

std::unique_ptr<KeyValueStore> JsonFileStore::snapshot(const QString& filePath) {
    std::unique_ptr<JsonFileStore> store(new JsonFileStore(filePath));
    store->readOnly_ = true;
    std::optional<nlohmann::ordered_json> data = readObject(filePath);
    if (!data) {
        data = readObject(backupPathOf(filePath));
    }
    if (data) {
        store->data_ = std::move(*data);
    }
    return store;
}

std::optional<StoreValue> JsonFileStore::value(const QString& key) const {
    auto it = data_.find(utf8(key));
    if (it == data_.end()) {
        return std::nullopt;
    }
    return toStoreValue(*it);
}

bool JsonFileStore::contains(const QString& key) const {
    return data_.contains(utf8(key));
}

QStringList JsonFileStore::keys() const {
    QStringList list;
    for (auto it = data_.begin(); it != data_.end(); ++it) {
        list << fromUtf8(it.key());
    }
    return list;
}

QCoro::Task<> JsonFileStore::setValue(const QString& key, StoreValue v) {
    data_[utf8(key)] = toJson(v);
    persist();
    co_return;
}

QCoro::Task<> JsonFileStore::remove(const QString& key) {
    data_.erase(utf8(key));
    persist();
    co_return;
}

QCoro::Task<> JsonFileStore::clear() {
    data_ = nlohmann::ordered_json::object();
    persist();
    co_return;
}

void KeyValueStore::onFirstWriteFailure(std::function<void(const QString&)> listener) {
    failureListener_ = std::move(listener);
    if (firstFailure_ && !failureReported_ && failureListener_) {
        failureReported_ = true;
        failureListener_(*firstFailure_);
    }
}

void KeyValueStore::reportWriteFailure(const QString& reason) {
    if (firstFailure_) {
        return;
    }
    firstFailure_ = reason;
    if (failureListener_) {
        failureReported_ = true;
        failureListener_(reason);
    }
}

void JsonFileStore::persist() {
    if (readOnly_) {
        throw StoreError("The settings snapshot cannot be written");
    }
    const std::string text = data_.dump();
    try {
        replaceFile(filePath_, text);
    } catch (const StoreError& e) {
        loggers::init().warning(QString::fromUtf8(e.what()));
        reportWriteFailure(QString::fromUtf8(e.what()));
        throw;
    }
    // The last good copy, read when the file is found damaged. The value is
    // stored already: a copy that cannot be written stays one step behind.
    try {
        replaceFile(backupPathOf(filePath_), text);
    } catch (const StoreError& e) {
        loggers::init().warning(QStringLiteral("The last good copy of the settings could not be "
                                               "written"),
                                QString::fromUtf8(e.what()));
    }
}

}  // namespace vf
