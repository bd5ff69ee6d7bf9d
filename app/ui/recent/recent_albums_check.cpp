#include "app/ui/recent/recent_albums_check.h"

#include <exception>

#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"
#include "app/library/gallery_library_notifier.h"

namespace vf {

namespace {

const Logger& recentTabLog() {
    static const Logger logger("RecentTab");
    return logger;
}

QString englishCount(const char* prefix, int n) {
    return QString::fromLatin1(prefix) + QString::number(n) +
           (n == 1 ? QStringLiteral(" unavailable photo.")
                   : QStringLiteral(" unavailable photos."));
}

}  // namespace

UnavailablePhotosTexts englishUnavailablePhotosTexts() {
    return UnavailablePhotosTexts{
        [] { return QStringLiteral("Remove unavailable photos?"); },
        [](int n) { return englishCount("This album contains ", n); },
        [](int n) { return englishCount("The selection contains ", n); },
        [] { return QStringLiteral("Unavailable photos removed"); },
        [] { return QStringLiteral("Could not remove unavailable photos"); }};
}

UnavailablePhotosTexts currentUnavailablePhotosTexts() {
    return UnavailablePhotosTexts{
        [] { return currentTranslations().text("removeUnavailablePhotosQuestion"); },
        [](int n) { return currentTranslations().plural("albumUnavailableCount", n); },
        [](int n) { return currentTranslations().plural("selectionUnavailableCount", n); },
        [] { return currentTranslations().text("unavailablePhotosRemoved"); },
        [] { return currentTranslations().text("removeUnavailableFailed"); }};
}

QCoro::Task<std::optional<QHash<QString, QList<GalleryItem>>>> verifyRecentAlbumsBeforeLoading(
    RecentAlbumsCheck check, QList<RecentAlbum> albums) {
    QHash<QString, QList<GalleryItem>> available;
    int unavailableCount = 0;
    for (const RecentAlbum& album : albums) {
        auto splitting = check.availability.splitAvailableItems(album.orderedItems);
        const SplitItems split = co_await splitting;
        available.insert(album.id, split.available);
        unavailableCount += int(split.unavailable.size());
    }
    if (unavailableCount == 0) {
        co_return available;
    }
    if (!check.viewShown()) {
        co_return std::nullopt;
    }
    const QString message = albums.size() == 1 ? check.texts.albumCount(unavailableCount)
                                               : check.texts.selectionCount(unavailableCount);
    auto asking = check.screens.showConfirmDialog(check.texts.question(), message);
    const std::optional<bool> confirmed = co_await asking;
    if (confirmed != true) {
        co_return std::nullopt;
    }

    QString stage = QStringLiteral("verifying availability");
    QString entryId = QStringLiteral("null");
    std::exception_ptr failure;
    QHash<QString, QList<GalleryItem>> verified;
    try {
        QHash<QString, QList<GalleryItem>> gone;
        for (const RecentAlbum& album : albums) {
            entryId = album.id;
            auto splitting = check.availability.splitAvailableItems(album.orderedItems, true);
            const SplitItems split = co_await splitting;
            verified.insert(album.id, split.available);
            gone.insert(album.id, split.unavailable);
        }
        stage = QStringLiteral("removing history items");
        int removed = 0;
        for (const RecentAlbum& album : albums) {
            entryId = album.id;
            const QList<GalleryItem> items = gone.value(album.id);
            if (items.isEmpty()) {
                continue;
            }
            auto removing = check.library.removeUnavailableFromAlbums(album.id, items);
            co_await removing;
            removed += int(items.size());
        }
        if (removed > 0 && check.viewShown()) {
            check.screens.showInfoSnackBar(check.texts.removed());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return verified;
    }
    QString error;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    recentTabLog().warning(
        QStringLiteral("Could not remove unavailable photos before loading: stage=") + stage +
            QStringLiteral(" entryId=") + entryId + QStringLiteral(" albumCount=") +
            QString::number(albums.size()) + QStringLiteral(" unavailableCount=") +
            QString::number(unavailableCount),
        error);
    if (check.viewShown()) {
        check.screens.showErrorSnackBar(check.texts.removeFailed());
    }
    co_return std::nullopt;
}

}  // namespace vf
