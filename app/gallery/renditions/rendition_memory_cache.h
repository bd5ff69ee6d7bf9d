#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "app/base/app_container.h"

namespace vf {

// The JPEG renditions of the running show in memory, shared by the source
// side (the asset route) and the display side (received photos). Entries are
// kept least recently used first; the limits are a number of entries and a
// total of bytes. It holds bytes only while a show is live: a put without
// one is ignored, and the end of the last show empties it.
class RenditionMemoryCache {
  public:
    static constexpr int kMaxEntries = 120;
    static constexpr qint64 kMaxBytes = 100'663'296;  // 96 MiB

    explicit RenditionMemoryCache(int maxEntries = kMaxEntries, qint64 maxBytes = kMaxBytes);

    // The bytes under the key; a hit becomes the most recently used entry.
    std::optional<QByteArray> get(const QString& key);
    bool contains(const QString& key) const { return index_.contains(key); }
    // Stores the bytes as the most recently used entry (replacing an entry
    // of the same key), then drops the least recently used ones while a
    // limit is exceeded, so a value above the byte limit is dropped at once.
    // Ignored while no show is live.
    void put(const QString& key, QByteArray bytes);
    void clear();

    // A show began or ended; the cache empties when the last live show ends.
    void showStarted();
    void showEnded();
    bool hasLiveShow() const { return liveShows_ > 0; }

    int size() const { return static_cast<int>(entries_.size()); }
    qint64 totalBytes() const { return totalBytes_; }
    // The keys, least recently used first.
    QList<QString> keys() const;

  private:
    using Entries = std::list<std::pair<QString, QByteArray>>;
    void removeEntry(Entries::iterator it);

    int maxEntries_;
    qint64 maxBytes_;
    Entries entries_;  // front: least recently used
    QHash<QString, Entries::iterator> index_;
    qint64 totalBytes_ = 0;
    int liveShows_ = 0;
};

class GallerySessionView;

// Makes the cache follow the shows: a show that appears counts as started,
// the end of the last one as ended (which empties it).
void followShowLifetimes(const std::shared_ptr<RenditionMemoryCache>& cache,
                         const GallerySessionView& sessions);

// The application's one rendition memory cache, following the shows of the
// session notifier (made at the composition root).
extern const Provider<RenditionMemoryCache> renditionMemoryCacheProvider;

}  // namespace vf
