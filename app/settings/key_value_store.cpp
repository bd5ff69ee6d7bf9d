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

}  // namespace

std::unique_ptr<JsonFileStore> JsonFileStore::open(const QString& filePath) {
    std::unique_ptr<JsonFileStore> store(new JsonFileStore(filePath));
    const QFileInfo info(filePath);
    QDir dir = info.absoluteDir();
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        throw StoreError("The settings store could not be initialized: cannot create " +
                         dir.absolutePath().toStdString());
    }
    QFile::setPermissions(dir.absolutePath(), kOwnerDir);

    QFile file(filePath);
    if (!file.exists()) {
        return store;
    }
    bool readable = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        // Too deep a file is unreadable; it is refused before the parser
        // could exhaust the stack on it.
        if (jsonNestingWithin(bytes.constBegin(), bytes.constEnd())) {
            auto parsed =
                nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            if (!parsed.is_discarded() && parsed.is_object()) {
                store->data_ = std::move(parsed);
                readable = true;
            }
        }
    }
    if (!readable) {
        const QString aside = asideName(filePath);
        if (!QFile::rename(filePath, aside)) {
            throw StoreError("The settings store could not be initialized: " +
                             filePath.toStdString() + " is unreadable and cannot be moved aside");
        }
        store->movedAside_ = aside;
        loggers::init().warning(
            QStringLiteral("The settings file could not be read and was moved to ") + aside);
    }
    QFile::setPermissions(filePath, kOwnerFile);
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

void JsonFileStore::persist() const {
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw StoreError("Could not write the settings file: " + file.errorString().toStdString());
    }
    file.setPermissions(kOwnerFile);
    const std::string text = data_.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        throw StoreError("Could not write the settings file: " + file.errorString().toStdString());
    }
    QFile::setPermissions(filePath_, kOwnerFile);
}

}  // namespace vf
