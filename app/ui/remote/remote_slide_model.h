#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include "app/ui/remote/remote_control_model.h"
#include "app/ui/slideshow/slide_element.h"

namespace vf {

// The large preview of one photo of the remote control (`RemoteSlideModel`
// in QML): the photo at an edge of 1280 (JPEG quality 85) decoded into the
// screens' picture store, as the slides of a local show are; `failed` when
// it cannot be had (a file gone, bytes that are no picture). The image of
// the slide only ever gets a source that is there, so a broken photo shows
// the slide's "cannot be shown" mark and no image error.
class RemoteSlideModel : public vf::SlideElement {
    Q_OBJECT
    QML_ELEMENT
    // The page's model, the photo by its index in show order, and the
    // photos' revision (the model's itemsRevision): a change loads afresh.
    Q_PROPERTY(vf::RemoteControlModel* screen MEMBER screen_ NOTIFY inputsChanged)
    Q_PROPERTY(int itemIndex MEMBER itemIndex_ NOTIFY inputsChanged)
    Q_PROPERTY(int itemsRevision MEMBER itemsRevision_ NOTIFY inputsChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  public:
    static constexpr int kEdge = 1280;
    static constexpr int kQuality = 85;

    explicit RemoteSlideModel(QObject* parent = nullptr);
    ~RemoteSlideModel() override;

    void componentComplete() override;

    QString source() const { return source_; }
    bool failed() const { return failed_; }

  signals:
    void sourceChanged();
    void failedChanged();

  private:
    QCoro::Task<> load() override;

    RemoteControlModel* screen_ = nullptr;
    int itemIndex_ = -1;
    int itemsRevision_ = 0;
    QString source_;
    bool failed_ = false;
};

}  // namespace vf
