#pragma once

#include <QPointer>
#include <QQuickImageProvider>

namespace vf {

class ThumbnailService;

// Draws the cached thumbnail records (`image://gallerythumb/…`). It is a
// synchronous provider on the GUI thread, where the cache lives: a
// thumbnail already cached is decoded in the frame that first shows it.
// The records themselves are loaded by `ThumbnailSource` before it names a
// source, so this provider only decodes.
class ThumbnailImageProvider final : public QQuickImageProvider {
  public:
    explicit ThumbnailImageProvider(ThumbnailService* service);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  private:
    QPointer<ThumbnailService> service_;
};

}  // namespace vf
