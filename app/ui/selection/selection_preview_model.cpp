#include "app/ui/selection/selection_preview_model.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/session/display_edge.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/selection/photo_info.h"
#include "app/ui/selection/preview_image_store.h"

namespace vf {

SelectionPreviewModel::SelectionPreviewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), images_(std::make_shared<PreviewImageStore>()) {
    changes_.track();
}

SelectionPreviewModel* SelectionPreviewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<SelectionPreviewModel>(engine);
}

void SelectionPreviewModel::openAt(QList<GalleryItem> items, int index) {
    if (items.isEmpty()) {
        return;
    }
    if (parts_.remember) {
        parts_.remember(items);
    }
    items_ = std::move(items);
    pageIndex_ = std::clamp(index, 0, count() - 1);
    pagingEnabled_ = true;
    swipeDismissEnabled_ = true;
    // Open before the change is told: the counter and arrows read it.
    open_ = true;
    publishChange();
}

void SelectionPreviewModel::updateKeys() {
    QStringList keys;
    keys.reserve(items_.size());
    for (const GalleryItem& item : items_) {
        keys.append(galleryItemKey(item));
    }
    keys_ = std::move(keys);
}

QString SelectionPreviewModel::keyAt(int index) const {
    return index >= 0 && index < count() ? galleryItemKey(items_.at(index)) : QString();
}

int SelectionPreviewModel::previewEdge(qreal longerSidePixels) const {
    return selectDisplayEdge(qint64(std::ceil(longerSidePixels)));
}

QCoro::Task<QImage> SelectionPreviewModel::loadPreviewImage(QString key, int edge) {
    const auto found =
        std::find_if(items_.cbegin(), items_.cend(),
                     [&key](const GalleryItem& item) { return galleryItemKey(item) == key; });
    if (found == items_.cend() || !parts_.previewImage) {
        co_return QImage();
    }
    auto loading = parts_.previewImage(*found, edge);
    QImage image = co_await loading;
    if (!image.isNull() && (image.width() > edge || image.height() > edge)) {
        image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    co_return image;
}

QString SelectionPreviewModel::counterText() const {
    return open_ ? QStringLiteral("%1 / %2").arg(pageIndex_ + 1).arg(count()) : QString();
}

void SelectionPreviewModel::publishChange() {
    // A pager whose pages were replaced reports its first page while it
    // rebuilds: that is no page the user reached.
    publishing_ = true;
    updateKeys();
    changes_.notify();
    publishing_ = false;
}

void SelectionPreviewModel::setPageIndex(int index) {
    if (publishing_ || !open_ || index < 0 || index >= count()) {
        return;
    }
    const bool wasZoomed = !pagingEnabled_;
    if (index == pageIndex_ && !wasZoomed) {
        return;
    }
    if (index != pageIndex_ && wasZoomed) {
        // A new page starts at scale 1.
        pagingEnabled_ = true;
        swipeDismissEnabled_ = true;
    }
    pageIndex_ = index;
    changes_.notify();
}

void SelectionPreviewModel::reportScale(qreal scale) {
    const bool atRest = !(std::isnan(scale) || scale > 1);
    if (atRest != pagingEnabled_ || atRest != swipeDismissEnabled_) {
        pagingEnabled_ = atRest;
        swipeDismissEnabled_ = atRest;
        changes_.notify();
    }
}

void SelectionPreviewModel::removeCurrent() {
    if (!open_ || items_.isEmpty()) {
        return;
    }
    const GalleryItem item = items_.at(pageIndex_);
    if (parts_.removeItem) {
        parts_.removeItem(item);
    }
    if (items_.size() == 1) {
        close();
        return;
    }
    items_.removeAt(pageIndex_);
    pageIndex_ = std::min(pageIndex_, count() - 1);
    pagingEnabled_ = true;
    swipeDismissEnabled_ = true;
    publishChange();
    emit jumpRequested(pageIndex_);
}

void SelectionPreviewModel::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    ++infoGeneration_;
    items_.clear();
    pageIndex_ = 0;
    publishChange();
}

void SelectionPreviewModel::loadInfo() {
    loadInfoTask();
}

