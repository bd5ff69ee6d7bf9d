#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "app/base/clock.h"
#include "app/net/peers/favorite_device.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/recent/album_cards_model.h"
#include "app/ui/recent/recent_actions.h"
#include "app/ui/recent/recent_filters.h"

namespace vf {

class AlbumCardCaches;
class AppScreens;
class GalleryAvailability;
class GalleryAvailabilityCache;
class GalleryLibraryNotifier;

// The recent tab's decisions: the filter chips and the
// chip in force, the shown albums and their cards, the selection mode and
// the toolbar's state, the periodic refresh and the refresh on resume. The
// tab lays out what it says and hands every tap here; the actions on the
// library run through RecentActions.
//
// Start-up makes one per engine, as a child of the engine, and feeds it the
// paired devices, whether the recent destination is current and the
// application's state.
class RecentTabViewModel : public QObject, public RecentTabView {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList filters READ filterChips NOTIFY filtersChanged)
    Q_PROPERTY(bool showAllChip READ showAllChip NOTIFY showAllChipChanged)
    Q_PROPERTY(QString allChipLabel READ allChipLabel NOTIFY allChipLabelChanged)
    Q_PROPERTY(int filterIndex READ filterIndex NOTIFY filterIndexChanged)
    Q_PROPERTY(bool canStartSelection READ canStartSelection NOTIFY canStartSelectionChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionModeChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY visibleCountChanged)
    Q_PROPERTY(bool allSelectedPinned READ allSelectedPinned NOTIFY allSelectedPinnedChanged)
    Q_PROPERTY(vf::AlbumCardsModel* cards READ cards CONSTANT)
  public:
    static constexpr qint64 kRefreshMs = 60'000;

    struct Parts {
        std::shared_ptr<GalleryLibraryNotifier> library;
        std::shared_ptr<GalleryAvailability> availability;
        std::shared_ptr<AlbumCardCaches> cards;
        std::shared_ptr<GalleryAvailabilityCache> assets;
        std::shared_ptr<AppScreens> screens;
        std::shared_ptr<Clock> clock;  // the refresh timer
        // The home page shows its show destination.
        std::function<void()> openShowTab;
        // Told every real change of the selection mode.
        std::function<void(bool)> selectionModeChanged;
        // The translated name of this device ("This Device").
        std::function<QString()> thisDeviceName;
        // The present time, for "today" on the cards.
        std::function<QDateTime()> now;
    };

    explicit RecentTabViewModel(Parts parts, QObject* parent = nullptr);
    ~RecentTabViewModel() override;

    static RecentTabViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool loaded() const { return loaded_; }
    const QList<TargetFilter>& targetFilters() const { return filters_; }
    QVariantList filterChips() const;
    // The all chip is there without filters or with two or more.
    bool showAllChip() const { return filters_.size() != 1; }
    QString allChipLabel() const;
    int filterIndex() const { return filterIndex_; }
    bool canStartSelection() const { return !selectionMode_ && !shownAlbums_.isEmpty(); }
    bool selectionMode() const { return selectionMode_; }
    int selectedCount() const { return int(selectedIds_.size()); }
    int visibleCount() const { return int(shownAlbums_.size()); }
    bool allSelectedPinned() const;
    AlbumCardsModel* cards() { return &cards_; }
    const QList<RecentAlbum>& shownAlbums() const { return shownAlbums_; }
    RecentActions& actions() { return actions_; }

    // The watched inputs.
    void setPairedDevices(QList<FavoriteDevice> paired);
    void setTabVisible(bool visible);
    void setApplicationActive(bool active);
    // The application's state changed: back in the foreground, the
    // availability memo and the card caches are forgotten and the tab, when
    // it is current, rebuilds.
    void applicationStateChanged(Qt::ApplicationState state);

    // The tab's view: on screen from attach to detach. The refresh timer runs
    // meanwhile.
    Q_INVOKABLE void attach();
    Q_INVOKABLE void detach();

    // The grid's columns for the tab's width and the zoom.
    Q_INVOKABLE static int columns(double width, int zoom);
    Q_INVOKABLE static QString truncate(const QString& text);

    // The chip row: -1 is the all chip.
    Q_INVOKABLE void chooseFilter(int index);
    // "Select": selection mode with nothing selected.
    Q_INVOKABLE void startSelection();
    // The cards.
    Q_INVOKABLE void tapCard(const QString& albumId);
    Q_INVOKABLE void longPressCard(const QString& albumId);
    Q_INVOKABLE void togglePin(const QString& albumId);
    Q_INVOKABLE void renameCard(const QString& albumId);
    Q_INVOKABLE void deleteCard(const QString& albumId);
    Q_INVOKABLE void removeUnavailable(const QString& albumId);
    // The toolbar.
    Q_INVOKABLE void cancelSelection() { refresh(); }
    Q_INVOKABLE void openSelected();
    Q_INVOKABLE void pinSelected();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void invertSelection();

    // Builds the filters, the shown albums and the cards again.
    void rebuild();

    // RecentTabView.
    QStringList selectedIds() const override { return selectedIds_; }
    bool isOpening(const QString& albumId) const override { return openingIds_.contains(albumId); }
    void addOpening(const QString& albumId) override;
    void removeOpening(const QString& albumId) override;
    bool busy() const override { return busy_; }
    void setBusy(bool busy) override;
    bool shown() const override { return attached_; }
    void refresh() override;

  signals:
    void loadedChanged();
    void filtersChanged();
    void showAllChipChanged();
    void allChipLabelChanged();
    void filterIndexChanged();
    void canStartSelectionChanged();
    void selectionModeChanged();
    void selectedCountChanged();
    void visibleCountChanged();
    void allSelectedPinnedChanged();

  private:
    void setSelectionMode(bool on);
    void toggle(const QString& albumId);
    std::optional<RecentAlbum> shownAlbum(const QString& albumId) const;
    std::optional<TargetFilter> activeFilter() const;
    AlbumCardRow cardFor(const RecentAlbum& album) const;
    void refreshTick();
    void followResults();

    Parts parts_;
    RecentActions actions_;
    AlbumCardsModel cards_;
    QList<FavoriteDevice> paired_;
    QList<TargetFilter> filters_;
    QList<RecentAlbum> shownAlbums_;
    QStringList selectedIds_;
    QSet<QString> openingIds_;
    int filterIndex_ = -1;
    bool loaded_ = false;
    bool selectionMode_ = false;
    bool busy_ = false;
    bool attached_ = false;
    bool tabVisible_ = false;
    bool applicationActive_ = true;
    std::unique_ptr<Timer> refreshTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    PropertyChanges changes_{this};
};

}  // namespace vf
