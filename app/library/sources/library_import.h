#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/base/clock.h"
#include "app/base/date_time.h"
#include "app/library/gallery_item.h"
#include "app/library/sources/photo_library_service.h"

namespace vf {

class GalleryAvailabilityCache;
class GalleryLibraryNotifier;

// Progress of an import: the stage text, the number done and the total.
using ImportProgressCallback = std::function<void(const QString& stage, int done, int total)>;

inline constexpr int kImportWorkers = 12;
inline constexpr qint64 kImportProgressIntervalMs = 200;
inline constexpr int kImportLogEvery = 500;

struct AssetConversionOptions {
    std::optional<QString> sourceAlbumName;  // absent for single photos
    int progressOffset = 0;                  // added to the done count of every report
    std::optional<int> progressTotal;        // default: the number of image assets
    ImportProgressCallback progress;
};

// The image assets as photo-library items, in input order. Every kept id is
// recorded as verified now; up to 12 title reads run at once. Progress goes
// to the callback at most every 200 ms (and at the last item), and an
// "IMPORT metadata progress=" line is logged at every 500th item and at the
// end of two or more.
QCoro::Task<QList<GalleryItem>> libraryAssetsToItems(PhotoLibraryService& library,
                                                     GalleryAvailabilityCache& availability,
                                                     Clock& clock, QList<LibraryAssetInfo> assets,
                                                     AssetConversionOptions options = {});

// Appends the imported items to the working selection (known keys dropped
// there, the first occurrence wins) and logs "IMPORT merged=…".
void mergeImportedItems(GalleryLibraryNotifier& library, const QList<GalleryItem>& imported,
                        Clock& clock);

// ---- The album choice ------------------------------------------------------

enum class AlbumSortField { name, count, date };

struct AlbumSort {
    AlbumSortField field = AlbumSortField::name;
    bool ascending = true;

    friend bool operator==(const AlbumSort&, const AlbumSort&) = default;
};

// One row of the album choice.
struct AlbumEntry {
    QString albumId;
    QString name;
    int count = 0;
    DateTime date;  // creation time of the album's first asset
    GalleryItem cover;

    friend bool operator==(const AlbumEntry&, const AlbumEntry&) = default;
};

// The sort after the user picks `chosen`: the current field flips its
// direction; another field starts ascending for the name and descending for
// the count and the date.
AlbumSort nextAlbumSort(AlbumSort current, AlbumSortField chosen);

// Compares by the field (lower-cased names, counts, dates), ties by the
// lower-cased name; descending reverses the whole comparison.
bool albumEntryLess(const AlbumEntry& a, const AlbumEntry& b, AlbumSort sort);
QList<AlbumEntry> sortedAlbumEntries(QList<AlbumEntry> entries, AlbumSort sort);

// ---- The add-photos dialog's import bracket --------------------------------

enum class DialogImportKind { albums, photos };

using DialogImport = std::function<QCoro::Task<QList<GalleryItem>>(ImportProgressCallback)>;

// Marks the import as running, awaits it with a callback that refreshes the
// marker, merges what it returned, and always clears the marker. A failure
// of the import or the merge is logged at WARNING on the show tab's logger
// ("Album import failed" / "Photo import failed") and merges nothing.
QCoro::Task<> runDialogImport(GalleryLibraryNotifier& library, DialogImportKind kind,
                              DialogImport import, Clock& clock);

}  // namespace vf
