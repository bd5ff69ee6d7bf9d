#include "app/startup/selection_wiring.h"

#include <QPointer>
#include <QQmlEngine>

#include "app/base/app_container.h"
#include "app/base/device_info.h"
#include "app/gallery/renditions/gallery_renditions.h"
#include "app/gallery/renditions/thumbnail_bytes_cache.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/desktop_file_picker.h"
#include "app/library/sources/file_access.h"
#include "app/session/outgoing_show.h"
#include "app/ui/selection/add_photos_model.h"
#include "app/ui/selection/photo_info.h"
#include "app/ui/selection/preview_image_store.h"
#include "app/ui/selection/preview_pictures.h"
#include "app/ui/selection/selection_panel_model.h"
#include "app/ui/selection/selection_preview_model.h"
#include "app/ui/shell/show_screens.h"
#include "app/ui/thumbnails/gallery_item_directory.h"
#include "app/ui/thumbnails/thumbnail_image_provider.h"
#include "app/ui/thumbnails/thumbnail_service.h"

namespace vf {

void installSelection(AppContainer& container, QQmlEngine* engine) {
    AppContainer* c = &container;
    std::shared_ptr<GalleryLibraryNotifier> library = container.readShared(galleryLibraryProvider);

    // Thumbnails find their items among the working selection and the
    // recent shows, after what the views remembered.
    auto directory = std::make_shared<GalleryItemDirectory>();
    std::weak_ptr<GalleryLibraryNotifier> weakLibrary = library;
    directory->addSource([weakLibrary] {
        const auto notifier = weakLibrary.lock();
        return notifier ? notifier->state().workingItems : QList<GalleryItem>{};
    });
    directory->addSource([weakLibrary] {
        QList<GalleryItem> items;
        if (const auto notifier = weakLibrary.lock()) {
            for (const RecentAlbum& album : notifier->state().history) {
                items += album.orderedItems;
            }
        }
        return items;
    });
    ThumbnailService::Parts thumbnailParts;
    // The QML items outlive the container when the application ends: once
    // the cache is gone they find none.
    thumbnailParts.cache = [weak = std::weak_ptr<ThumbnailBytesCache>(container.readShared(
                                thumbnailBytesCacheProvider))] { return weak.lock().get(); };
    thumbnailParts.directory = directory;
    auto* thumbnails = new ThumbnailService(std::move(thumbnailParts), engine);
    engine->addImageProvider(ThumbnailService::kProviderId, new ThumbnailImageProvider(thumbnails));

    SelectionPreviewModel::Parts previewParts;
    previewParts.desktop = isDesktopPlatform();
    previewParts.removeItem = [weakLibrary](GalleryItem item) {
        if (const auto notifier = weakLibrary.lock()) {
            notifier->removeWorkingItem(std::move(item));
        }
    };
    previewParts.photoInfo = [c](GalleryItem item) {
        return photoInfoText(c->read(galleryRenditionsProvider), std::move(item));
    };
    previewParts.remember = [directory](const QList<GalleryItem>& items) {
        directory->remember(items);
    };
    previewParts.previewImage =
        previewPictures([c]() -> GalleryRenditions& { return c->read(galleryRenditionsProvider); });
    auto* preview = new SelectionPreviewModel(std::move(previewParts), engine);
    engine->addImageProvider(PreviewImageStore::kProviderId,
                             new PreviewImageProvider(preview->images()));

    SelectionPanelModel::Parts panelParts;
    panelParts.library = library;
    panelParts.desktop = isDesktopPlatform();
    panelParts.pickFiles = [c]() -> QCoro::Task<QList<GalleryItem>> {
        co_return co_await pickDesktopFiles(c->read(fileDialogsProvider),
                                            c->read(fileAccessProvider),
                                            c->read(pickerFolderProvider));
    };
    panelParts.openPreview = [preview](QList<GalleryItem> items, int index) {
        preview->openAt(std::move(items), index);
    };
    auto* panel = new SelectionPanelModel(std::move(panelParts), engine);
    // The "Add" action of the empty-selection snack bar adds photos as the
    // panel's own button does.
    container.read(addPhotosActionProvider).run = [guard = QPointer(panel)] {
        if (guard) {
            guard->add();
        }
    };
    // The outgoing shows are made with the screens, as they always were:
    // making them gives the display side its way to end them.
    container.read(outgoingShowProvider);

    // This build has no photo library: the dialog's imports find nothing.
    AddPhotosModel::Parts addParts;
    addParts.library = library;
    addParts.importAlbums = [](ImportProgressCallback) -> QCoro::Task<QList<GalleryItem>> {
        co_return QList<GalleryItem>{};
    };
    addParts.importPhotos = addParts.importAlbums;
    auto* addPhotos = new AddPhotosModel(std::move(addParts), engine);

    auto follow = [panel, addPhotos, weakLibrary] {
        if (const auto notifier = weakLibrary.lock()) {
            panel->setLibraryState(notifier->state());
            addPhotos->setLibraryState(notifier->state());
        }
    };
    QObject::connect(library.get(), &GalleryLibraryNotifier::changed, panel, follow);
    follow();
}

}  // namespace vf
