#include "app/ui/recent/recent_tab_view_model.h"

#include <exception>

#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/gallery/availability/album_card_caches.h"
#include "app/i18n/app_locale.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/library/gallery_library_notifier.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/recent/album_card_format.h"

namespace vf {

namespace {

// An action that the tab starts and leaves running; its failure is logged.
void runAction(QCoro::Task<> action, QString what) {
    runDetached(std::move(action), std::move(what), loggers::recentTab());
}

template <class T, class Take>
QCoro::Task<> follow(std::shared_ptr<SharedResult<T>> result, std::shared_ptr<bool> alive,
                     Take take) {
    std::optional<T> value;
    try {
        auto waiting = result->value();
        value = co_await waiting;
    } catch (...) {
        value.reset();
    }
    if (*alive) {
        take(result, std::move(value));
    }
}

}  // namespace

RecentTabViewModel::RecentTabViewModel(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      actions_(RecentActions::Parts{parts_.library, parts_.availability, parts_.screens,
                                    parts_.openShowTab},
               *this) {
    if (parts_.library) {
        connect(parts_.library.get(), &GalleryLibraryNotifier::changed, this,
                &RecentTabViewModel::rebuild);
    }
    rebuild();
    changes_.track();
}

RecentTabViewModel::~RecentTabViewModel() {
    *alive_ = false;
    refreshTimer_.reset();
    if (selectionMode_ && parts_.selectionModeChanged) {
        parts_.selectionModeChanged(false);
    }
}

RecentTabViewModel* RecentTabViewModel::create(QQmlEngine* engine, QJSEngine*) {
    return engineSingleton<RecentTabViewModel>(engine);
}

QVariantList RecentTabViewModel::filterChips() const {
    QVariantList chips;
    for (const TargetFilter& filter : filters_) {
        chips.append(
            QVariantMap{{QStringLiteral("name"), truncateTitle(filter.name)},
                        {QStringLiteral("deviceType"), deviceTypeIndex(filter.deviceType)}});
    }
    return chips;
}

QString RecentTabViewModel::allChipLabel() const {
    const TextCatalog& t = currentTranslations();
    return truncateTitle(filters_.isEmpty() ? t.text("noSavedAlbums") : t.text("all"));
}

bool RecentTabViewModel::allSelectedPinned() const {
    if (selectedIds_.isEmpty()) {
        return false;
    }
    for (const QString& id : selectedIds_) {
        const std::optional<RecentAlbum> album = shownAlbum(id);
        if (!album || !album->pinned) {
            return false;
        }
    }
    return true;
}

void RecentTabViewModel::setPairedDevices(QList<FavoriteDevice> paired) {
    if (paired_ != paired) {
        paired_ = std::move(paired);
        rebuild();
    }
}

void RecentTabViewModel::setTabVisible(bool visible) {
    tabVisible_ = visible;
}

void RecentTabViewModel::setApplicationActive(bool active) {
    applicationActive_ = active;
}

void RecentTabViewModel::applicationStateChanged(Qt::ApplicationState state) {
    applicationActive_ = state == Qt::ApplicationActive;
    if (!parts_.assets || !parts_.cards) {
        return;
    }
    refreshGalleryCachesOnResume(
        state, *parts_.assets, *parts_.cards, [this] { return attached_ && tabVisible_; },
        [this] { rebuild(); });
}

void RecentTabViewModel::attach() {
    attached_ = true;
    if (parts_.clock && !refreshTimer_) {
        refreshTimer_ = parts_.clock->startTimer(kRefreshMs, true, [this] { refreshTick(); });
    }
}

void RecentTabViewModel::detach() {
    attached_ = false;
    refreshTimer_.reset();
}

void RecentTabViewModel::refreshTick() {
    if (attached_ && tabVisible_ && applicationActive_) {
        rebuild();
    }
}

int RecentTabViewModel::columns(double width, int zoom) {
    return recentGridColumns(width, zoom);
}

QString RecentTabViewModel::truncate(const QString& text) {
    return truncateTitle(text);
}

std::optional<TargetFilter> RecentTabViewModel::activeFilter() const {
    if (filterIndex_ < 0 || filterIndex_ >= filters_.size()) {
        return std::nullopt;
    }
    return filters_.at(filterIndex_);
}

std::optional<RecentAlbum> RecentTabViewModel::shownAlbum(const QString& albumId) const {
    for (const RecentAlbum& album : shownAlbums_) {
        if (album.id == albumId) {
            return album;
        }
    }
    return std::nullopt;
}

AlbumCardRow RecentTabViewModel::cardFor(const RecentAlbum& album) const {
    const std::optional<TargetFilter> filter = activeFilter();
    const QString thisDevice =
        parts_.thisDeviceName ? parts_.thisDeviceName() : currentTranslations().text("thisDevice");
    const QDateTime now = parts_.now ? parts_.now() : QDateTime::currentDateTime();
    AlbumCardRow row;
    row.album = album;
    row.title = recentAlbumTitle(album);
    const QString time = formatCardTimestamp(recentAlbumLastUse(album, filter), now,
                                             toPlatformLocale(currentLocale()));
    row.subtitle =
        filter ? time
               : recentSourceText(album, paired_, thisDevice) + QStringLiteral(" \u2022 ") + time;
    row.selected = selectedIds_.contains(album.id);
    row.opening = openingIds_.contains(album.id);
    row.useCount = recentAlbumUseCount(album, filter);
    if (parts_.cards) {
        row.countResult = parts_.cards->recentAlbumUnavailableCount(album);
        row.mosaicResult = parts_.cards->albumMosaic(album.orderedItems);
    }
    return row;
}

void RecentTabViewModel::rebuild() {
    const QList<RecentAlbum> history =
        parts_.library ? parts_.library->state().history : QList<RecentAlbum>();
    loaded_ = parts_.library && parts_.library->state().loaded;
    const QString thisDevice =
        parts_.thisDeviceName ? parts_.thisDeviceName() : currentTranslations().text("thisDevice");
    filters_ = buildTargetFilters(history, paired_, thisDevice, DeviceType::Linux);
    filterIndex_ = activeRecentFilter(filters_, rememberedRecentFilter());
    shownAlbums_ = shownRecentAlbums(history, filters_, filterIndex_);
    QStringList kept;
    for (const QString& id : selectedIds_) {
        if (shownAlbum(id)) {
            kept.append(id);
        }
    }
    selectedIds_ = kept;
    QList<AlbumCardRow> rows;
    rows.reserve(shownAlbums_.size());
    for (const RecentAlbum& album : shownAlbums_) {
        rows.append(cardFor(album));
    }
    cards_.setRows(std::move(rows));
    followResults();
    changes_.notify();
}

void RecentTabViewModel::followResults() {
    AlbumCardsModel* cards = &cards_;
    for (const AlbumCardRow& row : cards_.rows()) {
        if (row.countResult) {
            follow(row.countResult, alive_,
                   [cards](const std::shared_ptr<SharedResult<int>>& result,
                           std::optional<int> value) { cards->takeCount(result, value); });
        }
        if (row.mosaicResult) {
            follow(row.mosaicResult, alive_,
                   [cards](const std::shared_ptr<SharedResult<QList<GalleryItem>>>& result,
                           std::optional<QList<GalleryItem>> value) {
                       cards->takeMosaic(result, std::move(value));
                   });
        }
    }
}

void RecentTabViewModel::setSelectionMode(bool on) {
    if (selectionMode_ == on) {
        return;
    }
    selectionMode_ = on;
    if (parts_.selectionModeChanged) {
        parts_.selectionModeChanged(on);
    }
}

void RecentTabViewModel::toggle(const QString& albumId) {
    setSelectionMode(true);
    if (selectedIds_.contains(albumId)) {
        selectedIds_.removeAll(albumId);
    } else {
        selectedIds_.append(albumId);
    }
    if (selectedIds_.isEmpty()) {
        setSelectionMode(false);
    }
    rebuild();
}

void RecentTabViewModel::chooseFilter(int index) {
    if (selectionMode_) {
        refresh();
    }
    chooseRecentFilter(filters_, index, rememberedRecentFilter());
    rebuild();
}

void RecentTabViewModel::startSelection() {
    if (!canStartSelection()) {
        return;
    }
    selectedIds_.clear();
    setSelectionMode(true);
    rebuild();
}

void RecentTabViewModel::tapCard(const QString& albumId) {
    const std::optional<RecentAlbum> album = shownAlbum(albumId);
    if (!album || openingIds_.contains(albumId)) {
        return;
    }
    if (selectionMode_) {
        toggle(albumId);
        return;
    }
    runAction(actions_.openRecentAlbum(*album), QStringLiteral("Opening a recent album"));
}

void RecentTabViewModel::longPressCard(const QString& albumId) {
    if (!shownAlbum(albumId) || openingIds_.contains(albumId)) {
        return;
    }
    toggle(albumId);
}

void RecentTabViewModel::togglePin(const QString& albumId) {
    const std::optional<RecentAlbum> album = shownAlbum(albumId);
    if (!album || openingIds_.contains(albumId)) {
        return;
    }
    runAction(actions_.setRecentAlbumPinnedById(albumId, !album->pinned),
              QStringLiteral("Pinning a recent album"));
}

void RecentTabViewModel::renameCard(const QString& albumId) {
    const std::optional<RecentAlbum> album = shownAlbum(albumId);
    if (!album || openingIds_.contains(albumId)) {
        return;
    }
    runAction(actions_.renameRecentAlbumAction(*album), QStringLiteral("Renaming a recent album"));
}

void RecentTabViewModel::deleteCard(const QString& albumId) {
    const std::optional<RecentAlbum> album = shownAlbum(albumId);
    if (!album || openingIds_.contains(albumId)) {
        return;
    }
    runAction(actions_.deleteRecentAlbum(*album), QStringLiteral("Deleting a recent album"));
}

void RecentTabViewModel::removeUnavailable(const QString& albumId) {
    const std::optional<RecentAlbum> album = shownAlbum(albumId);
    if (!album || openingIds_.contains(albumId)) {
        return;
    }
    runAction(actions_.removeUnavailableFromAlbumCard(*album),
              QStringLiteral("Removing unavailable photos"));
}

void RecentTabViewModel::openSelected() {
    if (selectedIds_.isEmpty()) {
        return;
    }
    runAction(actions_.loadSelectedRecentAlbums(), QStringLiteral("Loading recent albums"));
}

void RecentTabViewModel::pinSelected() {
    if (selectedIds_.isEmpty()) {
        return;
    }
    runAction(actions_.pinSelectedRecentAlbums(), QStringLiteral("Pinning recent albums"));
}

void RecentTabViewModel::deleteSelected() {
    if (selectedIds_.isEmpty()) {
        return;
    }
    runAction(actions_.deleteSelectedRecentAlbums(), QStringLiteral("Deleting recent albums"));
}

void RecentTabViewModel::selectAll() {
    selectedIds_.clear();
    for (const RecentAlbum& album : shownAlbums_) {
        selectedIds_.append(album.id);
    }
    rebuild();
}

void RecentTabViewModel::invertSelection() {
    QStringList inverted;
    for (const RecentAlbum& album : shownAlbums_) {
        if (!selectedIds_.contains(album.id)) {
            inverted.append(album.id);
        }
    }
    selectedIds_ = inverted;
    if (selectedIds_.isEmpty()) {
        setSelectionMode(false);
    }
    rebuild();
}

void RecentTabViewModel::addOpening(const QString& albumId) {
    openingIds_.insert(albumId);
    rebuild();
}

void RecentTabViewModel::removeOpening(const QString& albumId) {
    openingIds_.remove(albumId);
    rebuild();
}

void RecentTabViewModel::setBusy(bool busy) {
    busy_ = busy;
    rebuild();
}

void RecentTabViewModel::refresh() {
    selectedIds_.clear();
    setSelectionMode(false);
    rebuild();
}

}  // namespace vf
