#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <memory>

namespace vf {

class ThumbnailPrefetch;

// `ThumbnailPrefetcher { itemKeys: [...]; size: <decode size> }` in QML:
// prefetches the thumbnails of those items through the engine's
// `ThumbnailService` (see ThumbnailPrefetch for the rules). Destroying it, as a
// view does when it leaves the screen, stops the running prefetch.
class ThumbnailPrefetcher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QStringList itemKeys READ itemKeys WRITE setItemKeys NOTIFY inputsChanged)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY inputsChanged)
  public:
    explicit ThumbnailPrefetcher(QObject* parent = nullptr);
    ~ThumbnailPrefetcher() override;

    QStringList itemKeys() const { return itemKeys_; }
    void setItemKeys(const QStringList& keys);
    int size() const { return size_; }
    void setSize(int size);

    void classBegin() override {}
    void componentComplete() override;

  signals:
    void inputsChanged();

  private:
    void update();

    QStringList itemKeys_;
    int size_ = 128;
    std::unique_ptr<ThumbnailPrefetch> prefetch_;
};

}  // namespace vf
