#pragma once

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/ui/thumbnails/gallery_item_directory.h"

namespace vf {

// What the thumbnail views reach the thumbnail cache through: items named by their key, the cached
// records, the loads, the decoding for the image provider and the process-wide prefetch generation
// (the cache's warm-up generation). Start-up makes it with the cache and
// the item directory; without them (a test of one piece) nothing is found.
class ThumbnailService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    // The image provider's name: sources are
    // "image://gallerythumb/<decode size>/<record size>/<key as base64url>".
    static inline const QString kProviderId = QStringLiteral("gallerythumb");

    struct Parts {
        // Made on first use: the cache brings the renditions with it.
        std::function<ThumbnailBytesCache*()> cache;
        std::shared_ptr<GalleryItemDirectory> directory;
    };

    explicit ThumbnailService(Parts parts, QObject* parent = nullptr);
    static ThumbnailService* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    GalleryItemDirectory* directory() const { return parts_.directory.get(); }
    std::optional<GalleryItem> item(const QString& key) const;
    std::optional<ThumbnailBytes> cached(const QString& key) const;
    // The load of the key's thumbnail at that size; none for an unknown key.
    std::shared_ptr<ThumbnailBytesCache::Load> load(const QString& key, int size) const;

    qint64 generation() const;
    qint64 raiseGeneration();

    // The source URL of a record made for `recordSize`, drawn at `decodeSize`.
    static QUrl sourceUrl(const QString& key, int decodeSize, int recordSize);
    // The cached record of the provider id, decoded `decodeSize` wide (never
    // wider than stored); a null image when there is none or it is corrupt.
    QImage decode(const QString& providerId) const;

    Q_INVOKABLE int decodeSize(qreal logicalSize, qreal devicePixelRatio) const;
    Q_INVOKABLE qreal placeholderIconSize(qreal width, qreal height) const;

  private:
    ThumbnailBytesCache* cache() const { return parts_.cache ? parts_.cache() : nullptr; }

    Parts parts_;
};

}  // namespace vf
