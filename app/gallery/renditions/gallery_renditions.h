#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/shared_result.h"
#include "app/gallery/renditions/fallback_rendition.h"
#include "app/gallery/renditions/gallery_asset_variant.h"
#include "app/gallery/renditions/rendition_disk_cache.h"
#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/library/gallery_item.h"
#include "app/library/sources/file_access.h"
#include "app/library/sources/gallery_availability_cache.h"
#include "app/library/sources/photo_library_service.h"

namespace vf {

class GallerySessionView;
class HostChannel;

// Counters of the session summary, raised here and reset by whoever writes
// the summary.
struct RenditionCounters {
    qint64 memoryHits = 0;
    qint64 memoryMisses = 0;
    qint64 diskHits = 0;
    qint64 diskMisses = 0;
    qint64 sentCount = 0;
    qint64 sentBytes = 0;

    friend bool operator==(const RenditionCounters&, const RenditionCounters&) = default;
};

// Where a rendition's bytes came from, for the first-rendition log line:
// "memory", "in-flight", "disk", "unavailable", "generated" or "failed".
using RenditionSourceCallback = std::function<void(const QString& source)>;

// The outside systems a rendition is made from.
struct RenditionSources {
    std::shared_ptr<PhotoLibraryService> photoLibrary;
    std::shared_ptr<FileAccess> files;
    std::shared_ptr<GalleryAvailabilityCache> availability;
    std::function<HostChannel*()> hostChannel;
    std::function<void(const QString&)> networkLog;  // appends one network-log line
};

// The JPEG renditions of this device's photos: looked up in the memory
// cache, shared while under way, read from or written to the disk cache
// while an outgoing show runs, and else made by the photo library, the host
// program or in process.
class GalleryRenditions : public QObject {
    Q_OBJECT
  public:
    GalleryRenditions(const GallerySessionView& sessions,
                      std::shared_ptr<RenditionMemoryCache> memory,
                      std::unique_ptr<RenditionDiskCache> disk, RenditionSources sources,
                      QObject* parent = nullptr);
    ~GalleryRenditions() override;

    // The rendition of an item of the outgoing show, by its opaque id; none
    // without an outgoing show, for an unknown id or a photo that is gone.
    QCoro::Task<std::optional<QByteArray>> serveGalleryAsset(QString opaqueId,
                                                             GalleryAssetVariant variant, int edge);
    // Memory cache, then a production under way, then a new production.
    // A caller that joined a production that failed receives its failure;
    // the caller that started it gets nothing.
    QCoro::Task<std::optional<QByteArray>> loadRendition(GalleryItem item,
                                                         GalleryAssetVariant variant, qint64 edge,
                                                         RenditionSourceCallback source = {});
    // One production, without the memory cache or sharing. A thumbnail of
    // a file whose display picture is under way, or kept in the memory
    // cache, is made from that picture, so the file is decoded once for both.
    QCoro::Task<std::optional<QByteArray>> produceRendition(GalleryItem item,
                                                            GalleryAssetVariant variant, int edge,
                                                            RenditionSourceCallback source = {});
    void cacheRendition(const QString& key, QByteArray bytes);

    // The photo-library asset of a library item, marking it found or
    // dropping it from the availability cache; none for any other item.
    QCoro::Task<std::optional<PhotoLibraryAsset>> resolveLibraryAsset(GalleryItem item);
    // The file of an item when it exists.
    QCoro::Task<std::optional<QString>> resolveGalleryItemFile(GalleryItem item);
    // The host's rendition of the file at that edge and quality, else the
    // in-process one as asked; throws when the file cannot be read.
    QCoro::Task<QByteArray> renderFile(QString path, int edge, int quality,
                                       FallbackRenditionRequest fallback);
    // The JPEG of an item for this device's screen: the photo library's
    // thumbnail at the edge and quality, or `renderFile` of its file (a
    // thumbnail made from the file's display picture as `produceRendition`
    // makes it). While the outgoing show's display pictures are being made
    // for its display, it starts after them. None when the photo is gone or
    // its file cannot be rendered; an error of the photo library is passed
    // on.
    QCoro::Task<std::optional<QByteArray>> renderItem(GalleryItem item, int edge, int quality,
                                                      FallbackRenditionRequest fallback);

    // The prefix of the rendition keys: the local show, else the outgoing
    // session, else "library-preview".
    QString keyPrefix() const;

    const RenditionCounters& counters() const { return counters_; }
    RenditionCounters takeCounters();
    int inFlightCount() const { return int(inFlight_.size()); }
    RenditionMemoryCache& memoryCache() { return *memory_; }
    RenditionDiskCache& diskCache() { return *disk_; }
    const RenditionSources& sources() const { return sources_; }

  private:
    using Production = SharedResult<std::optional<QByteArray>>;
    // What a source made; `unavailable` when the photo is gone.
    struct Made {
        std::optional<QByteArray> bytes;
        bool unavailable = false;
    };
    QCoro::Task<Made> produceFromLibrary(GalleryItem item, int edge, int quality);
    // The display picture of the item under way, at any edge; none when
    // there is none.
    std::shared_ptr<Production> displayProductionOf(const GalleryItem& item) const;
    // The thumbnail of a file item made from its display picture under way
    // or in the memory cache; none when there is none or it cannot be used.
    QCoro::Task<std::optional<QByteArray>> thumbnailFromDisplay(GalleryItem item, int edge,
                                                                int quality);
    // Waits for the outgoing show's display pictures being made now.
    QCoro::Task<> afterDisplayPictures();
    QCoro::Task<Made> produceFromFile(GalleryItem item, GalleryAssetVariant variant, int edge,
                                      int quality);
    void writeLater(QByteArray bytes, int edge, GalleryItem item, int quality,
                    GalleryAssetVariant variant);
    void forgetInFlight(const QString& key, const std::shared_ptr<Production>& production);
    void onSessionsChanged();

    const GallerySessionView& sessions_;
    std::shared_ptr<RenditionMemoryCache> memory_;
    std::unique_ptr<RenditionDiskCache> disk_;
    RenditionSources sources_;
    QHash<QString, std::shared_ptr<Production>> inFlight_;
    RenditionCounters counters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The size a photo-library thumbnail of the asset is asked at: its shown
// sides scaled so the longer one is the edge, never enlarged, each at least 1.
QSize libraryThumbnailSize(const PhotoLibraryAsset& asset, int edge);

// The application's renditions, on the session notifier, the shared memory
// cache, the cache folder and the host channel (made at the composition
// root).
extern const Provider<GalleryRenditions> galleryRenditionsProvider;

}  // namespace vf
