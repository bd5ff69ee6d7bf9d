#include "app/ui/slideshow/qml_slide_view.h"

#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <stdexcept>

#include "app/base/background_work.h"
#include "app/gallery/renditions/gallery_preview.h"
#include "app/gallery/renditions/received_picture.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"

namespace vf {

namespace {

QImage fitInto(const QImage& image, const QSize& limit) {
    if (image.width() <= limit.width() && image.height() <= limit.height()) {
        return image;
    }
    return image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QCoro::Task<QImage> decodePicture(QByteArray bytes, int edge) {
    // Started outside the co_await: GCC 12 destroys closures made inside
    // a co_await expression twice.
    auto decoding = startInBackground(*QThreadPool::globalInstance(),
                                      [bytes, edge] { return decodeReceivedPicture(bytes, edge); });
    auto outcome = co_await decoding;
    co_return outcome.take();
}

QmlSlideView::QmlSlideView(QObject* owner, SlideshowServices* services)
    : owner_(owner),
      services_(services),
      pictures_(services ? services->parts().pictures : nullptr) {}

void QmlSlideView::afterFrame(std::function<void()> run) {
    if (owner_) {
        QTimer::singleShot(0, owner_, std::move(run));
    }
}

bool QmlSlideView::holds(const QString& key) const {
    return pictures_ && pictures_->contains(key);
}

QCoro::Task<> QmlSlideView::decodeIntoPictureCache(QString key, QByteArray bytes, int edge) {
    if (!pictures_ || pictures_->contains(key)) {
        co_return;
    }
    const std::shared_ptr<SlidePictureStore> pictures = pictures_;
    const quint64 generation = pictures->generation();
    const QImage image = co_await decodePicture(std::move(bytes), edge);
    if (image.isNull()) {
        throw std::runtime_error("The picture cannot be decoded");
    }
    pictures->insertOfGeneration(generation, key, image);
}

QCoro::Task<> QmlSlideView::precachePreview(GalleryPreview preview, QSize limit) {
    if (!pictures_ || !services_ || !services_->parts().loadPreview) {
        co_return;
    }
    const QString key = previewKey(preview);
    if (pictures_->contains(key)) {
        co_return;
    }
    const std::shared_ptr<SlidePictureStore> pictures = pictures_;
    const quint64 generation = pictures->generation();
    const QImage image = co_await services_->parts().loadPreview(std::move(preview));
    if (image.isNull()) {
        throw std::runtime_error("The picture cannot be decoded");
    }
    pictures->insertOfGeneration(generation, key, fitInto(image, limit));
}

QString QmlSlideView::previewKey(const GalleryPreview& preview) {
    return QStringLiteral("preview:") + QString::number(preview.edge) + QLatin1Char(':') +
           galleryItemKey(preview.item);
}

}  // namespace vf
