#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>
#include <memory>

namespace vf {

// The decoded pictures of the running show's slides and thumbnails, under
// keys of their own, for the screens' `image://slides/<key>` sources. Only
// the pictures of the slides on screen and their neighbours are kept: the
// oldest go once there are more than the limit, or once the pictures hold
// more bytes than the byte limit (the newest picture always stays). A
// picture decoded while the store was cleared (its show ended meanwhile) is
// not kept.
class SlidePictureStore {
  public:
    static constexpr int kLimit = 24;
    static constexpr qint64 kDefaultByteLimit = 268'435'456;

    explicit SlidePictureStore(qint64 byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

    void insert(const QString& key, const QImage& image);
    // Rises with every clear; taken before a picture is decoded.
    quint64 generation() const;
    // Inserts only while no clear came after `generation` was taken.
    void insertOfGeneration(quint64 generation, const QString& key, const QImage& image);
    bool contains(const QString& key) const;
    void clear();
    // "image://slides/" and the key's digest, so that any key makes a URL.
    static QString sourceOf(const QString& key);
    // The picture of a digest of sourceOf.
    QImage imageOfDigest(const QString& digest) const;
    static QString digestOf(const QString& key);

  private:
    mutable QMutex mutex_;
    QHash<QString, QImage> images_;
    QList<QString> order_;
    qint64 byteLimit_;
    qint64 bytes_ = 0;
    quint64 generation_ = 0;
};

// The image provider "slides" over the store (read from the loader thread).
class SlidePictureProvider : public QQuickImageProvider {
  public:
    static constexpr char kName[] = "slides";
    explicit SlidePictureProvider(std::shared_ptr<SlidePictureStore> store);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  private:
    std::shared_ptr<SlidePictureStore> store_;
};

}  // namespace vf
