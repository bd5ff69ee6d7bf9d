#include "app/library/sources/gallery_availability_cache.h"

namespace vf {

GalleryAvailabilityCache::GalleryAvailabilityCache(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)) {}

qint64 GalleryAvailabilityCache::nowMs() const {
    return clock_->now().microsSinceEpoch / 1000;
}

void GalleryAvailabilityCache::markAssetsVerified(const QStringList& ids) {
    const qint64 now = nowMs();
    for (qsizetype i = 0; i < order_.size();) {
        if (until_.value(order_[i]) <= now) {
            until_.remove(order_[i]);
            order_.removeAt(i);
        } else {
            ++i;
        }
    }
    const qint64 until = now + kLifetimeMs;
    for (const QString& id : ids) {
        if (id.isEmpty()) {
            continue;
        }
        if (!until_.contains(id)) {
            order_.append(id);
        }
        until_.insert(id, until);
    }
    while (order_.size() > kCapacity) {
        until_.remove(order_.takeFirst());
    }
}

bool GalleryAvailabilityCache::isRecentlyVerifiedAsset(const GalleryItem& item) {
    if (item.kind != GalleryItemKind::mobileLibraryAsset || !item.assetId) {
        return false;
    }
    const auto found = until_.constFind(*item.assetId);
    if (found == until_.constEnd()) {
        return false;
    }
    if (nowMs() < found.value()) {
        return true;
    }
    remove(*item.assetId);
    return false;
}

void GalleryAvailabilityCache::remove(const QString& id) {
    if (until_.remove(id) > 0) {
        order_.removeOne(id);
    }
}

void GalleryAvailabilityCache::clear() {
    order_.clear();
    until_.clear();
}

const Provider<GalleryAvailabilityCache> galleryAvailabilityCacheProvider{
    "galleryAvailabilityCacheProvider",
    [](AppContainer&) { return std::make_shared<GalleryAvailabilityCache>(systemClock()); }};

}  // namespace vf
