#include "app/gallery/renditions/thumbnail_bytes_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

#include "app/gallery/renditions/fallback_rendition.h"
#include "app/gallery/renditions/gallery_renditions.h"
#include "app/gallery/renditions/jpeg_completeness.h"

namespace vf {

namespace {

constexpr qint64 kDesktopMaxBytes = 100'663'296;  // 96 MiB
constexpr qint64 kOtherMaxBytes = 50'331'648;     // 48 MiB

QString memoKeyOf(const GalleryItem& item, int size) {
    return galleryItemKey(item) + QLatin1Char(':') + QString::number(size);
}

QSize jpegSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    return turned ? stored.transposed() : stored;
}

}  // namespace

ThumbnailBytesCache::ThumbnailBytesCache(GalleryRenditions& renditions, bool desktop)
    : renditions_(renditions),
      maxBytes_(desktop ? kDesktopMaxBytes : kOtherMaxBytes),
      maxRunning_(desktop ? 6 : 3) {}

std::optional<ThumbnailBytes> ThumbnailBytesCache::cachedThumbnailBytes(const GalleryItem& item) {
    const auto found = index_.find(galleryItemKey(item));
    if (found == index_.end()) {
        return std::nullopt;
    }
    entries_.splice(entries_.end(), entries_, found.value());
    return entries_.back().thumbnail;
}

std::shared_ptr<ThumbnailBytesCache::Load> ThumbnailBytesCache::loadThumbnailBytes(
    const GalleryItem& item, int size) {
    if (std::optional<ThumbnailBytes> cached = cachedThumbnailBytes(item);
        cached && cached->size >= size) {
        auto done = std::make_shared<Load>();
        done->finish(std::move(cached));
        return done;
    }
    const QString memoKey = memoKeyOf(item, size);
    for (auto it = memo_.begin(); it != memo_.end(); ++it) {
        if (it->first == memoKey) {
            memo_.splice(memo_.end(), memo_, it);
            return memo_.back().second;
        }
    }
    auto load = std::make_shared<Load>();
    memo_.emplace_back(memoKey, load);
    while (int(memo_.size()) > kMaxMemoEntries) {
        memo_.pop_front();
    }
    settle(memoKey, load, produceThumbnailBytes(item, size));
    return load;
}

QCoro::Task<> ThumbnailBytesCache::settle(QString memoKey, std::shared_ptr<Load> load,
                                          QCoro::Task<std::optional<ThumbnailBytes>> production) {
    auto alive = alive_;
    std::optional<ThumbnailBytes> thumbnail;
    std::exception_ptr failure;
    try {
        thumbnail = co_await production;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && (failure || !thumbnail)) {
        forgetMemo(memoKey, load);
    }
    if (failure) {
        load->fail(failure);
    } else {
        load->finish(std::move(thumbnail));
    }
}

void ThumbnailBytesCache::forgetMemo(const QString& memoKey, const std::shared_ptr<Load>& load) {
    for (auto it = memo_.begin(); it != memo_.end(); ++it) {
        if (it->first == memoKey) {
            if (it->second == load) {
                memo_.erase(it);
            }
            return;
        }
    }
}

QCoro::Task<std::optional<ThumbnailBytes>> ThumbnailBytesCache::produceThumbnailBytes(
    GalleryItem item, int size) {
    auto alive = alive_;
    if (running_ >= maxRunning_) {
        auto turn = AsyncCompletion::create();
        waiters_.push_back(turn);
        co_await turn->waitIgnoringFailure();
        if (!*alive) {
            co_return std::nullopt;
        }
    }
    ++running_;
    // The slot is given back however the production ends.
    struct SlotRelease {
        ThumbnailBytesCache* cache;
        std::shared_ptr<bool> alive;
        ~SlotRelease() {
            if (!*alive) {
                return;
            }
            --cache->running_;
            if (!cache->waiters_.empty()) {
                auto next = cache->waiters_.front();
                cache->waiters_.pop_front();
                next->finish();
            }
        }
    } release{this, alive};

    auto source = thumbnailSourceBytes(item, size);
    std::optional<QByteArray> bytes = co_await source;
    if (!*alive || !bytes || bytes->isEmpty()) {
        co_return std::nullopt;
    }
    const QSize picture = jpegSize(*bytes);
    // Bytes that are no whole picture (the photo's own, where no thumbnail
    // could be made of it) are no thumbnail: the screens show the photo as
    // one that cannot be shown instead of handing the bytes to a decoder
    // that fails.
    if (!picture.isValid() || picture.isEmpty() || isTruncatedJpeg(*bytes)) {
        co_return std::nullopt;
    }
    ThumbnailBytes thumbnail{*bytes, picture.width(), picture.height(), size};
    store(galleryItemKey(item), thumbnail);
    co_return thumbnail;
}

void ThumbnailBytesCache::store(const QString& key, ThumbnailBytes thumbnail) {
    const auto found = index_.find(key);
    if (found != index_.end()) {
        const auto old = found.value();
        totalBytes_ -= old->thumbnail.bytes.size();
        if (old->thumbnail.size > thumbnail.size) {
            thumbnail = old->thumbnail;
        }
        entries_.erase(old);
        index_.erase(found);
    }
    totalBytes_ += thumbnail.bytes.size();
    entries_.push_back(Entry{key, std::move(thumbnail)});
    index_.insert(key, std::prev(entries_.end()));
    while (!entries_.empty() && (int(entries_.size()) > kMaxEntries || totalBytes_ > maxBytes_)) {
        totalBytes_ -= entries_.front().thumbnail.bytes.size();
        index_.remove(entries_.front().key);
        entries_.pop_front();
    }
}

QCoro::Task<std::optional<QByteArray>> ThumbnailBytesCache::thumbnailSourceBytes(GalleryItem item,
                                                                                 int size) {
    FallbackRenditionRequest fallback;
    fallback.variant = GalleryAssetVariant::thumbnail;
    fallback.thumbnailSize = size;
    auto rendering = renditions_.renderItem(item, size, kHostQuality, fallback);
    std::optional<QByteArray> bytes = co_await rendering;
    co_return bytes;
}

QCoro::Task<> ThumbnailBytesCache::warmThumbnails(QList<GalleryItem> items, int size,
                                                  qint64 generation) {
    auto alive = alive_;
    for (const GalleryItem& item : items) {
        if (!*alive || warmUpGeneration_ != generation) {
            co_return;
        }
        std::shared_ptr<Load> load = loadThumbnailBytes(item, size);
        try {
            auto waiting = load->value();
            co_await waiting;
        } catch (...) {
            // A failed thumbnail does not stop the warm-up.
        }
    }
}

const Provider<ThumbnailBytesCache> thumbnailBytesCacheProvider{
    "thumbnailBytesCacheProvider", [](AppContainer& c) {
        return std::make_shared<ThumbnailBytesCache>(c.read(galleryRenditionsProvider));
    }};

}  // namespace vf
