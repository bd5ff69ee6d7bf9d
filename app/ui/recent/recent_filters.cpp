#include "app/ui/recent/recent_filters.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "app/base/log_text.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"

namespace vf {

namespace {

const FavoriteDevice* pairedWith(const QList<FavoriteDevice>& paired, const QString& fingerprint) {
    for (const FavoriteDevice& device : paired) {
        if (device.fingerprint == fingerprint) {
            return &device;
        }
    }
    return nullptr;
}

std::optional<TargetFilter> filterAt(const QList<TargetFilter>& filters, int index) {
    if (index < 0 || index >= filters.size()) {
        return std::nullopt;
    }
    return filters.at(index);
}

}  // namespace

RememberedFilter& rememberedRecentFilter() {
    static RememberedFilter remembered;
    return remembered;
}

QString recentTargetName(const RecentAlbumTarget& target, const QList<FavoriteDevice>& paired,
                         const QString& thisDeviceName) {
    if (!target.fingerprint) {
        return thisDeviceName;
    }
    if (const FavoriteDevice* device = pairedWith(paired, *target.fingerprint)) {
        return shownPeerText(device->displayName());
    }
    return shownPeerText(target.alias);
}

QList<TargetFilter> buildTargetFilters(const QList<RecentAlbum>& history,
                                       const QList<FavoriteDevice>& paired,
                                       const QString& thisDeviceName, DeviceType thisDeviceType) {
    QList<TargetFilter> filters;
    QHash<QString, qsizetype> known;
    bool thisDeviceNeeded = false;
    for (const RecentAlbum& album : history) {
        for (const RecentAlbumTarget& target : album.targets) {
            if (!target.fingerprint) {
                thisDeviceNeeded = true;
                continue;
            }
            if (known.contains(*target.fingerprint)) {
                continue;
            }
            const FavoriteDevice* device = pairedWith(paired, *target.fingerprint);
            known.insert(*target.fingerprint, filters.size());
            filters.append(TargetFilter{target.fingerprint,
                                        recentTargetName(target, paired, thisDeviceName),
                                        device ? device->deviceType : target.deviceType});
        }
    }
    // The paired devices' filters move to the front in the paired order; the
    // others keep their relative order behind them.
    QList<TargetFilter> ordered;
    QSet<qsizetype> moved;
    for (const FavoriteDevice& device : paired) {
        const qsizetype index = known.value(device.fingerprint, -1);
        if (index >= 0 && !moved.contains(index)) {
            moved.insert(index);
            ordered.append(filters.at(index));
        }
    }
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (!moved.contains(i)) {
            ordered.append(filters.at(i));
        }
    }
    filters = ordered;
    if (thisDeviceNeeded) {
        filters.append(TargetFilter{std::nullopt, thisDeviceName, thisDeviceType});
    }
    return filters;
}

int activeRecentFilter(const QList<TargetFilter>& filters, RememberedFilter& remembered) {
    const int count = int(filters.size());
    int index = -1;
    if (!(remembered.count == 1 && count >= 2) && remembered.index >= 0) {
        for (int i = 0; i < count; ++i) {
            if (filters.at(i).fingerprint == remembered.fingerprint) {
                index = i;
                break;
            }
        }
    }
    if (count == 1 && index < 0) {
        index = 0;
    }
    if (index >= 0 && index < count) {
        remembered = RememberedFilter{index, count, filters.at(index).fingerprint};
    } else {
        index = -1;
        remembered = RememberedFilter{};
    }
    return index;
}

void chooseRecentFilter(const QList<TargetFilter>& filters, int index,
                        RememberedFilter& remembered) {
    const std::optional<TargetFilter> filter = filterAt(filters, index);
    remembered = RememberedFilter{filter ? index : -1, int(filters.size()),
                                  filter ? filter->fingerprint : std::nullopt};
}

DateTime recentAlbumLastUse(const RecentAlbum& album, const std::optional<TargetFilter>& filter) {
    if (filter) {
        if (const auto target = findRecentAlbumTarget(album, filter->fingerprint)) {
            return target->lastUsedAt;
        }
    }
    return latestTargetUse(album);
}

qint64 recentAlbumUseCount(const RecentAlbum& album, const std::optional<TargetFilter>& filter) {
    if (filter) {
        if (const auto target = findRecentAlbumTarget(album, filter->fingerprint)) {
            return target->useCount;
        }
    }
    return totalUseCount(album);
}

QList<RecentAlbum> shownRecentAlbums(const QList<RecentAlbum>& history,
                                     const QList<TargetFilter>& filters, int filterIndex) {
    const std::optional<TargetFilter> filter = filterAt(filters, filterIndex);
    QList<RecentAlbum> shown;
    for (const RecentAlbum& album : history) {
        if (!filter || findRecentAlbumTarget(album, filter->fingerprint)) {
            shown.append(album);
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [&](const RecentAlbum& a, const RecentAlbum& b) {
        if (a.pinned != b.pinned) {
            return a.pinned;
        }
        const qint64 useA = recentAlbumLastUse(a, filter).microsSinceEpoch;
        const qint64 useB = recentAlbumLastUse(b, filter).microsSinceEpoch;
        if (useA != useB) {
            return useA > useB;
        }
        return a.id < b.id;
    });
    return shown;
}

QString recentSourceText(const RecentAlbum& album, const QList<FavoriteDevice>& paired,
                         const QString& thisDeviceName) {
    if (album.targets.isEmpty()) {
        return QString();
    }
    const QString first = recentTargetName(album.targets.first(), paired, thisDeviceName);
    if (album.targets.size() == 1) {
        return first;
    }
    return currentTranslations().format(
        "namePlusCount", {TextArg("name", first), TextArg("n", qint64(album.targets.size() - 1))});
}

}  // namespace vf
