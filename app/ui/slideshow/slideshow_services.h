#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/ui/components/dialog_opener.h"

namespace vf {

class GallerySessionView;
class RemoteSlideSource;
class SlidePictureStore;
struct GalleryPreview;

// What the slideshow screens reach of the application: the shows, the
// ways to end or resume them, the dialogs, the pictures. Start-up makes one
// per engine (a child of it); a test of one piece gets one with nothing
// behind it.
class SlideshowServices : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        // The shows the screens follow, and the way their commands go to the
        // show presented here (the session notifier's local dispatch).
        std::shared_ptr<const GallerySessionView> sessions;
        std::function<void(const QString& action, const Json& value)> dispatch;
        std::shared_ptr<Clock> clock;
        bool desktop = true;
        qint64 doubleClickMs = 400;
        std::function<QCoro::Task<>()> endIncoming;
        std::function<QCoro::Task<>()> endLocal;
        std::function<QCoro::Task<>()> resumeManifest;
        // A dialog of the module with its properties; its result or none.
        DialogOpener openDialog;
        std::function<QCoro::Task<std::optional<bool>>(QString, QString)> confirm;
        // The incoming show's pictures.
        std::shared_ptr<RemoteSlideSource> remoteSlides;
        // A local photo's picture at an edge; throws when there is none.
        std::function<QCoro::Task<QImage>(GalleryPreview)> loadPreview;
        std::shared_ptr<SlidePictureStore> pictures;
    };

    explicit SlideshowServices(Parts parts, QObject* parent = nullptr);
    ~SlideshowServices() override;

    // The services made for the engine of `object`; inert ones otherwise.
    static SlideshowServices* of(QObject* object);

    const Parts& parts() const { return parts_; }

  private:
    Parts parts_;
};

}  // namespace vf
