#pragma once

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <memory>

namespace vf {

// The preview pictures the viewer's pages show, each held while the page
// that loaded it lives (the page and its neighbours), under an id of its
// own: "image://gallerypreview/<id>".
class PreviewImageStore {
  public:
    static inline const QString kProviderId = QStringLiteral("gallerypreview");

    QString put(QImage image);
    void drop(const QString& id) { images_.remove(id); }
    QImage get(const QString& id) const { return images_.value(id); }
    int size() const { return int(images_.size()); }

  private:
    QHash<QString, QImage> images_;
    quint64 next_ = 0;
};

// Hands the stored pictures to QML, on the GUI thread where the store lives.
class PreviewImageProvider final : public QQuickImageProvider {
  public:
    explicit PreviewImageProvider(std::shared_ptr<PreviewImageStore> store)
        : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  private:
    std::shared_ptr<PreviewImageStore> store_;
};

}  // namespace vf
