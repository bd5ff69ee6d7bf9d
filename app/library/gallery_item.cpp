/*
 * Gives gallery items their names, identity keys and text form, recognises photo-library exports
 * and splits paths. The key is built from an item's own fields without touching the disk, so it
 * describes the file as it was when picked. The export test looks at the display name and then the
 * last two path components, using the path helpers here. Those helpers first drop trailing
 * slashes, so a folder reads the same with or without them.
 */
#include "app/library/gallery_item.h"

#include <QStringList>

#include <sys/stat.h>
#include <cstdio>

#include <QFile>

#include "app/base/name_table.h"

namespace vf {

namespace {
constexpr NameTable<GalleryItemKind, 2> kGalleryItemKindNames{
    {{{GalleryItemKind::mobileLibraryAsset, "mobileLibraryAsset"},
      {GalleryItemKind::desktopFile, "desktopFile"}}},
    GalleryItemKind::desktopFile};
}  // namespace

QString galleryItemKindName(GalleryItemKind kind) {
    return kGalleryItemKindNames.nameOf(kind);
}

QString galleryItemKindToString(GalleryItemKind kind) {
    return QStringLiteral("GalleryItemKind.") + galleryItemKindName(kind);
}

GalleryItemKind parseGalleryItemKind(const std::optional<QString>& name) {
    // Anything that is not a library asset is a file.
    return name ? kGalleryItemKindNames.fromName(*name).value_or(GalleryItemKind::desktopFile)
                : GalleryItemKind::desktopFile;
}

// For path "/a/b.jpg", size 1200 and a time of 5,999 microseconds the key is
// "file:/a/b.jpg:1200:5". A missing asset id or path leaves its place empty.
QString galleryItemKey(const GalleryItem& item) {
    if (item.kind == GalleryItemKind::mobileLibraryAsset) {
        return QStringLiteral("asset:") + item.assetId.value_or(QString());
    }
    const qint64 size = item.size.value_or(-1);
    const qint64 millis = item.modifiedAt ? item.modifiedAt->millisSinceEpochFloor() : -1;
    // Built in one allocation: a large selection makes one key per photo
    // on the GUI thread.
    char numbers[48];
    // Two 64-bit numbers take at most 20 characters each, so with two colons and the terminator 43
    // of the 48 bytes are enough.
    const int numbersLength =
        std::snprintf(numbers, sizeof numbers, ":%lld:%lld", static_cast<long long>(size),
                      static_cast<long long>(millis));
    const QLatin1StringView prefix("file:");
    const qsizetype pathLength = item.path ? item.path->size() : 0;
    QString key;
    key.reserve(prefix.size() + pathLength + numbersLength);
    key.append(prefix);
    if (item.path) {
        key.append(*item.path);
    }
    key.append(QLatin1StringView(numbers, numbersLength));
    return key;
}

namespace {

// Only "uuid=" has a fixed place; the other markers may come in any order. Case matters.
bool looksLikePhotoLibraryExport(const QString& name) {
    const QString t = name.trimmed();
    return t.startsWith(QLatin1String("uuid=")) && t.contains(QLatin1String("&code=")) &&
           t.contains(QLatin1String("&library=")) && t.contains(QLatin1String("&type=")) &&
           t.contains(QLatin1String("&mode="));
}

// Stops at one character, so "/" and "//" both keep a single slash and the root does not turn into
// an empty path.
qsizetype endWithoutTrailingSeparators(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/')) {
        --end;
    }
    return end;
}

}  // namespace

// "/a/b/" gives "b". A path without a slash comes back whole, because lastIndexOf returns -1 and
// the cut then starts at 0.
QString pathBasename(const QString& path) {
    const qsizetype end = endWithoutTrailingSeparators(path);
    const QString trimmed = path.left(end);
    if (trimmed == QLatin1String("/")) {
        return trimmed;
    }
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/a//b/" is trimmed to "/a//b", cut at the last slash to "/a/", and trimmed again to "/a". For
// "/b" the cut leaves nothing, which means the root.
QString pathDirname(const QString& path) {
    const QString trimmed = path.left(endWithoutTrailingSeparators(path));
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return QStringLiteral(".");
    }
    const QString folder = trimmed.left(slash);
    const qsizetype end = endWithoutTrailingSeparators(folder);
    return end == 0 ? QStringLiteral("/") : folder.left(end);
}

bool isPhotoLibraryUrlItem(const GalleryItem& item) {
    if (item.kind != GalleryItemKind::desktopFile) {
        return false;
    }
    if (looksLikePhotoLibraryExport(item.displayName)) {
        return true;
    }
    if (!item.path) {
        return false;
    }
    return looksLikePhotoLibraryExport(pathBasename(*item.path)) ||
           looksLikePhotoLibraryExport(pathBasename(pathDirname(*item.path)));
}

QList<GalleryItem> withUtcModifiedAt(QList<GalleryItem> items) {
    // Only a list that holds a local time is copied.
    for (qsizetype i = 0; i < items.size(); ++i) {
        // at() reads without detaching the shared list; the non-const items[i] below is what makes
        // the copy.
        const std::optional<DateTime> t = items.at(i).modifiedAt;
        if (t && !t->isUtc) {
            items[i].modifiedAt = t->toUtc();
        }
    }
    return items;
}

std::optional<DateTime> readFileModifiedAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    // The nanosecond part counts forward from the second, even before 1970, so the division rounds
    // down: -1 s and 500,000,000 ns give -500,000 microseconds.
    const qint64 micros = qint64(st.st_mtim.tv_sec) * 1'000'000 + qint64(st.st_mtim.tv_nsec) / 1000;
    return DateTime{micros, true};
}

namespace {

// An empty text prints as nothing, which keeps it apart from a missing one.
QString textOrNull(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("null"));
}

QString timeOrNull(const std::optional<DateTime>& v) {
    return v ? v->toDisplayString() : QStringLiteral("null");
}

}  // namespace

QString GalleryItem::toString() const {
    const QStringList fields{
        QStringLiteral("kind: ") + galleryItemKindToString(kind),
        QStringLiteral("displayName: ") + displayName,
        QStringLiteral("assetId: ") + textOrNull(assetId),
        QStringLiteral("path: ") + textOrNull(path),
        QStringLiteral("bookmarkData: ") + textOrNull(bookmarkData),
        QStringLiteral("sourceAlbumName: ") + textOrNull(sourceAlbumName),
        QStringLiteral("takenAt: ") + timeOrNull(takenAt),
        QStringLiteral("size: ") + (size ? QString::number(*size) : QStringLiteral("null")),
        QStringLiteral("modifiedAt: ") + timeOrNull(modifiedAt),
    };
    return QStringLiteral("GalleryItem(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace vf
