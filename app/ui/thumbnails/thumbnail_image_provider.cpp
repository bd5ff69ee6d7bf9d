#include "app/ui/thumbnails/thumbnail_image_provider.h"

#include "app/ui/thumbnails/thumbnail_service.h"

namespace vf {

ThumbnailImageProvider::ThumbnailImageProvider(ThumbnailService* service)
    : QQuickImageProvider(QQuickImageProvider::Image), service_(service) {}

QImage ThumbnailImageProvider::requestImage(const QString& id, QSize* size,
                                            const QSize& requestedSize) {
    Q_UNUSED(requestedSize)
    QImage image = service_ ? service_->decode(id) : QImage();
    if (size) {
        *size = image.size();
    }
    return image;
}

}  // namespace vf
