#include "app/ui/remote/remote_slide_model.h"

#include "app/gallery/renditions/gallery_preview.h"
#include "app/ui/slideshow/qml_slide_view.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"

namespace vf {

RemoteSlideModel::RemoteSlideModel(QObject* parent) : SlideElement(parent) {}

RemoteSlideModel::~RemoteSlideModel() = default;

void RemoteSlideModel::componentComplete() {
    loadOnInputChanges();
    [[maybe_unused]] auto loading = load();
}

QCoro::Task<> RemoteSlideModel::load() {
    SlideshowServices* services = SlideshowServices::of(this);
    if (!services || !screen_) {
        co_return;
    }
    const std::optional<GalleryItem> item = screen_->photo(itemIndex_);
    if (!item) {
        co_return;
    }
    if (!view_) {
        view_ = std::make_shared<QmlSlideView>(this, services);
    }
    GalleryPreview preview;
    preview.item = *item;
    preview.edge = kEdge;
    preview.quality = kQuality;
    const QString key = QmlSlideView::previewKey(preview);
    const Precached got = co_await precacheNewest(std::move(preview), QSize(kEdge, kEdge));
    if (got == Precached::stale) {
        co_return;
    }
    const bool failed = got == Precached::failed;
    if (failed != failed_) {
        failed_ = failed;
        emit failedChanged();
    }
    const QString source = failed ? QString() : SlidePictureStore::sourceOf(key);
    if (source != source_) {
        source_ = source;
        emit sourceChanged();
    }
}

}  // namespace vf
