#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/gallery/availability/gallery_availability.h"

namespace vf {

class AppScreens;
class GalleryLibraryNotifier;

// The texts of the check before recent shows are loaded.
struct UnavailablePhotosTexts {
    std::function<QString()> question;             // "Remove unavailable photos?"
    std::function<QString(int n)> albumCount;      // "This album contains n unavailable …"
    std::function<QString(int n)> selectionCount;  // "The selection contains n …"
    std::function<QString()> removed;              // "Unavailable photos removed"
    std::function<QString()> removeFailed;         // "Could not remove unavailable photos"
};

UnavailablePhotosTexts englishUnavailablePhotosTexts();
// The texts of the current catalog, read when they are needed.
UnavailablePhotosTexts currentUnavailablePhotosTexts();

// What the check reaches: the checks, the library it changes, the screens
// it asks and informs, and whether the recent tab is still shown.
struct RecentAlbumsCheck {
    GalleryAvailability& availability;
    GalleryLibraryNotifier& library;
    AppScreens& screens;
    std::function<bool()> viewShown;
    UnavailablePhotosTexts texts = currentUnavailablePhotosTexts();
};

// Before recent shows are loaded into the selection: the available photos
// of each album by album id. When photos are gone the user is asked whether
// to remove them; they are then removed from the albums (checked again
// strictly). None when loading is abandoned: the question was not
// confirmed, the tab went away, or the removal failed.
QCoro::Task<std::optional<QHash<QString, QList<GalleryItem>>>> verifyRecentAlbumsBeforeLoading(
    RecentAlbumsCheck check, QList<RecentAlbum> albums);

}  // namespace vf
