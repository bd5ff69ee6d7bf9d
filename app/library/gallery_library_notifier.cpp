/*
 * Holds the working selection and the recent albums as one state and keeps a file in step with it.
 * The constructor starts the load, which reads on a worker and publishes the result. An edit
 * copies the state, changes the copy, publishes it and asks for a save: selection edits after a
 * delay, history edits at once. Save requests share one loop, which waits for the load and goes
 * round again while requests come in. Coroutines that resume after a wait check their own copy of
 * the alive flag before they touch members, or use local copies alone.
 */
#include "app/library/gallery_library_notifier.h"

#include <QSet>

#include <QUuid>
#include <algorithm>

#include "app/base/background_work.h"
#include "app/base/heap_release.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/base/package_info.h"
#include "app/library/library_codec.h"
#include "app/library/recent_shows.h"
#include "app/library/working_selection.h"
#include "app/settings/settings_notifier.h"

namespace vf {

namespace {

// The result is not null even for an empty message, which the save loop relies on to tell a
// failure from success.
QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The decoded document with the titles of photo-library exports replaced
// by the generic title; `titlesChanged` when one was.
struct LoadedLibrary {
    DecodedLibrary library;
    bool titlesChanged = false;
};

// Runs on a worker, so it works from its arguments alone. A custom title is left as it is.
LoadedLibrary readLibraryDocument(LibraryFileSystem& fs, const QString& path,
                                  const QString& genericTitle) {
    LoadedLibrary loaded{decodeGalleryLibrary(fs.readAll(path)), false};
    for (RecentAlbum& album : loaded.library.history) {
        // One export among the items is enough to give the whole album the generic title.
        const bool isExport = std::any_of(album.orderedItems.cbegin(), album.orderedItems.cend(),
                                          &isPhotoLibraryUrlItem);
        // The comparison keeps an album that already has the generic title from causing a save at
        // each start.
        if (isExport && album.generatedTitle != genericTitle) {
            album.generatedTitle = genericTitle;
            loaded.titlesChanged = true;
        }
    }
    return loaded;
}

}  // namespace

GalleryLibraryEnvironment defaultGalleryLibraryEnvironment() {
    return GalleryLibraryEnvironment{
        &applicationSupportDir,
        diskLibraryFileSystem(),
        systemClock(),
        currentGalleryTexts(),
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); },
        &libraryWorkerPool()};
}

// Members left unset by the caller get the real ones, so a partly filled environment is enough.
// The texts are replaced as a whole, judged by the album text alone. All of this must come before
// the load, which runs inside the constructor up to its first wait; with no file to read, it has
// finished by the time the constructor returns.
GalleryLibraryNotifier::GalleryLibraryNotifier(SettingsNotifier& settings,
                                               GalleryLibraryEnvironment environment,
                                               QObject* parent)
    : QObject(parent), settings_(settings), env_(std::move(environment)) {
    GalleryLibraryEnvironment defaults = defaultGalleryLibraryEnvironment();
    if (!env_.supportFolder) {
        env_.supportFolder = std::move(defaults.supportFolder);
    }
    if (!env_.files) {
        env_.files = std::move(defaults.files);
    }
    if (!env_.clock) {
        env_.clock = std::move(defaults.clock);
    }
    if (!env_.texts.album) {
        env_.texts = std::move(defaults.texts);
    }
    if (!env_.newAlbumId) {
        env_.newAlbumId = std::move(defaults.newAlbumId);
    }
    if (env_.workers == nullptr) {
        env_.workers = defaults.workers;
    }
    // The load runs on without anyone waiting; its task is not kept.
    loadGalleryLibrary();
}

// The flag is cleared first, because the coroutines released below test it before touching
// members. The delayed save captures this and has to go as well. finish() must accept a second
// call: after a completed load, finishLoad has already called it on loadDone_.
GalleryLibraryNotifier::~GalleryLibraryNotifier() {
    *alive_ = false;
    saveDebounce_.reset();
    // Waiters resume and, seeing the notifier gone, end.
    loadDone_->finish();
    if (runningSave_) {
        runningSave_->finish();
    }
}

// None also stands for saving being switched off, after a backup or an unusable file could not be
// dealt with.
std::optional<QString> GalleryLibraryNotifier::libraryFilePath() const {
    return libraryFile_ ? std::optional<QString>(libraryFile_->file) : std::nullopt;
}

