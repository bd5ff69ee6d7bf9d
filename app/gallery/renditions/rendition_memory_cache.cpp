#include "app/gallery/renditions/rendition_memory_cache.h"

#include "app/session/gallery_session_view.h"

namespace vf {

RenditionMemoryCache::RenditionMemoryCache(int maxEntries, qint64 maxBytes)
    : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

std::optional<QByteArray> RenditionMemoryCache::get(const QString& key) {
    auto found = index_.find(key);
    if (found == index_.end()) {
        return std::nullopt;
    }
    entries_.splice(entries_.end(), entries_, found.value());
    return entries_.back().second;
}

void RenditionMemoryCache::put(const QString& key, QByteArray bytes) {
    if (!hasLiveShow()) {
        return;
    }
    auto found = index_.find(key);
    if (found != index_.end()) {
        removeEntry(found.value());
    }
    totalBytes_ += bytes.size();
    entries_.emplace_back(key, std::move(bytes));
    index_.insert(key, std::prev(entries_.end()));
    while (!entries_.empty() && (size() > maxEntries_ || totalBytes_ > maxBytes_)) {
        removeEntry(entries_.begin());
    }
}

void RenditionMemoryCache::clear() {
    entries_.clear();
    index_.clear();
    totalBytes_ = 0;
}

void RenditionMemoryCache::showStarted() {
    ++liveShows_;
}

void RenditionMemoryCache::showEnded() {
    if (liveShows_ > 0) {
        --liveShows_;
    }
    if (liveShows_ == 0) {
        clear();
    }
}

QList<QString> RenditionMemoryCache::keys() const {
    QList<QString> out;
    out.reserve(size());
    for (const auto& entry : entries_) {
        out.append(entry.first);
    }
    return out;
}

void RenditionMemoryCache::removeEntry(Entries::iterator it) {
    totalBytes_ -= it->second.size();
    index_.remove(it->first);
    entries_.erase(it);
}

void followShowLifetimes(const std::shared_ptr<RenditionMemoryCache>& cache,
                         const GallerySessionView& sessions) {
    auto live = std::make_shared<bool>(sessions.state().hasAnyShow());
    if (*live) {
        cache->showStarted();
    }
    QObject::connect(&sessions, &GallerySessionView::changed, &sessions,
                     [weak = std::weak_ptr<RenditionMemoryCache>(cache), live, &sessions] {
                         auto target = weak.lock();
                         const bool now = sessions.state().hasAnyShow();
                         if (!target || now == *live) {
                             return;
                         }
                         *live = now;
                         if (now) {
                             target->showStarted();
                         } else {
                             target->showEnded();
                         }
                     });
}

}  // namespace vf
