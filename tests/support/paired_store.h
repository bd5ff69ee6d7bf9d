#pragma once

#include <QStringList>
#include <memory>

#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

// The paired devices and the settings over one in-memory store, whose
// writes a test can hold back or fail.
struct PairedStore {
    MemoryStore* store = new MemoryStore;
    PersistenceService persistence{std::unique_ptr<KeyValueStore>(store), noLocale()};
    std::shared_ptr<FavoriteDevicesNotifier> paired =
        std::make_shared<FavoriteDevicesNotifier>(persistence);
    std::shared_ptr<SettingsNotifier> settings = std::make_shared<SettingsNotifier>(persistence);

    // A paired device named `name`, known by a fingerprint made from it.
    static FavoriteDevice device(const QString& name) {
        FavoriteDevice d;
        d.id = name.toLower() + QStringLiteral("-id");
        d.fingerprint = name.toLower() + QStringLiteral("-fp");
        d.ip = QStringLiteral("10.0.0.1");
        d.port = 41287;
        d.alias = name;
        d.deviceType = DeviceType::Linux;
        d.pairId = name.toLower() + QStringLiteral("-pair");
        return d;
    }

    void add(const QStringList& names) {
        for (const QString& name : names) {
            runTask(paired->addFavoriteDevice(device(name)));
        }
    }

    QStringList names() const {
        QStringList result;
        for (const FavoriteDevice& d : paired->state()) {
            result << d.displayName();
        }
        return result;
    }
};

}  // namespace vf::test
