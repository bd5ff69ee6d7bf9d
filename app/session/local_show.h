#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/late.h"
#include "app/library/gallery_item.h"
#include "app/net/peers/view_context.h"
#include "app/session/gallery_presentation.h"
#include "app/session/show_notice.h"
#include "app/session/show_resources.h"

namespace vf {

class GalleryLibraryNotifier;
class GallerySessionNotifier;
struct DeviceInfo;
struct ShowPhotos;

// A show of the working selection on this device's own screen: the photos
// checked, the display edge taken from the window, the slideshow page
// opened, and its commands applied here without a peer.
class LocalShow : public QObject {
    Q_OBJECT
  public:
    struct Parts : ShowParts {
        std::shared_ptr<DeviceInfo> deviceInfo;
        std::shared_ptr<ShowPhotos> photos;
        Late<GalleryLibraryNotifier> library;
        // This device's name in the current language ("This Device"), read
        // when the show is recorded among the recent ones.
        std::function<QString()> thisDeviceName;
    };

    explicit LocalShow(Parts parts, QObject* parent = nullptr);

    // Nothing when there are no items or a show of any kind exists.
    QCoro::Task<> startLocalShow(QList<GalleryItem> items);
    // Ends the local show, if any.
    QCoro::Task<> endLocalShow();

  signals:
    // For the user; `count` is the number of photos skipped.
    void notice(vf::ShowNotice notice, int count);
    // The show has its wake lock: its slideshow screen opens.
    void slideshowScreenWanted();

  private:
    GallerySessionNotifier& sessions() const { return *parts_.sessions; }
    ShowResources& resources() const { return *parts_.resources; }
    bool isCurrent(const QString& id) const;
    QCoro::Task<> prepareLocalShow(QString id, QList<GalleryItem> items,
                                   GalleryPresentation presentation);
    void failPreparation(const QString& id, const QString& error);

    Parts parts_;
};

extern const Provider<LocalShow> localShowProvider;

}  // namespace vf
