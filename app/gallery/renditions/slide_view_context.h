#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>

#include <QCoroTask>

#include "app/gallery/renditions/gallery_preview.h"

namespace vf {

// What a slide's view lends its loading logic: whether it is still on
// screen, a way to run work after the frame being drawn, and the picture
// cache of the UI toolkit that pictures are decoded into ahead of time so
// that the next slide shows without delay.
class SlideViewContext {
  public:
    virtual ~SlideViewContext() = default;

    virtual bool mounted() const = 0;
    // Calls `run` once after the current frame.
    virtual void afterFrame(std::function<void()> run) = 0;
    // Decodes downloaded bytes, a picture sent for `edge`, into the picture
    // cache under `key` (decodeReceivedPicture: at scale 1 when it fits the
    // edge). Throws when they cannot be decoded or are refused.
    virtual QCoro::Task<> decodeIntoPictureCache(QString key, QByteArray bytes, int edge) = 0;
    // Decodes the preview into the picture cache, fitted into `limit`
    // without enlarging. Throws when it cannot be had or decoded.
    virtual QCoro::Task<> precachePreview(GalleryPreview preview, QSize limit) = 0;
};

}  // namespace vf
