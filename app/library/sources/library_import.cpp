#include "app/library/sources/library_import.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/bounded_task_pool.h"
#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/gallery_availability_cache.h"

namespace vf {

namespace {

GalleryItem libraryItem(const LibraryAssetInfo& asset, QString title,
                        const std::optional<QString>& albumName) {
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.assetId = asset.id;
    item.sourceAlbumName = albumName;
    item.displayName = title.isEmpty() ? kDefaultPhotoName : std::move(title);
    item.takenAt = DateTime::fromMicros(asset.createdAtSeconds.value_or(0) * 1'000'000, false);
    return item;
}

QCoro::Task<std::pair<int, GalleryItem>> convertAsset(PhotoLibraryService& library, int index,
                                                      LibraryAssetInfo asset,
                                                      std::optional<QString> albumName) {
    QString title;
    try {
        title = co_await library.assetTitle(asset.id);
    } catch (...) {
        title = asset.id;
    }
    co_return std::pair<int, GalleryItem>(index, libraryItem(asset, std::move(title), albumName));
}

// Reports progress at most every 200 ms and always at the last item.
class ProgressReporter {
  public:
    ProgressReporter(Clock& clock, const AssetConversionOptions& options, int n, int total)
        : clock_(clock), options_(options), n_(n), total_(total), startMs_(clock.monotonicMs()) {}

    void itemDone(int processed) {
        const qint64 elapsed = clock_.monotonicMs() - startMs_;
        if (processed == n_ || elapsed - lastReportMs_ >= kImportProgressIntervalMs) {
            lastReportMs_ = elapsed;
            if (options_.progress) {
                options_.progress(QStringLiteral("reading metadata"),
                                  options_.progressOffset + processed, total_);
            }
        }
        if (processed % kImportLogEvery == 0 || (processed == n_ && n_ >= 2)) {
            loggers::galleryPicker().info(
                QStringLiteral("IMPORT metadata progress=%1/%2 elapsedMs=%3")
                    .arg(options_.progressOffset + processed)
                    .arg(total_)
                    .arg(elapsed));
        }
    }

  private:
    Clock& clock_;
    const AssetConversionOptions& options_;
    const int n_;
    const int total_;
    const qint64 startMs_;
    qint64 lastReportMs_ = 0;
};

}  // namespace

QCoro::Task<QList<GalleryItem>> libraryAssetsToItems(PhotoLibraryService& library,
                                                     GalleryAvailabilityCache& availability,
                                                     Clock& clock, QList<LibraryAssetInfo> assets,
                                                     AssetConversionOptions options) {
    QList<LibraryAssetInfo> images;
    QStringList ids;
    for (const LibraryAssetInfo& asset : assets) {
        if (asset.type == LibraryAssetType::image) {
            images.append(asset);
            ids.append(asset.id);
        }
    }
    availability.markAssetsVerified(ids);
    const int n = int(images.size());
    ProgressReporter reporter(clock, options, n, options.progressTotal.value_or(n));

    using Converted = std::pair<int, GalleryItem>;
    std::vector<BoundedTaskPool<Converted>::TaskFactory> tasks;
    tasks.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        tasks.push_back([&library, i, asset = images.at(i), album = options.sourceAlbumName] {
            return convertAsset(library, i, asset, album);
        });
    }
    std::vector<std::optional<GalleryItem>> results(static_cast<std::size_t>(n));
    auto pool = BoundedTaskPool<Converted>::start(kImportWorkers, std::move(tasks));
    int processed = 0;
    while (std::optional<Converted> done = co_await pool->next()) {
        results[std::size_t(done->first)] = std::move(done->second);
        reporter.itemDone(++processed);
    }
    QList<GalleryItem> items;
    items.reserve(n);
    for (std::optional<GalleryItem>& slot : results) {
        if (slot) {
            items.append(std::move(*slot));
        }
    }
    co_return items;
}

void mergeImportedItems(GalleryLibraryNotifier& library, const QList<GalleryItem>& imported,
                        Clock& clock) {
    const qint64 startMs = clock.monotonicMs();
    const QList<GalleryItem> items = imported;
    const qsizetype before = library.state().workingItems.size();
    library.setWorkingSelection(library.state().workingItems + items);
    loggers::galleryLibrary().info(QStringLiteral("IMPORT merged=%1 selection=%2->%3 elapsedMs=%4")
                                       .arg(items.size())
                                       .arg(before)
                                       .arg(library.state().workingItems.size())
                                       .arg(clock.monotonicMs() - startMs));
}

// ---- The album choice ------------------------------------------------------

AlbumSort nextAlbumSort(AlbumSort current, AlbumSortField chosen) {
    if (current.field == chosen) {
        return {chosen, !current.ascending};
    }
    return {chosen, chosen == AlbumSortField::name};
}

namespace {

int compareAscending(const AlbumEntry& a, const AlbumEntry& b, AlbumSortField field) {
    const QString nameA = a.name.toLower();
    const QString nameB = b.name.toLower();
    int byField = 0;
    switch (field) {
        case AlbumSortField::name:
            byField = nameA.compare(nameB);
            break;
        case AlbumSortField::count:
            byField = (a.count > b.count) - (a.count < b.count);
            break;
        case AlbumSortField::date:
            byField = (a.date.microsSinceEpoch > b.date.microsSinceEpoch) -
                      (a.date.microsSinceEpoch < b.date.microsSinceEpoch);
            break;
    }
    return byField != 0 ? byField : nameA.compare(nameB);
}

}  // namespace

bool albumEntryLess(const AlbumEntry& a, const AlbumEntry& b, AlbumSort sort) {
    const int order = compareAscending(a, b, sort.field);
    return sort.ascending ? order < 0 : order > 0;
}

QList<AlbumEntry> sortedAlbumEntries(QList<AlbumEntry> entries, AlbumSort sort) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [sort](const AlbumEntry& a, const AlbumEntry& b) { return albumEntryLess(a, b, sort); });
    return entries;
}

// ---- The add-photos dialog's import bracket --------------------------------

namespace {

void logImportFailure(DialogImportKind kind, const QString& error) {
    loggers::showTab().warning(kind == DialogImportKind::albums
                                   ? QStringLiteral("Album import failed")
                                   : QStringLiteral("Photo import failed"),
                               sanitizeLogText(error));
}

}  // namespace

QCoro::Task<> runDialogImport(GalleryLibraryNotifier& library, DialogImportKind kind,
                              DialogImport import, Clock& clock) {
    QPointer<GalleryLibraryNotifier> alive(&library);
    library.beginImportProgress();
    try {
        ImportProgressCallback progress = [alive](const QString&, int, int) {
            if (alive) {
                alive->clearImportProgress();
            }
        };
        QList<GalleryItem> items = co_await import(std::move(progress));
        if (alive) {
            mergeImportedItems(*alive, items, clock);
        }
    } catch (const std::exception& e) {
        logImportFailure(kind, QString::fromUtf8(e.what()));
    } catch (...) {
        logImportFailure(kind, QStringLiteral("unknown error"));
    }
    if (alive) {
        alive->endImportProgress();
    }
}

}  // namespace vf
