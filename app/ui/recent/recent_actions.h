#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/library/recent_album.h"

namespace vf {

class AppScreens;
class GalleryAvailability;
class GalleryLibraryNotifier;

// What the recent-show actions read and change of the recent tab. The tab
// implements it; the actions call it only while the tab object exists.
class RecentTabView {
  public:
    virtual ~RecentTabView() = default;

    // The ticked album ids, in the order they were ticked.
    virtual QStringList selectedIds() const = 0;
    // The albums being opened right now; adding and removing rebuild.
    virtual bool isOpening(const QString& albumId) const = 0;
    virtual void addOpening(const QString& albumId) = 0;
    virtual void removeOpening(const QString& albumId) = 0;
    // On while the selected albums are being loaded; setting rebuilds.
    virtual bool busy() const = 0;
    virtual void setBusy(bool busy) = 0;
    // The tab is still on screen: dialogs, snack bars and view changes
    // happen only then.
    virtual bool shown() const = 0;
    // Leaves selection mode (nothing selected) and rebuilds.
    virtual void refresh() = 0;
};

// The actions of the recent tab on the library: deleting, pinning and
// renaming albums, loading the selected albums or one album into the
// working selection, and removing an album's missing photos from its card.
// Each asks where needed and reports through the screens.
class RecentActions {
  public:
    struct Parts {
        std::shared_ptr<GalleryLibraryNotifier> library;
        std::shared_ptr<GalleryAvailability> availability;
        std::shared_ptr<AppScreens> screens;
        // Switches the home page to the show destination.
        std::function<void()> openShowTab;
    };

    RecentActions(Parts parts, RecentTabView& view);
    ~RecentActions();
    RecentActions(const RecentActions&) = delete;
    RecentActions& operator=(const RecentActions&) = delete;

    // The confirmation question; true only when the user confirmed.
    QCoro::Task<bool> askConfirmation(QString text, QString title);

    QCoro::Task<> deleteSelectedRecentAlbums();
    QCoro::Task<> deleteRecentAlbum(RecentAlbum album);
    // Unpins the selected albums when all are pinned, else pins them all.
    QCoro::Task<> pinSelectedRecentAlbums();
    QCoro::Task<> setRecentAlbumPinnedById(QString albumId, bool pinned);
    QCoro::Task<> renameRecentAlbumAction(RecentAlbum album);
    // The available photos of the selected albums, in library order and each
    // photo once, become the working selection; the show tab opens.
    QCoro::Task<> loadSelectedRecentAlbums();
    // The album's available photos become the working selection; the show
    // tab opens. A second open of the same album meanwhile does nothing.
    QCoro::Task<> openRecentAlbum(RecentAlbum album);
    // Tests the album's photos strictly, removes the missing ones and says
    // what it found; a failure is logged and shown, and removes nothing.
    QCoro::Task<> removeUnavailableFromAlbumCard(RecentAlbum album);
    // The number of photos removed; throws when a test or the removal fails.
    QCoro::Task<int> removeUnavailablePhotosOfAlbum(RecentAlbum album);

  private:
    // The albums of the library whose ids are selected, in library order.
    QList<RecentAlbum> selectedAlbums() const;

    Parts parts_;
    RecentTabView& view_;
    // Cleared when the actions go with their tab; checked after every wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
