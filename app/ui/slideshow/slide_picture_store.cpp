#include "app/ui/slideshow/slide_picture_store.h"

#include <QCryptographicHash>
#include <QMutexLocker>

namespace vf {

void SlidePictureStore::insert(const QString& rawKey, const QImage& image) {
    insertOfGeneration(generation(), rawKey, image);
}

quint64 SlidePictureStore::generation() const {
    QMutexLocker lock(&mutex_);
    return generation_;
}

void SlidePictureStore::insertOfGeneration(quint64 generation, const QString& rawKey,
                                           const QImage& image) {
    const QString key = digestOf(rawKey);
    QMutexLocker lock(&mutex_);
    if (generation != generation_) {
        return;  // cleared while it was decoded
    }
    if (const auto old = images_.constFind(key); old != images_.cend()) {
        bytes_ -= old->sizeInBytes();
        order_.removeOne(key);
    }
    order_.append(key);
    images_.insert(key, image);
    bytes_ += image.sizeInBytes();
    while (order_.size() > kLimit || (order_.size() > 1 && bytes_ > byteLimit_)) {
        bytes_ -= images_.take(order_.takeFirst()).sizeInBytes();
    }
}

bool SlidePictureStore::contains(const QString& key) const {
    const QString digest = digestOf(key);
    QMutexLocker lock(&mutex_);
    return images_.contains(digest);
}

QImage SlidePictureStore::imageOfDigest(const QString& digest) const {
    QMutexLocker lock(&mutex_);
    return images_.value(digest);
}

QString SlidePictureStore::digestOf(const QString& key) {
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void SlidePictureStore::clear() {
    QMutexLocker lock(&mutex_);
    images_.clear();
    order_.clear();
    bytes_ = 0;
    ++generation_;
}

QString SlidePictureStore::sourceOf(const QString& key) {
    return QStringLiteral("image://slides/") + digestOf(key);
}

SlidePictureProvider::SlidePictureProvider(std::shared_ptr<SlidePictureStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}

QImage SlidePictureProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QImage image = store_->imageOfDigest(id);
    if (size) {
        *size = image.size();
    }
    return image;
}

}  // namespace vf
