#pragma once

#include <QList>
#include <optional>

#include "app/base/date_time.h"
#include "app/library/gallery_item.h"
#include "app/library/recent_album.h"

namespace vf {

// Present in the state while an import from the photo library runs.
struct ImportProgress {
    friend bool operator==(const ImportProgress&, const ImportProgress&) = default;
};

// The state of the gallery library. Immutable once published: change a copy.
struct GalleryLibraryState {
    QList<GalleryItem> workingItems;     // the next show, in show order; keys unique after a change
    QList<RecentAlbum> history;          // sorted after every operation that sorts or prunes
    std::optional<DateTime> modifiedAt;  // when the working selection last changed
    bool loaded = false;                 // the library file has been dealt with
    std::optional<ImportProgress> importProgress;  // never stored

    friend bool operator==(const GalleryLibraryState&, const GalleryLibraryState&) = default;
};

}  // namespace vf
