// The settings file as a start reads it: the JSON file store opens it
// (moving an unreadable file aside), then every typed read of the settings,
// the identity, the window dimensions and the paired devices, and a first
// write, which writes the whole file again as a start does.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "fuzz/fuzz_support.h"

using namespace vf;

namespace {

// The folder of the settings file, made at the first input and removed at
// the end of the run.
const QTemporaryDir& folder() {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vf-fuzz-settings-XXXXXX"));
    if (!dir.isValid()) {
        fuzz::broken("no temporary folder for the settings file");
    }
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = folder().filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fuzz::broken("the settings file cannot be written");
        }
        file.write(fuzz::bytesOf(data, size));
    }
    std::unique_ptr<JsonFileStore> store = JsonFileStore::open(path);
    const QString aside = store->movedAsidePath();
    if (aside.isEmpty()) {
        PersistenceService persistence(std::move(store));
        (void)persistence.readSettingsState();
        (void)persistence.readWelcomeCompleted();
        (void)persistence.readWindowDimensions();
        (void)persistence.readDouble(QStringLiteral("window_pos_x"));
        try {
            (void)persistence.readSecurityContext();
        } catch (const std::runtime_error&) {
        }
        (void)loadFavoriteDevices(persistence);
        // Completes at once: the store writes without waiting.
        persistence.setWelcomeCompleted();
    } else {
        QFile::remove(aside);
    }
    QFile::remove(path);
    return 0;
}
