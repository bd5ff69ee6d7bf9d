#include "app/gallery/availability/album_card_caches.h"

#include <QHash>
#include <QStringList>

#include "app/gallery/renditions/gallery_renditions.h"
#include "app/library/sources/gallery_availability_cache.h"

namespace vf {

namespace {

QString itemKeysHash(const QList<GalleryItem>& items) {
    QStringList keys;
    keys.reserve(items.size());
    for (const GalleryItem& item : items) {
        keys.append(galleryItemKey(item));
    }
    // qHashRange combines every key in order.
    return QString::number(qHashRange(keys.cbegin(), keys.cend()));
}

}  // namespace

QString recentAlbumCardKey(const RecentAlbum& album) {
    return album.id + QLatin1Char(':') + itemKeysHash(album.orderedItems);
}

QString albumMosaicKey(const QList<GalleryItem>& items) {
    return itemKeysHash(items);
}

AlbumCardCaches::AlbumCardCaches(std::shared_ptr<GalleryAvailability> availability,
                                 std::shared_ptr<Clock> clock)
    : availability_(std::move(availability)),
      counts_(clock, kCapacity, kResultLifetimeMs),
      mosaics_(clock, kCapacity, kResultLifetimeMs) {}

std::shared_ptr<SharedResult<int>> AlbumCardCaches::recentAlbumUnavailableCount(
    const RecentAlbum& album) {
    auto availability = availability_;
    return counts_.get(recentAlbumCardKey(album), [availability, album] {
        return availability->countUnavailableAlbumItems(album);
    });
}

std::shared_ptr<SharedResult<QList<GalleryItem>>> AlbumCardCaches::albumMosaic(
    const QList<GalleryItem>& items) {
    auto availability = availability_;
    return mosaics_.get(albumMosaicKey(items),
                        [availability, items] { return availability->firstAvailableItems(items); });
}

void AlbumCardCaches::clear() {
    counts_.clear();
    mosaics_.clear();
}

const Provider<GalleryAvailability> galleryAvailabilityProvider{
    "galleryAvailabilityProvider", [](AppContainer& c) {
        return std::make_shared<GalleryAvailability>(c.read(galleryRenditionsProvider));
    }};

const Provider<AlbumCardCaches> albumCardCachesProvider{
    "albumCardCachesProvider", [](AppContainer& c) {
        return std::make_shared<AlbumCardCaches>(c.readShared(galleryAvailabilityProvider),
                                                 systemClock());
    }};

void refreshGalleryCachesOnResume(Qt::ApplicationState state, GalleryAvailabilityCache& assets,
                                  AlbumCardCaches& cards, const std::function<bool()>& tabVisible,
                                  const std::function<void()>& rebuildTab) {
    if (state != Qt::ApplicationActive) {
        return;
    }
    assets.clear();
    cards.clear();
    if (tabVisible && tabVisible() && rebuildTab) {
        rebuildTab();
    }
}

}  // namespace vf
