#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/base/date_time.h"
#include "app/base/device_info.h"
#include "app/library/recent_album.h"
#include "app/net/peers/favorite_device.h"

namespace vf {

// One chip of the recent tab's filter row: the albums shown on one device.
// No fingerprint: the shows on this device's own screen.
struct TargetFilter {
    std::optional<QString> fingerprint;
    QString name;
    DeviceType deviceType = DeviceType::Unknown;

    friend bool operator==(const TargetFilter&, const TargetFilter&) = default;
};

// The chip chosen last, kept for the life of the process by every recent
// tab, so that a tab built anew comes back to it.
struct RememberedFilter {
    int index = -1;  // -1: all albums
    int count = 0;   // the number of filters when it was remembered
    std::optional<QString> fingerprint;

    friend bool operator==(const RememberedFilter&, const RememberedFilter&) = default;
};

// The process's remembered filter.
RememberedFilter& rememberedRecentFilter();

// The name of a target as the tab shows it: the paired device's edited
// name, else its own name, else the name stored with the album.
QString recentTargetName(const RecentAlbumTarget& target, const QList<FavoriteDevice>& paired,
                         const QString& thisDeviceName);

// The filters of the history: the paired devices' in their order, then the
// other devices' in order of first occurrence, then this device's when any
// album was shown here.
QList<TargetFilter> buildTargetFilters(const QList<RecentAlbum>& history,
                                       const QList<FavoriteDevice>& paired,
                                       const QString& thisDeviceName, DeviceType thisDeviceType);

// The filter in force for these filters (-1: all), from what was
// remembered; remembers the result. A filter chosen only because it was the
// only one is given up once a second one exists.
int activeRecentFilter(const QList<TargetFilter>& filters, RememberedFilter& remembered);

// Remembers a chosen chip (-1: the all chip).
void chooseRecentFilter(const QList<TargetFilter>& filters, int index,
                        RememberedFilter& remembered);

// The albums of a filter (all for -1 or an index out of range): pinned
// first, then the latest use (that device's use with a filter), then the id.
QList<RecentAlbum> shownRecentAlbums(const QList<RecentAlbum>& history,
                                     const QList<TargetFilter>& filters, int filterIndex);

// Where the album was shown: one target's name, or the first name, " + "
// and the number of the others.
QString recentSourceText(const RecentAlbum& album, const QList<FavoriteDevice>& paired,
                         const QString& thisDeviceName);

// The album's last use and use count under the filter (none: all albums).
DateTime recentAlbumLastUse(const RecentAlbum& album, const std::optional<TargetFilter>& filter);
qint64 recentAlbumUseCount(const RecentAlbum& album, const std::optional<TargetFilter>& filter);

}  // namespace vf
