#pragma once

#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include "app/ui/components/item_image_source.h"

namespace vf {

class ThumbnailService;

// The thumbnail record one `GalleryThumbnail` draws: it names the image
// provider's source for the item's key once a record is there. A record
// already cached is there at once (`immediate`: drawn in the first frame,
// without a fade); the load at the decode size then runs and a larger
// record replaces the source when it comes. The status is loading until
// the first record, failed when the load ended without one.
class ThumbnailSource : public vf::ItemImageSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int decodeSize READ decodeSize WRITE setDecodeSize NOTIFY requestChanged)
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool immediate READ immediate NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  public:
    enum class Status { loading, ready, failed };
    Q_ENUM(Status)

    explicit ThumbnailSource(QObject* parent = nullptr);
    ~ThumbnailSource() override;

    int decodeSize() const { return decodeSize_; }
    void setDecodeSize(int size) { setRequestSize(decodeSize_, size); }
    Status status() const { return status_; }
    bool immediate() const { return immediate_; }
    bool ready() const { return status_ == Status::ready; }
    bool failed() const { return status_ == Status::failed; }

    // The service outside a prepared engine (tests); else the engine's.
    void setService(ThumbnailService* service) { service_ = service; }

  private:
    void findService(QQmlEngine* engine) override;
    void restart() override;
    QCoro::Task<> awaitLoad(qint64 generation, QString key, int size, bool haveRecord);
    void show(const QString& key, int size, int recordSize, bool immediate);

    int decodeSize_ = 128;
    Status status_ = Status::loading;
    bool immediate_ = false;
    QPointer<ThumbnailService> service_;
};

}  // namespace vf
