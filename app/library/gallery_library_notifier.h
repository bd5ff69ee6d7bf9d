#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/async_completion.h"
#include "app/base/clock.h"
#include "app/base/date_time.h"
#include "app/base/device_info.h"
#include "app/library/gallery_library_state.h"
#include "app/library/gallery_texts.h"
#include "app/library/library_file.h"

namespace vf {

class SettingsNotifier;

// What the library reaches outside itself through. The defaults are the
// application's; tests replace any of them.
struct GalleryLibraryEnvironment {
    // The application-support folder; an empty text or an exception when it
    // cannot be named.
    std::function<QString()> supportFolder;
    std::shared_ptr<LibraryFileSystem> files;
    std::shared_ptr<Clock> clock;  // the local time and the save timer
    GalleryTexts texts;
    std::function<QString()> newAlbumId;  // a random UUID, hyphenated, lower case
    QThreadPool* workers = nullptr;       // encoding and decoding the file
};

GalleryLibraryEnvironment defaultGalleryLibraryEnvironment();

// Holds the gallery library: the working selection and the recent shows.
// Creating it starts reading the library file without waiting; until that
// ends the state is empty and not `loaded`. Selection changes are saved
// 300 ms after the last one; changes of the recent shows at once, and their
// operations complete after the save. All saves go through one save loop,
// which writes only once the load has published.
class GalleryLibraryNotifier : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSaveDebounceMs = 300;

    explicit GalleryLibraryNotifier(SettingsNotifier& settings,
                                    GalleryLibraryEnvironment environment = {},
                                    QObject* parent = nullptr);
    ~GalleryLibraryNotifier() override;

    const GalleryLibraryState& state() const { return state_; }
    const GalleryTexts& texts() const { return env_.texts; }

    // The library document's path, once the load has located it and while
    // saving is possible.
    std::optional<QString> libraryFilePath() const;

    // Completes once the load has published its state.
    QCoro::Task<> whenLoaded();

    // The working selection; each publishes at once and saves debounced.
    // Keys are unique afterwards (the first occurrence wins).
    void setWorkingSelection(QList<GalleryItem> items);
    // Moves the item at `from` before the item that was at `to` (`to` may be
    // the length). 0 <= from < length, 0 <= to <= length.
    void moveWorkingItem(qsizetype from, qsizetype to);
    void removeWorkingItemAt(qsizetype index);
    // Removes every item with the item's key.
    void removeWorkingItem(GalleryItem item);

    // The import marker of an import from the photo library: set at its
    // start, replaced by a fresh marker at each progress report while it is
    // present (so watchers rebuild), removed at the end. Each publishes.
    void beginImportProgress();
    void clearImportProgress();
    void endImportProgress();

    // The recent shows; each publishes at once and completes after the save.
    QCoro::Task<> recordShowInRecent(QList<GalleryItem> items, QString alias, DeviceType deviceType,
                                     std::optional<QString> fingerprint);
    QCoro::Task<> setRecentAlbumsPinned(QStringList albumIds, bool pinned);
    QCoro::Task<> removeRecentAlbums(QStringList albumIds);
    // Drops the given photos (by item key) from that album and from the
    // working selection, then saves. An album left without photos goes; a
    // shortened one gets a new hash and, when that equals another album's,
    // keeps its id and takes the other's targets.
    QCoro::Task<> removeUnavailableFromAlbums(QString albumId, QList<GalleryItem> items);
    QCoro::Task<> renameRecentAlbum(QString albumId, QString text);
    QCoro::Task<> clearRecentHistory();
    QCoro::Task<> applyRecentLimit(int maxEntries);

    // Saving: a save 300 ms after the last call; a save now, completing when
    // the save loop that covers it has ended. Write failures are logged at
    // WARNING and do not reach the caller.
    void scheduleGalleryLibrarySave();
    QCoro::Task<> requestGalleryLibrarySave();

  signals:
    void changed();

  private:
    QCoro::Task<> loadGalleryLibrary();
    // The library's paths, or none (with a WARNING) when the support folder
    // cannot be named.
    std::optional<LibraryPaths> locateLibraryFile();
    // Renames an unusable library file aside so that no save replaces it.
    void setUnusableFileAside(const LibraryPaths& paths, const QString& error);
    void finishLoad(GalleryLibraryState loadedState);

    QCoro::Task<> runSaveLoop(std::shared_ptr<AsyncCompletion> done);
    QCoro::Task<> writeGalleryLibraryFile();

    void publish(GalleryLibraryState next);
    QList<RecentAlbum> historyWithShow(const QList<GalleryItem>& items, const QString& alias,
                                       DeviceType deviceType,
                                       const std::optional<QString>& fingerprint);
    void publishHistory(QList<RecentAlbum> history);

    SettingsNotifier& settings_;
    GalleryLibraryEnvironment env_;
    GalleryLibraryState state_;
    std::optional<LibraryPaths> libraryFile_;
    std::unique_ptr<Timer> saveDebounce_;
    std::shared_ptr<AsyncCompletion> runningSave_;
    bool savePending_ = false;
    std::shared_ptr<AsyncCompletion> loadDone_ = AsyncCompletion::create();
    // Cleared when the notifier goes; coroutines check it after every wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<GalleryLibraryNotifier> galleryLibraryProvider;

}  // namespace vf
