#include "app/ui/selection/preview_image_source.h"

#include "app/ui/components/engine_singleton.h"
#include "app/ui/selection/preview_image_store.h"
#include "app/ui/selection/selection_preview_model.h"

namespace vf {

PreviewImageSource::PreviewImageSource(QObject* parent) : ItemImageSource(parent) {}

PreviewImageSource::~PreviewImageSource() {
    release();
}

void PreviewImageSource::findService(QQmlEngine* engine) {
    if (!model_ && engine) {
        model_ = engineSingleton<SelectionPreviewModel>(engine);
    }
}

void PreviewImageSource::release() {
    if (store_ && !storedId_.isEmpty()) {
        store_->drop(storedId_);
    }
    storedId_.clear();
}

void PreviewImageSource::restart() {
    if (!isComplete()) {
        return;
    }
    // The old picture stays until the new one is there (gapless).
    load(++generation_);
}

QCoro::Task<> PreviewImageSource::load(qint64 generation) {
    auto alive = alive_;
    QImage image;
    if (model_) {
        std::shared_ptr<PreviewImageStore> store = model_->images();
        try {
            image = co_await model_->loadPreviewImage(itemKey_, edge_);
        } catch (...) {
            image = QImage();  // unavailable: the broken-image icon
        }
        if (!*alive || generation != generation_) {
            co_return;
        }
        if (!image.isNull()) {
            release();
            store_ = store;
            storedId_ = store_->put(std::move(image));
            source_ = QUrl(
                QStringLiteral("image://%1/%2").arg(PreviewImageStore::kProviderId, storedId_));
            failed_ = false;
            emit stateChanged();
            co_return;
        }
    }
    if (!*alive || generation != generation_) {
        co_return;
    }
    failed_ = true;
    emit stateChanged();
}

}  // namespace vf
