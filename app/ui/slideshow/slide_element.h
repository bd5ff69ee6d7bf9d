#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QSize>
#include <memory>

#include <QCoroTask>

#include "app/gallery/renditions/gallery_preview.h"

namespace vf {

class QmlSlideView;

// What the QML elements that show one photo's picture share: the view
// that loads pictures into the screens' picture store (unmounted when the
// element goes, so a late picture lands nowhere), a load again whenever an
// input changes once loading began, and only the newest load counting.
class SlideElement : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // Known to QML as the base of its elements, never made from QML.
    QML_ANONYMOUS
  public:
    ~SlideElement() override;

    void classBegin() override {}

  signals:
    // One of the element's inputs (the properties QML sets) changed.
    void inputsChanged();

  protected:
    explicit SlideElement(QObject* parent);

    // From now on every change of an input loads again.
    void loadOnInputChanges() { followInputs_ = true; }
    virtual QCoro::Task<> load() = 0;

    enum class Precached { ready, failed, stale };
    // Has the view decode the preview's picture: stale when the element
    // went, a later load started meanwhile or the store kept nothing (it
    // was cleared meanwhile: the show ended).
    QCoro::Task<Precached> precacheNewest(GalleryPreview preview, QSize limit);

    std::shared_ptr<QmlSlideView> view_;

  private:
    bool followInputs_ = false;
    quint64 generation_ = 0;
};

}  // namespace vf
