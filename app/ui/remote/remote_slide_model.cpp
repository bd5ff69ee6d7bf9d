#include "app/ui/remote/remote_slide_model.h"

#include <QPointer>

#include "app/gallery/renditions/gallery_preview.h"
#include "app/ui/remote/remote_control_model.h"
#include "app/ui/slideshow/qml_slide_view.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"

namespace vf {

RemoteSlideModel::RemoteSlideModel(QObject* parent) : QObject(parent) {
    connect(this, &RemoteSlideModel::inputsChanged, this, [this] {
        if (complete_) {
            [[maybe_unused]] auto loading = load();
        }
    });
}

RemoteSlideModel::~RemoteSlideModel() {
    if (view_) {
        view_->unmount();
    }
}

void RemoteSlideModel::componentComplete() {
    complete_ = true;
    [[maybe_unused]] auto loading = load();
}

QCoro::Task<> RemoteSlideModel::load() {
    QQmlEngine* engine = qmlEngine(this);
    SlideshowServices* services = SlideshowServices::of(this);
    auto* control =
        engine ? engine->findChild<RemoteControlModel*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
    if (!services || !control) {
        co_return;
    }
    const std::optional<GalleryItem> item = control->photo(itemIndex_);
    if (!item) {
        co_return;
    }
    if (!view_) {
        view_ = std::make_shared<QmlSlideView>(this, services);
    }
    const QPointer<RemoteSlideModel> self(this);
    const quint64 generation = ++generation_;
    GalleryPreview preview;
    preview.item = *item;
    preview.edge = kEdge;
    preview.quality = kQuality;
    const QString key = QmlSlideView::previewKey(preview);
    const std::shared_ptr<QmlSlideView> view = view_;
    bool failed = false;
    try {
        co_await view->precachePreview(std::move(preview), QSize(kEdge, kEdge));
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || generation != generation_) {
        co_return;
    }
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
