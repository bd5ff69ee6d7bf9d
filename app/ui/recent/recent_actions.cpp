#include "app/ui/recent/recent_actions.h"

#include <QSet>
#include <exception>

#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/gallery/availability/gallery_availability.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/recent/recent_albums_check.h"

namespace vf {

namespace {

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool inHistory(const GalleryLibraryNotifier& library, const QString& albumId) {
    for (const RecentAlbum& album : library.state().history) {
        if (album.id == albumId) {
            return true;
        }
    }
    return false;
}

}  // namespace

RecentActions::RecentActions(Parts parts, RecentTabView& view)
    : parts_(std::move(parts)), view_(view) {}

RecentActions::~RecentActions() {
    *alive_ = false;
}

QList<RecentAlbum> RecentActions::selectedAlbums() const {
    const QStringList ids = view_.selectedIds();
    const QSet<QString> selected(ids.cbegin(), ids.cend());
    QList<RecentAlbum> albums;
    for (const RecentAlbum& album : parts_.library->state().history) {
        if (selected.contains(album.id)) {
            albums.append(album);
        }
    }
    return albums;
}

QCoro::Task<bool> RecentActions::askConfirmation(QString text, QString title) {
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    auto asking = screens->showConfirmDialog(std::move(title), std::move(text));
    const std::optional<bool> answer = co_await asking;
    co_return answer == true;
}

QCoro::Task<> RecentActions::deleteSelectedRecentAlbums() {
    const auto alive = alive_;
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const QStringList ids = view_.selectedIds();
    const TextCatalog& t = currentTranslations();
    auto asking = askConfirmation(t.plural("albumsWillBeRemovedCount", ids.size()),
                                  t.text("deleteSelectedAlbumsQuestion"));
    const bool confirmed = co_await asking;
    if (!confirmed || !*alive) {
        co_return;
    }
    auto removing = library->removeRecentAlbums(ids);
    co_await removing;
    if (*alive && view_.shown()) {
        view_.refresh();
    }
}

QCoro::Task<> RecentActions::deleteRecentAlbum(RecentAlbum album) {
    const auto alive = alive_;
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const TextCatalog& t = currentTranslations();
    auto asking =
        askConfirmation(t.format("albumWillBeRemoved", {TextArg("name", recentAlbumTitle(album))}),
                        t.text("deleteAlbumQuestion"));
    const bool confirmed = co_await asking;
    if (!confirmed || !*alive) {
        co_return;
    }
    auto removing = library->removeRecentAlbums({album.id});
    co_await removing;
}

QCoro::Task<> RecentActions::pinSelectedRecentAlbums() {
    const QList<RecentAlbum> albums = selectedAlbums();
    if (albums.isEmpty()) {
        co_return;
    }
    QStringList ids;
    bool allPinned = true;
    for (const RecentAlbum& album : albums) {
        ids.append(album.id);
        allPinned = allPinned && album.pinned;
    }
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    auto pinning = library->setRecentAlbumsPinned(ids, !allPinned);
    co_await pinning;
}

QCoro::Task<> RecentActions::setRecentAlbumPinnedById(QString albumId, bool pinned) {
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    auto pinning = library->setRecentAlbumsPinned({albumId}, pinned);
    co_await pinning;
}

QCoro::Task<> RecentActions::renameRecentAlbumAction(RecentAlbum album) {
    const auto alive = alive_;
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    const TextCatalog& t = currentTranslations();
    auto asking = screens->showTextInputDialog(t.text("rename"), recentAlbumTitle(album),
                                               t.text("albumName"), false);
    const std::optional<QString> text = co_await asking;
    if (!text || text->isEmpty() || !*alive) {
        co_return;
    }
    // The library trims the text; blanks alone clear the custom title.
    auto renaming = library->renameRecentAlbum(album.id, *text);
    co_await renaming;
}

QCoro::Task<> RecentActions::loadSelectedRecentAlbums() {
    if (view_.busy()) {
        co_return;
    }
    const auto alive = alive_;
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const std::shared_ptr<GalleryAvailability> availability = parts_.availability;
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    const std::function<void()> openShowTab = parts_.openShowTab;
    const QList<RecentAlbum> albums = selectedAlbums();
    view_.setBusy(true);
    RecentTabView* view = &view_;
    auto shown = [alive, view] { return *alive && view->shown(); };
    try {
        RecentAlbumsCheck check{*availability, *library, *screens, shown};
        auto verifying = verifyRecentAlbumsBeforeLoading(check, albums);
        const auto available = co_await verifying;
        if (!available || !shown()) {
            if (shown()) {
                view->setBusy(false);
            }
            co_return;
        }
        QList<GalleryItem> collected;
        QSet<QString> taken;
        for (const RecentAlbum& album : albums) {
            for (const GalleryItem& item : available->value(album.id)) {
                const QString key = galleryItemKey(item);
                if (!taken.contains(key)) {
                    taken.insert(key);
                    collected.append(item);
                }
            }
        }
        library->setWorkingSelection(collected);
        view->refresh();
        if (openShowTab) {
            openShowTab();
        }
        if (shown()) {
            view->setBusy(false);
        }
    } catch (...) {
        if (shown()) {
            view->setBusy(false);
        }
        throw;
    }
}

QCoro::Task<> RecentActions::openRecentAlbum(RecentAlbum album) {
    if (view_.isOpening(album.id)) {
        co_return;
    }
    const auto alive = alive_;
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const std::shared_ptr<GalleryAvailability> availability = parts_.availability;
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    const std::function<void()> openShowTab = parts_.openShowTab;
    view_.addOpening(album.id);
    RecentTabView* view = &view_;
    auto shown = [alive, view] { return *alive && view->shown(); };
    std::exception_ptr failure;
    try {
        RecentAlbumsCheck check{*availability, *library, *screens, shown};
        auto verifying = verifyRecentAlbumsBeforeLoading(check, {album});
        const auto available = co_await verifying;
        if (available && shown() && available->contains(album.id) &&
            inHistory(*library, album.id)) {
            library->setWorkingSelection(available->value(album.id));
            if (openShowTab) {
                openShowTab();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (shown()) {
        view->removeOpening(album.id);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<int> RecentActions::removeUnavailablePhotosOfAlbum(RecentAlbum album) {
    const std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    const std::shared_ptr<GalleryAvailability> availability = parts_.availability;
    QList<GalleryItem> missing;
    for (const GalleryItem& item : album.orderedItems) {
        auto testing = availability->isGalleryItemAvailable(item, true);
        const bool available = co_await testing;
        if (!available) {
            missing.append(item);
        }
    }
    if (!missing.isEmpty()) {
        auto removing = library->removeUnavailableFromAlbums(album.id, missing);
        co_await removing;
    }
    co_return int(missing.size());
}

QCoro::Task<> RecentActions::removeUnavailableFromAlbumCard(RecentAlbum album) {
    const auto alive = alive_;
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    RecentTabView* view = &view_;
    auto shown = [alive, view] { return *alive && view->shown(); };
    std::exception_ptr failure;
    int removed = 0;
    try {
        auto removing = removeUnavailablePhotosOfAlbum(album);
        removed = co_await removing;
    } catch (...) {
        failure = std::current_exception();
    }
    const TextCatalog& t = currentTranslations();
    if (failure) {
        loggers::recentTab().warning(
            QStringLiteral("Could not remove unavailable photos from album card: entryId=") +
                album.id + QStringLiteral(" itemCount=") +
                QString::number(album.orderedItems.size()),
            failureText(failure));
        if (shown()) {
            screens->showErrorSnackBar(t.text("removeUnavailableFailed"));
        }
        co_return;
    }
    if (shown()) {
        screens->showInfoSnackBar(removed == 0 ? t.text("allPhotosAvailable")
                                               : t.text("unavailablePhotosRemoved"));
    }
}

}  // namespace vf
