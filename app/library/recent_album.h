#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/base/date_time.h"
#include "app/base/device_info.h"
#include "app/library/gallery_item.h"

namespace vf {

// One device a recent show was presented on. No fingerprint: this device's
// own screen.
struct RecentAlbumTarget {
    std::optional<QString> fingerprint;
    QString alias;
    DeviceType deviceType = DeviceType::Unknown;
    DateTime lastUsedAt;
    qint64 useCount = 0;

    friend bool operator==(const RecentAlbumTarget&, const RecentAlbumTarget&) = default;
};

// One show kept among the recent shows. `targets` is never empty in a
// stored album and kept newest first.
struct RecentAlbum {
    QString id;  // random UUID, hyphenated, lower case
    QList<GalleryItem> orderedItems;
    QString selectionHash;  // SHA-256 hex of the item keys
    QString generatedTitle;
    std::optional<QString> customTitle;  // trimmed; none when never set or cleared
    DateTime createdAt;
    bool pinned = false;
    QList<RecentAlbumTarget> targets;

    friend bool operator==(const RecentAlbum&, const RecentAlbum&) = default;
};

// The custom title without surrounding white space when that leaves text,
// else the generated title.
QString recentAlbumTitle(const RecentAlbum& album);

// The latest `lastUsedAt` of the album's targets; the earliest representable
// time for an album without targets.
DateTime latestTargetUse(const RecentAlbum& album);

qint64 totalUseCount(const RecentAlbum& album);

// The first target with exactly this fingerprint (none matches none).
std::optional<RecentAlbumTarget> findRecentAlbumTarget(const RecentAlbum& album,
                                                       const std::optional<QString>& fingerprint);

}  // namespace vf
