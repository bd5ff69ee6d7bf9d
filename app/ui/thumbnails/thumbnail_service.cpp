#include "app/ui/thumbnails/thumbnail_service.h"

#include <QBuffer>
#include <QImageReader>

#include "app/ui/components/engine_singleton.h"
#include "app/ui/thumbnails/thumbnail_sizing.h"

namespace vf {

namespace {
constexpr auto kKeyEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                              QByteArray::AbortOnBase64DecodingErrors;
}  // namespace

ThumbnailService::ThumbnailService(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

ThumbnailService* ThumbnailService::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<ThumbnailService>(engine);
}

std::optional<GalleryItem> ThumbnailService::item(const QString& key) const {
    if (!parts_.directory || key.isEmpty()) {
        return std::nullopt;
    }
    return parts_.directory->find(key);
}

std::optional<ThumbnailBytes> ThumbnailService::cached(const QString& key) const {
    const std::optional<GalleryItem> found = item(key);
    ThumbnailBytesCache* thumbnails = cache();
    if (!found || !thumbnails) {
        return std::nullopt;
    }
    return thumbnails->cachedThumbnailBytes(*found);
}

std::shared_ptr<ThumbnailBytesCache::Load> ThumbnailService::load(const QString& key,
                                                                  int size) const {
    const std::optional<GalleryItem> found = item(key);
    ThumbnailBytesCache* thumbnails = cache();
    if (!found || !thumbnails) {
        return nullptr;
    }
    return thumbnails->loadThumbnailBytes(*found, size);
}

qint64 ThumbnailService::generation() const {
    ThumbnailBytesCache* thumbnails = cache();
    return thumbnails ? thumbnails->warmUpGeneration() : 0;
}

qint64 ThumbnailService::raiseGeneration() {
    ThumbnailBytesCache* thumbnails = cache();
    return thumbnails ? thumbnails->raiseWarmUpGeneration() : 0;
}

QUrl ThumbnailService::sourceUrl(const QString& key, int decodeSize, int recordSize) {
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(kProviderId);
    url.setPath(QStringLiteral("/%1/%2/").arg(decodeSize).arg(recordSize) +
                QString::fromLatin1(key.toUtf8().toBase64(kKeyEncoding)));
    return url;
}

QImage ThumbnailService::decode(const QString& providerId) const {
    // "<decode size>/<record size>/<key as base64url>": the key's own
    // characters never reach the URL.
    const QStringList parts = providerId.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        return {};
    }
    bool sizeOk = false;
    const int decodeSize = parts[0].toInt(&sizeOk);
    const auto decoded = QByteArray::fromBase64Encoding(parts[2].toLatin1(), kKeyEncoding);
    const QString key = decoded ? QString::fromUtf8(*decoded) : QString();
    const std::optional<ThumbnailBytes> record = cached(key);
    if (!sizeOk || !record) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(record->bytes);
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    if (stored.isValid() && stored.width() > decodeSize) {
        const int height = qMax(1, qRound(qreal(stored.height()) * decodeSize / stored.width()));
        reader.setScaledSize(QSize(decodeSize, height));
    }
    return reader.read();
}

int ThumbnailService::decodeSize(qreal logicalSize, qreal devicePixelRatio) const {
    return thumbnailDecodeSize(logicalSize, devicePixelRatio);
}

qreal ThumbnailService::placeholderIconSize(qreal width, qreal height) const {
    return vf::placeholderIconSize(width, height);
}

}  // namespace vf
