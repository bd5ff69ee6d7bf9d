#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <memory>

#include <QCoroTask>

#include "app/ui/components/property_changes.h"
#include "app/ui/slideshow/slide_element.h"
#include "app/ui/slideshow/slideshow_screen_model.h"

namespace vf {

class LocalSlidePreloaderState;
class QmlSlideView;
class RemoteSlideImageState;
class SlideshowServices;

// One slide of an incoming show (`IncomingSlideModel` in QML) over the
// slide-loading state: the thumbnail first, the display picture at the
// display edge, the waiting ring after 180 ms, "Retry" when only the
// thumbnail came, a new load when the source is reachable again.
class IncomingSlideModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString opaqueId MEMBER opaqueId_ NOTIFY inputsChanged)
    Q_PROPERTY(int position MEMBER position_ NOTIFY inputsChanged)
    Q_PROPERTY(int orderRevision MEMBER orderRevision_ NOTIFY inputsChanged)
    Q_PROPERTY(int displayEdge MEMBER displayEdge_ NOTIFY inputsChanged)
    Q_PROPERTY(bool peerReachable MEMBER peerReachable_ NOTIFY inputsChanged)
    // Each picture's source has a signal of its own: an Image whose source
    // turns ready at once calls back into this model while its source is
    // being set, and must not see that binding run again.
    Q_PROPERTY(QString thumbnailSource READ thumbnailSource NOTIFY thumbnailSourceChanged)
    Q_PROPERTY(QString displaySource READ displaySource NOTIFY displaySourceChanged)
    Q_PROPERTY(bool spinner READ spinner NOTIFY spinnerChanged)
    Q_PROPERTY(bool showError READ showError NOTIFY showErrorChanged)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY showRetryChanged)
  public:
    explicit IncomingSlideModel(QObject* parent = nullptr);
    ~IncomingSlideModel() override;

    void classBegin() override {}
    void componentComplete() override;

    QString thumbnailSource() const { return thumbnailSource_; }
    QString displaySource() const { return displaySource_; }
    bool spinner() const;
    bool showError() const;
    bool showRetry() const;

    Q_INVOKABLE void retry();
    // The display picture's first frame was drawn.
    Q_INVOKABLE void displayShown();

  signals:
    void inputsChanged();
    void spinnerChanged();
    void showErrorChanged();
    void showRetryChanged();
    void thumbnailSourceChanged();
    void displaySourceChanged();

  private:
    void configure();
    QCoro::Task<> takePictures();

    QString opaqueId_;
    int position_ = 0;
    int orderRevision_ = 0;
    int displayEdge_ = 1920;
    bool peerReachable_ = true;
    SlideshowServices* services_ = nullptr;
    std::shared_ptr<QmlSlideView> view_;
    std::unique_ptr<RemoteSlideImageState> state_;
    QString thumbnailSource_;
    QString displaySource_;
    bool displayBroken_ = false;
    PropertyChanges changes_{this};
};

// One slide of a local show (`LocalSlideModel` in QML): the photo's
// picture at the display edge (quality 85), kept while the next one loads,
// an error mark when it cannot be had, and the neighbours decoded once it
// is drawn.
class LocalSlideModel : public vf::SlideElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vf::SlideshowScreenModel* screen MEMBER screen_ NOTIFY inputsChanged)
    Q_PROPERTY(int item MEMBER item_ NOTIFY inputsChanged)
    Q_PROPERTY(int position MEMBER position_ NOTIFY inputsChanged)
    Q_PROPERTY(int displayEdge MEMBER displayEdge_ NOTIFY inputsChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // The photo's name, for the slide that cannot show it.
    Q_PROPERTY(QString name READ name NOTIFY inputsChanged)
  public:
    explicit LocalSlideModel(QObject* parent = nullptr);
    ~LocalSlideModel() override;

    void componentComplete() override;

    QString source() const { return source_; }
    bool failed() const { return failed_; }
    QString name() const;

    // The picture's first frame was drawn.
    Q_INVOKABLE void pictureShown();

  signals:
    void sourceChanged();
    void failedChanged();

  private:
    QCoro::Task<> load() override;

    SlideshowScreenModel* screen_ = nullptr;
    int item_ = 0;
    int position_ = 0;
    int displayEdge_ = 1920;
    std::unique_ptr<LocalSlidePreloaderState> preloader_;
    QString source_;
    bool failed_ = false;
    PropertyChanges changes_{this};
};

// The thumbnail of an incoming show's item for the strip, fetched from the
// source (`SessionThumbnailModel` in QML); empty while it loads or when
// none came, and `failed` once none will come (the source had none, or it
// does not decode).
class SessionThumbnailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString opaqueId READ opaqueId WRITE setOpaqueId NOTIFY opaqueIdChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  public:
    explicit SessionThumbnailModel(QObject* parent = nullptr);

    QString opaqueId() const { return opaqueId_; }
    void setOpaqueId(const QString& id);
    QString source() const { return source_; }
    bool failed() const { return failed_; }

  signals:
    void opaqueIdChanged();
    void sourceChanged();
    void failedChanged();

  private:
    QCoro::Task<> load(QString opaqueId);
    void fail(const QString& opaqueId);

    QString opaqueId_;
    QString source_;
    bool failed_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
