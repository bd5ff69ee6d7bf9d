#include "app/ui/selection/add_photos_model.h"

#include "app/base/clock.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/components/engine_singleton.h"

namespace vf {

AddPhotosModel::AddPhotosModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (!parts_.clock) {
        parts_.clock = systemClock();
    }
    if (parts_.library) {
        setLibraryState(parts_.library->state());
    }
    changes_.track();
}

AddPhotosModel* AddPhotosModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<AddPhotosModel>(engine);
}

void AddPhotosModel::setLibraryState(const GalleryLibraryState& state) {
    const bool importing = state.importProgress.has_value();
    if (importing != importing_) {
        importing_ = importing;
        changes_.notify();
    }
}

void AddPhotosModel::importAlbums() {
    run(DialogImportKind::albums);
}

void AddPhotosModel::importPhotos() {
    run(DialogImportKind::photos);
}

QCoro::Task<> AddPhotosModel::run(DialogImportKind kind) {
    if (importing_) {
        co_return;
    }
    emit closeRequested();
    const DialogImport& import =
        kind == DialogImportKind::albums ? parts_.importAlbums : parts_.importPhotos;
    if (!parts_.library || !import) {
        co_return;
    }
    // The library and the clock outlive the dialog: the import goes on
    // after it closed.
    std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    std::shared_ptr<Clock> clock = parts_.clock;
    co_await runDialogImport(*library, kind, import, *clock);
}

}  // namespace vf
