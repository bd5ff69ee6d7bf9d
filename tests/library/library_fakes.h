#pragma once

// Fakes and builders shared by the gallery library tests.

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/library/gallery_item.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/library_file.h"
#include "app/library/recent_album.h"
#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "app/settings/settings_notifier.h"
#include "tests/support/fake_clock.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

// The library's clock starts at 2024-05-01T14:03:07.250Z.
inline constexpr qint64 kLibraryStartMicros = 1'714'572'187'250'000;

// Thrown by a test hook to stop a write the way a crash would: it is no
// file-system error, so nothing is cleaned up after it.
struct SimulatedCrash : std::runtime_error {
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};

// The disk, with a log of the operations and hooks that can fail or hold
// them. Operations may come from the library's worker thread.
class RecordingFileSystem : public LibraryFileSystem {
  public:
    // Called before each operation with its log entry ("write:NAME",
    // "rename:FROM>TO", "remove:NAME", "read:NAME", "mkpath"); may throw.
    std::function<void(const QString& op)> beforeOp;
    std::atomic<bool> readOnly{false};
    std::atomic<bool> failReads{false};

    bool exists(const QString& path) override { return disk_->exists(path); }
    void makePath(const QString& folder) override {
        record(QStringLiteral("mkpath"));
        disk_->makePath(folder);
    }
    QByteArray readAll(const QString& path) override {
        record(QStringLiteral("read:") + name(path));
        if (failReads) {
            throw FileSystemError("Permission denied");
        }
        return disk_->readAll(path);
    }
    void writeAndFlush(const QString& path, const QByteArray& bytes) override {
        record(QStringLiteral("write:") + name(path));
        if (readOnly) {
            throw FileSystemError("Could not open " + path.toStdString() +
                                  ": Read-only file system");
        }
        disk_->writeAndFlush(path, bytes);
        ++writes;
    }
    void rename(const QString& from, const QString& to) override {
        record(QStringLiteral("rename:") + name(from) + QLatin1Char('>') + name(to));
        disk_->rename(from, to);
    }
    void remove(const QString& path) override {
        record(QStringLiteral("remove:") + name(path));
        disk_->remove(path);
    }

    QStringList ops() const {
        QMutexLocker lock(&mutex_);
        return ops_;
    }
    void clearOps() {
        QMutexLocker lock(&mutex_);
        ops_.clear();
    }

    std::atomic<int> writes{0};  // completed writes of whole files

  private:
    static QString name(const QString& path) {
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    void record(const QString& op) {
        {
            QMutexLocker lock(&mutex_);
            ops_ << op;
        }
        if (beforeOp) {
            beforeOp(op);
        }
    }
    std::shared_ptr<LibraryFileSystem> disk_ = diskLibraryFileSystem();
    mutable QMutex mutex_;
    QStringList ops_;
};

// A settings notifier over an in-memory store.
struct SettingsFixture {
    explicit SettingsFixture(int recentMaxEntries = 20, bool saveToRecent = true) {
        store->put(keys::recentMaxEntries, qint64(recentMaxEntries));
        store->put(keys::saveToRecent, saveToRecent);
        settings = std::make_unique<SettingsNotifier>(persistence);
    }
    MemoryStore* store = new MemoryStore;
    PersistenceService persistence{std::unique_ptr<KeyValueStore>(store), noLocale()};
    std::unique_ptr<SettingsNotifier> settings;
};

// A library over a temporary support folder, on the fake clock, with the
// recording file system. open() creates the notifier and waits for its load.
struct LibraryFixture {
    explicit LibraryFixture(int recentMaxEntries = 20) : settings(recentMaxEntries) {}

    QString folder() const { return dir.path() + QStringLiteral("/support"); }
    LibraryPaths paths() const { return libraryPathsIn(folder()); }

    GalleryLibraryEnvironment environment() {
        GalleryLibraryEnvironment env;
        env.supportFolder = [this] { return folder(); };
        env.files = files;
        env.clock = clock;
        env.texts = englishGalleryTexts();
        env.newAlbumId = [this] { return QStringLiteral("album-%1").arg(++albumIds); };
        return env;
    }

    GalleryLibraryNotifier& create() {
        library = std::make_unique<GalleryLibraryNotifier>(*settings.settings, environment());
        return *library;
    }
    GalleryLibraryNotifier& open();
    void close() { library.reset(); }

    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kLibraryStartMicros);
    std::shared_ptr<RecordingFileSystem> files = std::make_shared<RecordingFileSystem>();
    SettingsFixture settings;
    int albumIds = 0;
    std::unique_ptr<GalleryLibraryNotifier> library;
};

inline GalleryItem fileItem(const QString& path, std::optional<qint64> size = 1024,
                            std::optional<qint64> modifiedMicros = 1'700'000'000'123'456) {
    GalleryItem item;
    item.kind = GalleryItemKind::desktopFile;
    item.displayName = pathBasename(path);
    item.path = path;
    item.size = size;
    if (modifiedMicros) {
        item.modifiedAt = DateTime{*modifiedMicros, true};
    }
    return item;
}

inline GalleryItem assetItem(const QString& id, const std::optional<QString>& album = {}) {
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.displayName = QStringLiteral("IMG_") + id;
    item.assetId = id;
    item.sourceAlbumName = album;
    return item;
}

// n photo-library assets, `prefix` followed by 1 to n.
inline QList<GalleryItem> assetItems(int n, const QString& prefix = QStringLiteral("A")) {
    QList<GalleryItem> items;
    for (int i = 1; i <= n; ++i) {
        items.append(assetItem(prefix + QString::number(i)));
    }
    return items;
}

inline QStringList keysOf(const QList<GalleryItem>& items) {
    QStringList keys;
    for (const GalleryItem& item : items) {
        keys << galleryItemKey(item);
    }
    return keys;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline GalleryLibraryNotifier& LibraryFixture::open() {
    GalleryLibraryNotifier& notifier = create();
    runTask(notifier.whenLoaded());
    return notifier;
}

}  // namespace vf::test
