#include "app/gallery/availability/gallery_availability.h"

#include <exception>
#include <vector>

#include "app/gallery/renditions/gallery_renditions.h"

namespace vf {

namespace {

// Whole milliseconds since the epoch, rounded toward minus infinity.
qint64 floorMs(const DateTime& time) {
    const qint64 micros = time.microsSinceEpoch;
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

}  // namespace

QCoro::Task<bool> GalleryAvailability::isGalleryItemAvailable(GalleryItem item, bool strict) {
    try {
        if (item.kind == GalleryItemKind::mobileLibraryAsset) {
            if (renditions_.sources().availability->isRecentlyVerifiedAsset(item)) {
                co_return true;
            }
            auto resolving = renditions_.resolveLibraryAsset(item);
            const std::optional<PhotoLibraryAsset> asset = co_await resolving;
            co_return asset.has_value();
        }
        auto resolving = renditions_.resolveGalleryItemFile(item);
        const std::optional<QString> path = co_await resolving;
        co_return path&& isDesktopFileUnchanged(*path, item);
    } catch (...) {
        if (strict) {
            throw;
        }
    }
    co_return false;
}

bool GalleryAvailability::isDesktopFileUnchanged(const QString& path,
                                                 const GalleryItem& item) const {
    const FileAccess& files = *renditions_.sources().files;
    const std::optional<FileStatus> status = files.status(path);
    if (!status) {
        return false;
    }
    if (item.size && *item.size != status->size) {
        return false;
    }
    if (item.modifiedAt && floorMs(*item.modifiedAt) != floorMs(status->modifiedAt)) {
        return false;
    }
    return files.readProbe(path);
}

QCoro::Task<SplitItems> GalleryAvailability::splitAvailableItems(QList<GalleryItem> items,
                                                                 bool strict) {
    SplitItems split;
    for (qsizetype start = 0; start < items.size(); start += kGroupSize) {
        const QList<GalleryItem> group = items.mid(start, kGroupSize);
        std::vector<QCoro::Task<bool>> checks;
        checks.reserve(group.size());
        for (const GalleryItem& item : group) {
            checks.push_back(isGalleryItemAvailable(item, strict));
        }
        std::exception_ptr failure;
        for (qsizetype i = 0; i < group.size(); ++i) {
            bool available = false;
            try {
                available = co_await checks[size_t(i)];
            } catch (...) {
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            (available ? split.available : split.unavailable).append(group[i]);
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    co_return split;
}

QCoro::Task<QList<GalleryItem>> GalleryAvailability::firstAvailableItems(QList<GalleryItem> items) {
    QList<GalleryItem> found;
    for (const GalleryItem& item : items) {
        if (found.size() >= kMosaicSize) {
            break;
        }
        auto checking = isGalleryItemAvailable(item);
        if (co_await checking) {
            found.append(item);
        }
    }
    co_return found;
}

QCoro::Task<int> GalleryAvailability::countUnavailableAlbumItems(RecentAlbum album) {
    auto splitting = splitAvailableItems(album.orderedItems);
    const SplitItems split = co_await splitting;
    co_return int(split.unavailable.size());
}

}  // namespace vf
