#include "app/ui/selection/preview_image_store.h"

namespace vf {

QString PreviewImageStore::put(QImage image) {
    const QString id = QString::number(++next_);
    images_.insert(id, std::move(image));
    return id;
}

QImage PreviewImageProvider::requestImage(const QString& id, QSize* size,
                                          const QSize& requestedSize) {
    Q_UNUSED(requestedSize)
    QImage image = store_->get(id);
    if (size) {
        *size = image.size();
    }
    return image;
}

}  // namespace vf
