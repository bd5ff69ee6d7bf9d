#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/library/gallery_item.h"

namespace vf {

// The photo-library assets that were just found, so that availability
// checks do not look them up again for a while. Insertion-ordered: beyond
// the capacity the oldest-inserted ids go; marking a known id again moves
// its time, not its place.
class GalleryAvailabilityCache {
  public:
    static constexpr qint64 kLifetimeMs = 300'000;
    static constexpr int kCapacity = 4096;

    explicit GalleryAvailabilityCache(std::shared_ptr<Clock> clock);

    // Records the ids as present from now on; the empty id is ignored.
    void markAssetsVerified(const QStringList& ids);
    // True for a photo-library item whose asset was found less than 300 s
    // ago; an expired entry is dropped.
    bool isRecentlyVerifiedAsset(const GalleryItem& item);
    void remove(const QString& id);
    void clear();

    // The ids held, oldest-inserted first.
    QStringList ids() const { return order_; }

  private:
    qint64 nowMs() const;

    std::shared_ptr<Clock> clock_;
    QStringList order_;
    QHash<QString, qint64> until_;
};

extern const Provider<GalleryAvailabilityCache> galleryAvailabilityCacheProvider;

}  // namespace vf
