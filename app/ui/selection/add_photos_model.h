#pragma once

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/library/gallery_library_state.h"
#include "app/library/sources/library_import.h"
#include "app/ui/components/property_changes.h"

namespace vf {

class Clock;
class GalleryLibraryNotifier;

// The add-photos dialog's two entries: whole albums or
// single photos of the photo library. The dialog closes itself first; the
// import then runs inside the library's import bracket, so both entries
// (and the panel's add buttons) stay disabled until it has ended, also
// when it fails. This desktop build adds files instead and never opens it.
class AddPhotosModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
  public:
    struct Parts {
        std::shared_ptr<GalleryLibraryNotifier> library;
        DialogImport importAlbums;
        DialogImport importPhotos;
        std::shared_ptr<Clock> clock;
    };

    explicit AddPhotosModel(Parts parts, QObject* parent = nullptr);
    static AddPhotosModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    void setLibraryState(const GalleryLibraryState& state);
    bool importing() const { return importing_; }

    Q_INVOKABLE void importAlbums();
    Q_INVOKABLE void importPhotos();
    QCoro::Task<> run(DialogImportKind kind);

  signals:
    void importingChanged();
    // The dialog closes before the import starts.
    void closeRequested();

  private:
    Parts parts_;
    bool importing_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
