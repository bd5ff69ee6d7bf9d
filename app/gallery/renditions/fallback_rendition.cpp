#include "app/gallery/renditions/fallback_rendition.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <stdexcept>

#include "app/base/background_work.h"
#include "app/gallery/renditions/jpeg_completeness.h"
#include "app/session/display_edge.h"

namespace vf {

namespace {

constexpr int kMinThumbnailSize = 128;
constexpr int kMaxThumbnailSize = 512;

// The size with the longer side reduced to the edge, rounded half up, each
// side at least 1; unchanged when it is not longer than the edge.
QSize reducedSize(QSize shown, int edge) {
    const int longer = std::max(shown.width(), shown.height());
    if (edge >= longer) {
        return shown;
    }
    const double scale = double(edge) / double(longer);
    // The sides are positive, so adding a half and truncating rounds half up,
    // as the host's renditions do.
    // NOLINTBEGIN(bugprone-incorrect-roundings)
    return {std::max(1, int(shown.width() * scale + 0.5)),
            std::max(1, int(shown.height() * scale + 0.5))};
    // NOLINTEND(bugprone-incorrect-roundings)
}

}  // namespace

QThreadPool& renditionWorkerPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return created;
    }();
    return *pool;
}

QByteArray renderFallbackRendition(const QByteArray& bytes, int edge, int quality) {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // A file cut off goes as it is, to be refused where it is shown, rather
    // than made whole by its grey lower part.
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty() || isTruncatedJpeg(bytes)) {
        return bytes;
    }
    // The decoder scales the stored picture, before it is turned.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize target = reducedSize(shown, edge);
    if (target != shown) {
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return bytes;
    }
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, QByteArrayLiteral("jpeg"));
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("JPEG encode failed");
    }
    return out;
}

QByteArray thumbnailFromDisplayPicture(const QString& path, const QByteArray& display, int edge,
                                       int quality) {
    const QSize stored = QImageReader(path).size();
    QBuffer input;
    input.setData(display);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, QByteArrayLiteral("jpeg"));
    reader.setAutoTransform(false);  // the display picture is already turned
    const QSize picture = reader.size();
    if (!stored.isValid() || stored.isEmpty() || !picture.isValid() || picture.isEmpty()) {
        return {};
    }
    // The display picture shows which way the photo stands; a square one
    // leaves no choice that would change the thumbnail's size.
    const bool turned = (picture.height() > picture.width()) != (stored.height() > stored.width());
    const QSize target = reducedSize(turned ? stored.transposed() : stored, edge);
    if (target.width() > picture.width() || target.height() > picture.height()) {
        return {};
    }
    if (target != picture) {
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, QByteArrayLiteral("jpeg"));
    writer.setQuality(std::clamp(quality, 1, 100));
    return writer.write(image) ? out : QByteArray();
}

QCoro::Task<QByteArray> createThumbnailFromDisplayPicture(QString path, QByteArray display,
                                                          int edge, int quality) {
    auto work = startInBackground(
        renditionWorkerPool(), [path = std::move(path), bytes = std::move(display), edge, quality] {
            return thumbnailFromDisplayPicture(path, bytes, edge, quality);
        });
    auto outcome = co_await work;
    co_return outcome.take();
}

QCoro::Task<QByteArray> createFallbackRendition(QByteArray fileBytes,
                                                FallbackRenditionRequest request) {
    int edge = 0;
    int quality = 0;
    if (request.variant == GalleryAssetVariant::display) {
        edge = std::clamp(request.displayEdge, kDisplayEdges.front(), kDisplayEdges.back());
        quality = std::clamp(request.quality, 1, 100);
    } else {
        edge = std::clamp(request.thumbnailSize, kMinThumbnailSize, kMaxThumbnailSize);
        quality = kThumbnailQuality;
    }
    // Started outside the co_await expression: GCC 12 destroys temporaries
    // of that expression twice.
    auto work =
        startInBackground(renditionWorkerPool(), [bytes = std::move(fileBytes), edge, quality] {
            return renderFallbackRendition(bytes, edge, quality);
        });
    auto outcome = co_await work;
    co_return outcome.take();
}

}  // namespace vf
