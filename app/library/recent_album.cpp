/*
 * Derives the shown title, last use and use count of one recent album from its fields, scanning
 * its targets in list order on each call without changing or caching anything.
 */
#include "app/library/recent_album.h"

#include <limits>

namespace vf {

QString recentAlbumTitle(const RecentAlbum& album) {
    if (album.customTitle) {
        const QString trimmed = album.customTitle->trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return album.generatedTitle;
}

DateTime latestTargetUse(const RecentAlbum& album) {
    DateTime latest{std::numeric_limits<qint64>::min(), false};
    bool first = true;
    for (const RecentAlbumTarget& t : album.targets) {
        // The flag lets the first target replace the placeholder even at the earliest time; of
        // equal times, the first in the list stays.
        if (first || t.lastUsedAt.microsSinceEpoch > latest.microsSinceEpoch) {
            latest = t.lastUsedAt;
            first = false;
        }
    }
    return latest;
}

qint64 totalUseCount(const RecentAlbum& album) {
    qint64 total = 0;
    for (const RecentAlbumTarget& t : album.targets) {
        total += t.useCount;
    }
    return total;
}

// Returns a copy, so changing it leaves the album as it was.
std::optional<RecentAlbumTarget> findRecentAlbumTarget(const RecentAlbum& album,
                                                       const std::optional<QString>& fingerprint) {
    for (const RecentAlbumTarget& t : album.targets) {
        if (t.fingerprint == fingerprint) {
            return t;
        }
    }
    return std::nullopt;
}

}  // namespace vf
