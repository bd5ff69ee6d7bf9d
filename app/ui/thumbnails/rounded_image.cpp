#include "app/ui/thumbnails/rounded_image.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QQmlFile>
#include <QQuickImageProvider>

namespace vf {

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl& source) {
    if (source_ == source) {
        return;
    }
    source_ = source;
    if (isComponentComplete()) {
        load();
    }
    emit sourceChanged();
}

void RoundedImage::setCover(bool cover) {
    setShape(cover_, cover);
}

void RoundedImage::setRadius(qreal radius) {
    setShape(radius_, radius);
}

void RoundedImage::setTopLeft(bool on) {
    setShape(topLeft_, on);
}

void RoundedImage::setTopRight(bool on) {
    setShape(topRight_, on);
}

void RoundedImage::setBottomLeft(bool on) {
    setShape(bottomLeft_, on);
}

void RoundedImage::setBottomRight(bool on) {
    setShape(bottomRight_, on);
}

void RoundedImage::componentComplete() {
    QQuickPaintedItem::componentComplete();
    load();
}

void RoundedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    relayout();
}

void RoundedImage::load() {
    QImage image;
    if (source_.scheme() == QLatin1String("image")) {
        QQmlEngine* engine = qmlEngine(this);
        auto* provider =
            engine ? dynamic_cast<QQuickImageProvider*>(engine->imageProvider(source_.host()))
                   : nullptr;
        if (provider && provider->imageType() == QQmlImageProviderBase::Image) {
            // The id as Image passes it: the URL after "image://host/".
            const QString id = source_.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
            QSize size;
            image = provider->requestImage(id, &size, QSize());
        }
    } else if (!source_.isEmpty()) {
        image.load(QQmlFile::urlToLocalFileOrQrc(source_));
    }
    image_ = image;
    const Status status =
        source_.isEmpty() ? Status::Null : (image_.isNull() ? Status::Error : Status::Ready);
    relayout();
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
}

QRectF RoundedImage::pictureRect() const {
    const QRectF box(0, 0, width(), height());
    if (image_.isNull() || box.isEmpty()) {
        return {};
    }
    const QSizeF picture = image_.size();
    QSizeF scaled =
        picture.scaled(box.size(), cover_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF rect(QPointF(0, 0), scaled);
    rect.moveCenter(box.center());
    return rect;
}

QPainterPath RoundedImage::clipPath() const {
    const QRectF box = cover_ ? QRectF(0, 0, width(), height()) : painted_;
    QPainterPath path;
    if (box.isEmpty()) {
        return path;
    }
    const qreal r = std::clamp(radius_, qreal(0), std::min(box.width(), box.height()) / 2);
    const qreal d = 2 * r;
    const qreal tl = topLeft_ ? r : 0;
    path.moveTo(box.left() + tl, box.top());
    if (topRight_ && r > 0) {
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - d, box.top(), d, d), 90, -90);
    } else {
        path.lineTo(box.topRight());
    }
    if (bottomRight_ && r > 0) {
        path.lineTo(box.right(), box.bottom() - r);
        path.arcTo(QRectF(box.right() - d, box.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(box.bottomRight());
    }
    if (bottomLeft_ && r > 0) {
        path.lineTo(box.left() + r, box.bottom());
        path.arcTo(QRectF(box.left(), box.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(box.bottomLeft());
    }
    if (topLeft_ && r > 0) {
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), d, d), 180, -90);
    } else {
        path.lineTo(box.topLeft());
    }
    path.closeSubpath();
    return path;
}

void RoundedImage::relayout() {
    const QRectF rect = pictureRect();
    // Fit draws the whole picture; cover fills the item.
    const QRectF painted = cover_ && !rect.isEmpty() ? QRectF(0, 0, width(), height()) : rect;
    if (painted.size() != painted_.size()) {
        painted_ = painted;
        emit paintedSizeChanged();
    }
    painted_ = painted;
    update();
}

void RoundedImage::paint(QPainter* painter) {
    if (image_.isNull()) {
        return;
    }
    // The outline filled with the picture as its brush: a clip path would
    // cut the corners without anti-aliasing.
    const QRectF rect = pictureRect();
    QBrush brush(image_);
    brush.setTransform(QTransform::fromTranslate(rect.x(), rect.y())
                           .scale(rect.width() / image_.width(), rect.height() / image_.height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(clipPath());
}

}  // namespace vf
