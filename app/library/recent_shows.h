#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/base/date_time.h"
#include "app/base/device_info.h"
#include "app/library/gallery_item.h"
#include "app/library/gallery_texts.h"
#include "app/library/recent_album.h"

namespace vf {

// The 64 lower-case hex digits of the SHA-256 of the item keys joined by
// "\n": the same keys in the same order give the same hash.
QString selectionHash(const QList<GalleryItem>& items);

// One album per hash, in the place of the hash's first occurrence. The
// keeper of a merge is the album already kept, unless the other one has
// `preferredId`; it takes the targets of both.
QList<RecentAlbum> mergeRecentAlbumsByHash(const QList<RecentAlbum>& albums,
                                           const std::optional<QString>& preferredId);

// One target per fingerprint (none is a fingerprint of its own): the newer
// one's alias, type and time, the sum of the counts; newest first.
QList<RecentAlbumTarget> mergeRecentAlbumTargets(const QList<RecentAlbumTarget>& first,
                                                 const QList<RecentAlbumTarget>& second);

// Newest `lastUsedAt` first; equal times keep their order.
void sortTargetsNewestFirst(QList<RecentAlbumTarget>& targets);

// The prune limit: maxEntries clamped to 5..100.
int recentPruneLimit(int maxEntries);

// Keeps, per display device, the targets of the newest N unpinned albums
// shown there; an unpinned album without targets left goes. Pinned albums
// stay as they are. The result is sorted.
QList<RecentAlbum> pruneRecentAlbums(const QList<RecentAlbum>& albums, int maxEntries);

// True when `a` comes before `b`: pinned first, then the later last use,
// then the later creation, then the smaller id.
bool compareRecentAlbums(const RecentAlbum& a, const RecentAlbum& b);
void sortRecentAlbums(QList<RecentAlbum>& albums);

// The title of a new album: its one album name, a numbered first album
// name, "Album" for photo-library exports, the one item's name, its one
// folder name, a numbered first folder name, or a numbered "Album".
QString generateRecentAlbumTitle(const QList<GalleryItem>& items,
                                 const QList<RecentAlbum>& existing, const GalleryTexts& texts);

// `base` unless an existing album's generated title is `base`; then the
// first of numbered(2), numbered(3), … that no generated title takes.
QString uniqueRecentAlbumTitle(const QString& base, const QList<RecentAlbum>& existing,
                               const std::function<QString(int)>& numbered);

// One start of a show, as the recent shows record it.
struct ShowRecord {
    QList<GalleryItem> items;
    QString alias;
    DeviceType deviceType = DeviceType::Unknown;
    std::optional<QString> fingerprint;  // none: this device's own screen
};

// The history after recording the show at `now`: the album of the same
// selection hash (or a new one with `newId`) at the front with the target
// counted up, merged by hash and pruned. Unchanged when there are no items.
QList<RecentAlbum> recordShowInHistory(const QList<RecentAlbum>& history, const ShowRecord& show,
                                       const DateTime& now, const QString& newId, int maxEntries,
                                       const GalleryTexts& texts);

// The number of targets over all albums.
qsizetype recentTargetCount(const QList<RecentAlbum>& albums);

}  // namespace vf
