#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <deque>
#include <list>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/async_completion.h"
#include "app/base/shared_result.h"
#include "app/library/gallery_item.h"

namespace vf {

class GalleryRenditions;

// One JPEG thumbnail of an item: its bytes, the picture's size (read from
// the JPEG) and the long edge it was made for.
struct ThumbnailBytes {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    int size = 0;

    friend bool operator==(const ThumbnailBytes&, const ThumbnailBytes&) = default;
};

// The thumbnails the screens draw: one per item (the one made for the
// larger size kept), a memo of loads by item and size that forgets empty and
// failed ones, and a limit on the productions running at once (first come,
// first served). Nothing here touches the network or the disk cache.
class ThumbnailBytesCache {
  public:
    using Load = SharedResult<std::optional<ThumbnailBytes>>;
    static constexpr int kMaxEntries = 384;
    static constexpr int kMaxMemoEntries = 384;
    static constexpr int kHostQuality = 78;

    // `desktop`: 96 MiB and 6 productions at once, else 48 MiB and 3.
    explicit ThumbnailBytesCache(GalleryRenditions& renditions, bool desktop = true);

    // A completed load when the map holds a thumbnail made for at least that
    // size, else the load of that item and size (shared while it runs).
    std::shared_ptr<Load> loadThumbnailBytes(const GalleryItem& item, int size);
    // The item's thumbnail; a hit becomes the most recently used entry.
    std::optional<ThumbnailBytes> cachedThumbnailBytes(const GalleryItem& item);
    // Loads the items' thumbnails one after another until a newer warm-up
    // (or a cancelling view) raises the generation.
    QCoro::Task<> warmThumbnails(QList<GalleryItem> items, int size, qint64 generation);
    qint64 warmUpGeneration() const { return warmUpGeneration_; }
    qint64 raiseWarmUpGeneration() { return ++warmUpGeneration_; }

    int runningProductions() const { return running_; }
    int waitingProductions() const { return int(waiters_.size()); }
    int size() const { return int(entries_.size()); }
    qint64 totalBytes() const { return totalBytes_; }
    int memoSize() const { return int(memo_.size()); }

  private:
    struct Entry {
        QString key;
        ThumbnailBytes thumbnail;
    };
    QCoro::Task<std::optional<ThumbnailBytes>> produceThumbnailBytes(GalleryItem item, int size);
    QCoro::Task<std::optional<QByteArray>> thumbnailSourceBytes(GalleryItem item, int size);
    QCoro::Task<> settle(QString memoKey, std::shared_ptr<Load> load,
                         QCoro::Task<std::optional<ThumbnailBytes>> production);
    void store(const QString& key, ThumbnailBytes thumbnail);
    void forgetMemo(const QString& memoKey, const std::shared_ptr<Load>& load);

    GalleryRenditions& renditions_;
    const qint64 maxBytes_;
    const int maxRunning_;
    std::list<Entry> entries_;  // front: least recently used
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 totalBytes_ = 0;
    std::list<std::pair<QString, std::shared_ptr<Load>>> memo_;  // front: oldest
    int running_ = 0;
    std::deque<std::shared_ptr<AsyncCompletion>> waiters_;
    qint64 warmUpGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  public:
    ~ThumbnailBytesCache() { *alive_ = false; }
};

extern const Provider<ThumbnailBytesCache> thumbnailBytesCacheProvider;

}  // namespace vf
