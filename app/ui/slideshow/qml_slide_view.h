#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "app/gallery/renditions/slide_view_context.h"

namespace vf {

class SlideshowServices;
class SlidePictureStore;

// What a slide on the QML screen lends its loading: whether it is still
// shown, the next turn of the event loop as "after the frame", and the
// screens' picture store, into which pictures are decoded on a worker.
class QmlSlideView : public SlideViewContext {
  public:
    QmlSlideView(QObject* owner, SlideshowServices* services);

    bool mounted() const override { return mounted_ && owner_; }
    void unmount() { mounted_ = false; }
    void afterFrame(std::function<void()> run) override;
    QCoro::Task<> decodeIntoPictureCache(QString key, QByteArray bytes, int edge) override;
    QCoro::Task<> precachePreview(GalleryPreview preview, QSize limit) override;

    // Whether the store holds the picture: a decode whose store was cleared
    // meanwhile (the show ended) put nothing there, and nothing may name it.
    bool holds(const QString& key) const;

    // "preview:<edge>:<item key>": a local photo's picture in the store.
    static QString previewKey(const GalleryPreview& preview);

  private:
    QPointer<QObject> owner_;
    QPointer<SlideshowServices> services_;
    std::shared_ptr<SlidePictureStore> pictures_;
    bool mounted_ = true;
};

// Decodes a picture received for `edge` on a worker (decodeReceivedPicture);
// a null image when the bytes are no picture or it is refused.
QCoro::Task<QImage> decodePicture(QByteArray bytes, int edge);

}  // namespace vf
