#include "app/net/peers/favorite_devices_notifier.h"

#include <stdexcept>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/port_range.h"
#include "app/settings/persistence_service.h"

namespace vf {

FavoriteDevice storedFormOf(FavoriteDevice device) {
    device.fingerprint = device.fingerprint.toLower();
    device.port = clampPort(device.port);
    return device;
}

QList<FavoriteDevice> loadFavoriteDevices(const PersistenceService& persistence) {
    QList<FavoriteDevice> devices;
    const QStringList entries = persistence.readDevices();
    for (const QString& entry : entries) {
        try {
            const std::optional<Json> json = parseJson(entry);
            if (!json) {
                throw std::runtime_error("not JSON");
            }
            FavoriteDevice device = FavoriteDevice::fromJson(*json);
            if (!validPortOrNone(device.port)) {
                loggers::nearbyDevices().warning(
                    QStringLiteral("Paired device ") + sanitizeLogText(device.alias) +
                    QStringLiteral(" has no valid port; using the default port"));
            }
            devices.append(storedFormOf(std::move(device)));
        } catch (const std::exception& e) {
            loggers::nearbyDevices().warning(QStringLiteral("Skipped an unreadable paired device"),
                                             QString::fromUtf8(e.what()));
        }
    }
    return devices;
}

QCoro::Task<> saveFavoriteDevices(PersistenceService& persistence,
                                  const QList<FavoriteDevice>& devices) {
    QStringList entries;
    for (const FavoriteDevice& d : devices) {
        entries << QString::fromUtf8(jsonBytes(d.toJson()));
    }
    co_await persistence.saveDevices(entries);
}

FavoriteDevicesNotifier::FavoriteDevicesNotifier(PersistenceService& persistence, QObject* parent)
    : QObject(parent), persistence_(persistence), state_(loadFavoriteDevices(persistence)) {}

// QCoro 0.8 moves from an lvalue given to co_return, so members are
// returned as copies made for the purpose.
QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::store(QList<FavoriteDevice> next) {
    co_await saveFavoriteDevices(persistence_, next);
    state_ = next;
    emit changed();
    co_return next;
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::addFavoriteDevice(
    FavoriteDevice device) {
    auto turn = co_await chain_.enter();
    const FavoriteDevice stored = storedFormOf(std::move(device));
    QList<FavoriteDevice> next = state_;
    auto it = std::find_if(next.begin(), next.end(), [&](const FavoriteDevice& d) {
        return d.fingerprint == stored.fingerprint;
    });
    if (it != next.end()) {
        *it = stored;
    } else {
        next.append(stored);
    }
    co_return co_await store(std::move(next));
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::updateFavoriteAddress(
    QString fingerprint, QString alias, QString ip, int port) {
    auto turn = co_await chain_.enter();
    QList<FavoriteDevice> next = state_;
    auto it = std::find_if(next.begin(), next.end(),
                           [&](const FavoriteDevice& d) { return d.fingerprint == fingerprint; });
    if (it == next.end()) {
        co_return QList<FavoriteDevice>(state_);
    }
    FavoriteDevice updated = *it;
    updated.alias = alias;
    updated.ip = ip;
    if (validPortOrNone(port)) {
        updated.port = port;
    }
    if (updated == *it) {
        co_return QList<FavoriteDevice>(state_);
    }
    *it = updated;
    co_return co_await store(std::move(next));
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::removeFavoriteDevice(
    QString fingerprint) {
    auto turn = co_await chain_.enter();
    QList<FavoriteDevice> next = state_;
    next.removeIf([&](const FavoriteDevice& d) { return d.fingerprint == fingerprint; });
    co_return co_await store(std::move(next));
}

QCoro::Task<QList<FavoriteDevice>> FavoriteDevicesNotifier::reorderFavoriteDevices(int from,
                                                                                   int to) {
    auto turn = co_await chain_.enter();
    QList<FavoriteDevice> next = state_;
    if (from < 0 || from >= next.size() || to < 0 || to >= next.size()) {
        throw std::out_of_range("Reorder position outside the list of paired devices");
    }
    next.move(from, to);
    co_return co_await store(std::move(next));
}

std::optional<FavoriteDevice> FavoriteDevicesNotifier::findByFingerprint(
    const QString& fingerprint) const {
    for (const FavoriteDevice& d : state_) {
        if (d.fingerprint == fingerprint) {
            return d;
        }
    }
    return std::nullopt;
}

std::optional<FavoriteDevice> FavoriteDevicesNotifier::findById(const QString& id) const {
    for (const FavoriteDevice& d : state_) {
        if (d.id == id) {
            return d;
        }
    }
    return std::nullopt;
}

const Provider<FavoriteDevicesNotifier> favoriteDevicesProvider{
    "favoriteDevicesProvider", [](AppContainer& c) {
        return std::make_shared<FavoriteDevicesNotifier>(c.read(persistenceProvider));
    }};

}  // namespace vf