QCoro::Task<> SelectionPreviewModel::loadInfoTask() {
    if (!open_) {
        co_return;
    }
    const qint64 generation = ++infoGeneration_;
    const GalleryItem item = items_.at(pageIndex_);
    infoName_ = item.displayName;
    infoText_.clear();
    infoReady_ = false;
    // In the application's language, as the other dates of the screens.
    infoDate_ = photoInfoDateText(item, toPlatformLocale(currentLocale())).value_or(QString());
    changes_.notify();
    auto alive = alive_;
    QString text;
    if (parts_.photoInfo) {
        auto reading = parts_.photoInfo(item);
        text = co_await reading;
    }
    if (!*alive || generation != infoGeneration_) {
        co_return;
    }
    infoText_ = text;
    infoReady_ = true;
    changes_.notify();
}

QTransform SelectionPreviewModel::doubleTapTarget(const QTransform& current, QPointF tap) {
    const qreal scale = std::max(std::hypot(current.m11(), current.m12()),
                                 std::hypot(current.m21(), current.m22()));
    if (scale >= 2) {
        return QTransform();
    }
    // Translate by −p, then scale by 2, applied to a point q: 2q − p.
    return QTransform(2, 0, 0, 2, -tap.x(), -tap.y());
}

}  // namespace vf

namespace vf {

QVariantMap SelectionPreviewModel::doubleTapTransform(qreal scale, qreal tapX, qreal tapY) const {
    const QTransform target =
        doubleTapTarget(QTransform::fromScale(scale, scale), QPointF(tapX, tapY));
    return {{QStringLiteral("scale"), target.m11()},
            {QStringLiteral("x"), target.dx()},
            {QStringLiteral("y"), target.dy()}};
}

}  // namespace vf

namespace vf {

namespace {

QVariantMap zoomMap(const SelectionPreviewModel::Zoom& zoom) {
    return {{QStringLiteral("scale"), zoom.scale},
            {QStringLiteral("x"), zoom.offset.x()},
            {QStringLiteral("y"), zoom.offset.y()}};
}

// An offset along one side of `side` whose photo spans `start` ..
// `start + length` unscaled: the scaled photo covers the side when it is
// longer than it, or stays inside it when it is the shorter one.
qreal heldOffset(qreal offset, qreal scale, qreal side, qreal start, qreal length) {
    // The photo's near edge at 0 and its far edge at `side`.
    const qreal nearAtEdge = -start * scale;
    const qreal farAtEdge = side - (start + length) * scale;
    return std::clamp(offset, std::min(nearAtEdge, farAtEdge), std::max(nearAtEdge, farAtEdge));
}

}  // namespace

SelectionPreviewModel::Zoom SelectionPreviewModel::panned(Zoom zoom, QPointF offset, QSizeF size,
                                                          QRectF photo) {
    zoom.offset =
        QPointF(heldOffset(offset.x(), zoom.scale, size.width(), photo.x(), photo.width()),
                heldOffset(offset.y(), zoom.scale, size.height(), photo.y(), photo.height()));
    return zoom;
}

SelectionPreviewModel::Zoom SelectionPreviewModel::wheelZoomed(Zoom zoom, QPointF pointer,
                                                               qreal angleDelta, QSizeF size,
                                                               QRectF photo) {
    const qreal scale =
        std::clamp(zoom.scale * std::pow(2.0, angleDelta / 480.0), kMinScale, kMaxScale);
    // The point of the unscaled page under the pointer stays there.
    const QPointF under = (pointer - zoom.offset) / zoom.scale;
    Zoom next;
    next.scale = scale;
    return panned(next, pointer - under * scale, size, photo);
}

QVariantMap SelectionPreviewModel::panTransform(qreal scale, qreal x, qreal y, qreal width,
                                                qreal height, QRectF photo) const {
    return zoomMap(panned(Zoom{scale, {}}, QPointF(x, y), QSizeF(width, height), photo));
}

QVariantMap SelectionPreviewModel::wheelZoomTransform(qreal scale, qreal x, qreal y, qreal pointerX,
                                                      qreal pointerY, qreal angleDelta, qreal width,
                                                      qreal height, QRectF photo) const {
    return zoomMap(wheelZoomed(Zoom{scale, QPointF(x, y)}, QPointF(pointerX, pointerY), angleDelta,
                               QSizeF(width, height), photo));
}

}  // namespace vf
