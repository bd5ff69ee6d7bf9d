#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>
#include <memory>

#include <QCoroTask>

namespace vf {

class ThumbnailService;

// The thumbnail record one `GalleryThumbnail` draws: it names the image
// provider's source for the item's key once a record is there. A record
// already cached is there at once (`immediate`: drawn in the first frame,
// without a fade); the load at the decode size then runs and a larger
// record replaces the source when it comes. The status is loading until
// the first record, failed when the load ended without one.
class ThumbnailSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY requestChanged)
    Q_PROPERTY(int decodeSize READ decodeSize WRITE setDecodeSize NOTIFY requestChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY stateChanged)
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool immediate READ immediate NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  public:
    enum class Status { loading, ready, failed };
    Q_ENUM(Status)

    explicit ThumbnailSource(QObject* parent = nullptr);
    ~ThumbnailSource() override;

    QString itemKey() const { return itemKey_; }
    void setItemKey(const QString& key);
    int decodeSize() const { return decodeSize_; }
    void setDecodeSize(int size);
    QUrl source() const { return source_; }
    Status status() const { return status_; }
    bool immediate() const { return immediate_; }
    bool ready() const { return status_ == Status::ready; }
    bool failed() const { return status_ == Status::failed; }

    // The service outside a prepared engine (tests); else the engine's.
    void setService(ThumbnailService* service) { service_ = service; }

    void classBegin() override {}
    void componentComplete() override;

  signals:
    void requestChanged();
    void stateChanged();

  private:
    void restart();
    QCoro::Task<> awaitLoad(qint64 generation, QString key, int size, bool haveRecord);
    void show(const QString& key, int size, int recordSize, bool immediate);

    QString itemKey_;
    int decodeSize_ = 128;
    QUrl source_;
    Status status_ = Status::loading;
    bool immediate_ = false;
    bool complete_ = false;
    qint64 generation_ = 0;
    QPointer<ThumbnailService> service_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
