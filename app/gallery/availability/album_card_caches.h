#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "app/base/app_container.h"
#include "app/gallery/availability/gallery_availability.h"
#include "app/gallery/availability/timed_future_cache.h"

namespace vf {

class GalleryAvailabilityCache;

// The album's id, ":" and a hash of its ordered item keys (only used within
// one run).
QString recentAlbumCardKey(const RecentAlbum& album);
// A hash of the ordered item keys alone: albums with the same photos share it.
QString albumMosaicKey(const QList<GalleryItem>& items);

// The two caches of the recent tab's album cards: how many photos of an
// album are gone, and the first available photos of a card's mosaic. At
// most 256 keys each; a result is kept 60 s after it completed.
class AlbumCardCaches {
  public:
    static constexpr int kCapacity = 256;
    static constexpr qint64 kResultLifetimeMs = 60'000;

    AlbumCardCaches(std::shared_ptr<GalleryAvailability> availability,
                    std::shared_ptr<Clock> clock);

    std::shared_ptr<SharedResult<int>> recentAlbumUnavailableCount(const RecentAlbum& album);
    std::shared_ptr<SharedResult<QList<GalleryItem>>> albumMosaic(const QList<GalleryItem>& items);
    void clear();

    TimedFutureCache<int>& counts() { return counts_; }
    TimedFutureCache<QList<GalleryItem>>& mosaics() { return mosaics_; }

  private:
    std::shared_ptr<GalleryAvailability> availability_;
    TimedFutureCache<int> counts_;
    TimedFutureCache<QList<GalleryItem>> mosaics_;
};

// The recent tab's handler of the application's state: back in the
// foreground, the found assets and both card caches are forgotten and the
// tab, when it is shown, is rebuilt so its cards count again.
void refreshGalleryCachesOnResume(Qt::ApplicationState state, GalleryAvailabilityCache& assets,
                                  AlbumCardCaches& cards, const std::function<bool()>& tabVisible,
                                  const std::function<void()>& rebuildTab);

// The availability checks of the application's renditions.
extern const Provider<GalleryAvailability> galleryAvailabilityProvider;
extern const Provider<AlbumCardCaches> albumCardCachesProvider;

}  // namespace vf
