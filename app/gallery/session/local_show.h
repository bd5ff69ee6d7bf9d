#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include "app/core/base/app_container.h"
#include "app/gallery/library/gallery_item.h"
#include "app/gallery/session/gallery_presentation.h"

namespace vf {

class GallerySessionNotifier;
class IncomingShow;

// A show of the working selection on this device's own screen: the photos
// checked, the display edge taken from the window, the slideshow page
// opened, and its commands applied here without a peer.
class LocalShow : public QObject {
    Q_OBJECT
  public:
    explicit LocalShow(AppContainer& container, QObject* parent = nullptr);

    // Nothing when there are no items or a show of any kind exists.
    QCoro::Task<> startLocalShow(QList<GalleryItem> items);
    // Ends the local show, if any.
    QCoro::Task<> endLocalShow();

  private:
    GallerySessionNotifier& sessions() const;
    IncomingShow& shows() const;
    bool isCurrent(const QString& id) const;
    QCoro::Task<> prepareLocalShow(QString id, QList<GalleryItem> items,
                                   GalleryPresentation presentation);
    void failPreparation(const QString& id, const QString& error);

    AppContainer& container_;
};

extern const Provider<LocalShow> localShowProvider;

}  // namespace vf