// The local pointer keeps the completion alive if the notifier is destroyed during the wait. The
// wait ends in that case too, so a caller can't take its return as proof that the notifier still
// exists.
QCoro::Task<> GalleryLibraryNotifier::whenLoaded() {
    const std::shared_ptr<AsyncCompletion> done = loadDone_;
    co_await done->wait();
}

// The state is replaced before the signal, so a handler that reads it sees the new one. The signal
// is sent even if nothing differs.
void GalleryLibraryNotifier::publish(GalleryLibraryState next) {
    state_ = std::move(next);
    emit changed();
}

// ---- Loading ---------------------------------------------------------------

std::optional<LibraryPaths> GalleryLibraryNotifier::locateLibraryFile() {
    QString folder;
    QString error;
    try {
        folder = env_.supportFolder();
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // An exception leaves the folder empty too, so one test covers both cases; the error text is
    // then filled in only for the exception.
    if (folder.isEmpty()) {
        loggers::galleryLibrary().warning(
            QStringLiteral("Could not locate the application-support folder; the gallery "
                           "library starts empty and is not saved"),
            error);
        return std::nullopt;
    }
    return libraryPathsIn(folder);
}

// After a successful move libraryFile_ stays set, so the next save creates a fresh document. If
// the move fails, clearing it turns saving off for this run.
void GalleryLibraryNotifier::setUnusableFileAside(const LibraryPaths& paths, const QString& error) {
    try {
        const QString aside = setLibraryFileAside(*env_.files, paths, env_.clock->now());
        loggers::galleryLibrary().warning(
            QStringLiteral("Could not use the gallery library; kept it as ") + aside +
                QStringLiteral(" and started an empty one"),
            sanitizeLogText(error));
    } catch (const std::exception& e) {
        // Without the old file out of the way a save would replace it unread.
        libraryFile_.reset();
        loggers::galleryLibrary().warning(
            QStringLiteral("Could not use the gallery library ") + paths.file +
                QStringLiteral(" nor set it aside; the library is not saved in this run"),
            sanitizeLogText(error) + QStringLiteral("; ") + errorText(e));
    }
}

// Each ending of the load comes through here, failures included, so the loaded flag means that the
// load is over, not that a file was read. Publishing comes before finish() so that waiters find
// the final state.
void GalleryLibraryNotifier::finishLoad(GalleryLibraryState loadedState) {
    loadedState.loaded = true;
    publish(std::move(loadedState));
    loadDone_->finish();
}

QCoro::Task<> GalleryLibraryNotifier::loadGalleryLibrary() {
    // Copied before the first wait: once the notifier is gone, the member can't be read to find
    // that out.
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<LibraryPaths> paths = locateLibraryFile();
    if (!paths) {
        finishLoad(state_);
        co_return;
    }
    // Setting this is what enables saving; the failure paths below clear it again.
    libraryFile_ = paths;
    try {
        // Comes before the existence test, since restoring the backup may be what puts the file in
        // place.
        restoreLibraryBackup(*env_.files, *paths);
    } catch (const std::exception& e) {
        libraryFile_.reset();
        loggers::galleryLibrary().warning(
            QStringLiteral("Could not restore the gallery library from ") + paths->bak() +
                QStringLiteral("; the library is not saved in this run"),
            errorText(e));
        finishLoad(state_);
        co_return;
    }
    // With no file yet the library starts empty, but the path stays set, so the first save creates
    // the document.
    if (!env_.files->exists(paths->file)) {
        finishLoad(state_);
        co_return;
    }

    // next stays empty if reading fails, and the outcome is dealt with after the try block. An
    // exception thrown while publishing is therefore not mistaken for an unusable file.
    bool saveNeeded = false;
    std::optional<GalleryLibraryState> next;
    QString failure;
    try {
        // The worker gets copies instead of this, because the notifier may be destroyed while it
        // reads.
        const std::shared_ptr<LibraryFileSystem> files = env_.files;
        const QString file = paths->file;
        const QString genericTitle = env_.texts.album();
        auto reading = startInBackground(*env_.workers, [files, file, genericTitle] {
            LoadedLibrary loaded = readLibraryDocument(*files, file, genericTitle);
            // What the read freed in this worker's heap below the items made
            // (the values of the keys it read, the parser's buffers) goes back
            // to the system rather than staying with the allocator.
            returnFreeHeapToSystem();
            return loaded;
        });
        auto outcome = co_await reading;
        if (!*alive) {
            co_return;
        }
        LoadedLibrary loaded = outcome.take();
        // A reference into the loaded document: the counts below compare it with the pruned list,
        // so the history must not be moved out before that.
        const QList<RecentAlbum>& albums = loaded.library.history;
        QList<RecentAlbum> pruned = pruneRecentAlbums(albums, settings_.state().recentMaxEntries);
        // Without a changed title or a target dropped by the limit, loading does not write the
        // file back.
        saveNeeded = loaded.titlesChanged || recentTargetCount(albums) != recentTargetCount(pruned);
        next = state_;
        next->workingItems = std::move(loaded.library.workingItems);
        next->history = std::move(pruned);
        next->modifiedAt = loaded.library.modifiedAt;
        next->importProgress.reset();
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Checked again because an exception from the wait skips the check inside the try block.
    if (!*alive) {
        co_return;
    }
    if (!next) {
        setUnusableFileAside(*paths, failure);
        finishLoad(state_);
        co_return;
    }
    // Must come before the save: the save loop waits for the load to finish, so awaiting a save
    // first would leave the two waiting for each other.
    finishLoad(std::move(*next));
    if (saveNeeded) {
        co_await requestGalleryLibrarySave();
    }
}

// ---- Saving ----------------------------------------------------------------

void GalleryLibraryNotifier::scheduleGalleryLibrarySave() {
    // Replacing the earlier delayed call restarts the delay, so a quick series of edits leads to
    // one save after the last of them.
    saveDebounce_.reset();
    saveDebounce_ = env_.clock->callAfter(kSaveDebounceMs, [this] {
        // Nobody waits for this save; its task is not kept.
        requestGalleryLibrarySave();
    });
}

// The pending flag is set before looking for a running loop, so a request made during a write gets
// another round. Callers wait for the whole loop, and thus for a write of the state they asked to
// save. A failed write is logged and not reported to them.
QCoro::Task<> GalleryLibraryNotifier::requestGalleryLibrarySave() {
    savePending_ = true;
    std::shared_ptr<AsyncCompletion> running = runningSave_;
    if (!running) {
        // Kept in a local as well, because the loop can end and clear runningSave_ before
        // runSaveLoop returns, for instance when there is no file to save to.
        running = AsyncCompletion::create();
        runningSave_ = running;
        runSaveLoop(running);
    }
    co_await running->wait();
}

QCoro::Task<> GalleryLibraryNotifier::runSaveLoop(std::shared_ptr<AsyncCompletion> done) {
    const std::shared_ptr<bool> alive = alive_;
    // Nothing is written before the load has published: a write before that
    // could replace a file that was never read.
    if (!loadDone_->isDone()) {
        const std::shared_ptr<AsyncCompletion> load = loadDone_;
        co_await load->wait();
        if (!*alive) {
            done->finish();
            co_return;
        }
    }
    while (savePending_) {
        // Cleared before the write, not after, so a request arriving meanwhile is kept. Three
        // requests during one write lead to a single further write.
        savePending_ = false;
        QString failure;
        try {
            co_await writeGalleryLibraryFile();
        } catch (const std::exception& e) {
            failure = errorText(e);
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (!*alive) {
            done->finish();
            co_return;
        }
        // Null means no exception. An isEmpty test would miss a failure whose message is empty.
        if (!failure.isNull()) {
            try {
                loggers::galleryLibrary().warning(
                    QStringLiteral("Could not save the gallery library"), failure);
            } catch (...) {
                // A failing log ends this loop; a pending save gets a new one.
                runningSave_.reset();
                if (savePending_) {
                    runningSave_ = AsyncCompletion::create();
                    runSaveLoop(runningSave_);
                }
                done->finish();
                co_return;
            }
        }
    }
    // Cleared before finish(): a resumed caller that asks for another save must find no running
    // loop, or its request would wait on a finished completion and start nothing.
    runningSave_.reset();
    done->finish();
}

QCoro::Task<> GalleryLibraryNotifier::writeGalleryLibraryFile() {
    // With saving switched off this ends normally, and callers see no difference from a completed
    // save.
    if (!libraryFile_) {
        co_return;
    }
    const LibraryPaths paths = *libraryFile_;
    const std::shared_ptr<LibraryFileSystem> files = env_.files;
    files->makePath(paths.folder());
    // The worker encodes and writes its own copy of the state as it is now.
    const QList<GalleryItem> items = state_.workingItems;
    const std::optional<DateTime> modifiedAt = state_.modifiedAt;
    const QList<RecentAlbum> history = state_.history;
    auto writing = startInBackground(*env_.workers, [files, paths, items, modifiedAt, history] {
        // Written beside the real file, which is replaced afterwards, so an interrupted write
        // leaves the old document whole.
        files->writeAndFlush(paths.tmp(), encodeGalleryLibrary(items, modifiedAt, history));
        return true;
    });
    auto outcome = co_await writing;
    outcome.take();
    // Uses only its own copies: the new document takes its place even when
    // the notifier went meanwhile.
    replaceLibraryFile(*files, paths);
}

// ---- Working selection -----------------------------------------------------

void GalleryLibraryNotifier::setWorkingSelection(QList<GalleryItem> items) {
    // The other selection edits come through here, so duplicates by key, the UTC form, the change
    // time and the delayed save are handled in one place. Turning a time into UTC keeps the
    // instant and therefore the key.
    GalleryLibraryState next = state_;
    next.workingItems = withUtcModifiedAt(uniqueByKey(items));
    next.modifiedAt = env_.clock->now();
    publish(std::move(next));
    scheduleGalleryLibrarySave();
}

void GalleryLibraryNotifier::moveWorkingItem(qsizetype from, qsizetype to) {
    setWorkingSelection(movedItem(state_.workingItems, from, to));
}

void GalleryLibraryNotifier::removeWorkingItemAt(qsizetype index) {
    // Works on a copy, since the published state changes through publish alone. The index must lie
    // within the list.
    QList<GalleryItem> items = state_.workingItems;
    items.removeAt(index);
    setWorkingSelection(std::move(items));
}

// Matches by galleryItemKey, so an item that differs in its display name or album is still
// removed.
void GalleryLibraryNotifier::removeWorkingItem(GalleryItem item) {
    setWorkingSelection(withoutKey(state_.workingItems, item));
}

// ---- Recent shows ----------------------------------------------------------

void GalleryLibraryNotifier::beginImportProgress() {
    // Starts from a fresh progress, which also resets one already under way. Progress is not
    // stored, so no save follows.
    GalleryLibraryState next = state_;
    next.importProgress = ImportProgress{};
    publish(std::move(next));
}

// Resets a running progress to its start. Without the test it would make one appear when no import
// is shown.
void GalleryLibraryNotifier::clearImportProgress() {
    if (state_.importProgress) {
        beginImportProgress();
    }
}

void GalleryLibraryNotifier::endImportProgress() {
    GalleryLibraryState next = state_;
    next.importProgress.reset();
    publish(std::move(next));
}

// Leaves modifiedAt alone, as that time belongs to the working selection. Sorting and pruning are
// up to the caller.
void GalleryLibraryNotifier::publishHistory(QList<RecentAlbum> history) {
    GalleryLibraryState next = state_;
    next.history = std::move(history);
    publish(std::move(next));
}

QList<RecentAlbum> GalleryLibraryNotifier::historyWithShow(
    const QList<GalleryItem>& items, const QString& alias, DeviceType deviceType,
    const std::optional<QString>& fingerprint) {
    ShowRecord show;
    show.items = withUtcModifiedAt(items);
    show.alias = alias;
    show.deviceType = deviceType;
    show.fingerprint = fingerprint;
    // Builds the new list without publishing it; the limit is read from the settings at the time
    // of the call.
    return recordShowInHistory(state_.history, show, env_.clock->now(), env_.newAlbumId(),
                               settings_.state().recentMaxEntries, env_.texts);
}

QCoro::Task<> GalleryLibraryNotifier::recordShowInRecent(QList<GalleryItem> items, QString alias,
                                                         DeviceType deviceType,
                                                         std::optional<QString> fingerprint) {
    if (items.isEmpty()) {
        co_return;
    }
    // Published before the first wait, so the show appears at once and the returned task stands
    // for the save. An empty selection neither changes nor saves anything.
    publishHistory(historyWithShow(items, alias, deviceType, fingerprint));
    co_await requestGalleryLibrarySave();
}

QCoro::Task<> GalleryLibraryNotifier::setRecentAlbumsPinned(QStringList albumIds, bool pinned) {
    QList<RecentAlbum> history = state_.history;
    for (RecentAlbum& album : history) {
        if (albumIds.contains(album.id)) {
            album.pinned = pinned;
        }
    }
    // Pinning just reorders the list, while unpinning applies the limit again. Ids that match no
    // album are ignored.
    if (pinned) {
        sortRecentAlbums(history);
    } else {
        history = pruneRecentAlbums(history, settings_.state().recentMaxEntries);
    }
    publishHistory(std::move(history));
    co_await requestGalleryLibrarySave();
}

// The remaining albums keep their order. Being pinned does not protect an album named here.
QCoro::Task<> GalleryLibraryNotifier::removeRecentAlbums(QStringList albumIds) {
    QList<RecentAlbum> history;
    for (const RecentAlbum& album : state_.history) {
        if (!albumIds.contains(album.id)) {
            history.append(album);
        }
    }
    publishHistory(std::move(history));
    co_await requestGalleryLibrarySave();
}

QCoro::Task<> GalleryLibraryNotifier::removeUnavailableFromAlbums(QString albumId,
                                                                  QList<GalleryItem> items) {
    // Removal goes by key and affects the named album and the working selection; the items of
    // other albums are not filtered.
    QSet<QString> keys;
    for (const GalleryItem& item : items) {
        keys.insert(galleryItemKey(item));
    }
    if (keys.isEmpty()) {
        co_return;
    }
    const auto kept = [&keys](const QList<GalleryItem>& from) {
        QList<GalleryItem> out;
        for (const GalleryItem& item : from) {
            if (!keys.contains(galleryItemKey(item))) {
                out.append(item);
            }
        }
        return out;
    };
    QList<RecentAlbum> history;
    for (const RecentAlbum& album : state_.history) {
        if (album.id != albumId) {
            history.append(album);
            continue;
        }
        RecentAlbum shortened = album;
        shortened.orderedItems = kept(album.orderedItems);
        // An album that loses its last item is dropped from the history.
        if (shortened.orderedItems.isEmpty()) {
            continue;
        }
        // The hash follows from the items and must be renewed before the merge below. An album of
        // photos 1, 2 and 3 that loses 3 then has the same hash as another album of 1 and 2.
        shortened.selectionHash = selectionHash(shortened.orderedItems);
        history.append(std::move(shortened));
    }
    GalleryLibraryState next = state_;
    next.workingItems = kept(state_.workingItems);
    // Filtering can only shorten the list, so an equal size means that the selection, and with it
    // its change time, stays as it was.
    if (next.workingItems.size() != state_.workingItems.size()) {
        next.modifiedAt = env_.clock->now();
    }
    next.history = mergeRecentAlbumsByHash(history, albumId);
    publish(std::move(next));
    co_await requestGalleryLibrarySave();
}

QCoro::Task<> GalleryLibraryNotifier::renameRecentAlbum(QString albumId, QString text) {
    QList<RecentAlbum> history = state_.history;
    const QString trimmed = text.trimmed();
    for (RecentAlbum& album : history) {
        if (album.id == albumId) {
            // "  Rome " is stored as "Rome"; blank text removes the custom title. The generated
            // title is not touched.
            album.customTitle = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        }
    }
    publishHistory(std::move(history));
    co_await requestGalleryLibrarySave();
}

// Pinned albums survive the clearing and are put in order again.
QCoro::Task<> GalleryLibraryNotifier::clearRecentHistory() {
    QList<RecentAlbum> history;
    for (const RecentAlbum& album : state_.history) {
        if (album.pinned) {
            history.append(album);
        }
    }
    sortRecentAlbums(history);
    publishHistory(std::move(history));
    co_await requestGalleryLibrarySave();
}

// Uses the caller's limit, so the result does not depend on whether the settings already hold the
// new value.
QCoro::Task<> GalleryLibraryNotifier::applyRecentLimit(int maxEntries) {
    publishHistory(pruneRecentAlbums(state_.history, maxEntries));
    co_await requestGalleryLibrarySave();
}

const Provider<GalleryLibraryNotifier> galleryLibraryProvider{
    "galleryLibraryProvider", [](AppContainer& c) {
        return std::make_shared<GalleryLibraryNotifier>(c.read(settingsProvider));
    }};

}  // namespace vf
