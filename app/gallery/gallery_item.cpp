#include "app/gallery/gallery_item.h"

#include <QStringList>

namespace vf {

QString galleryItemKindName(GalleryItemKind kind) {
    return kind == GalleryItemKind::mobileLibraryAsset ? QStringLiteral("mobileLibraryAsset")
                                                       : QStringLiteral("desktopFile");
}

namespace {

QString textOr(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("null"));
}

QString timeOr(const std::optional<DateTime>& v) {
    return v ? v->toDisplayString() : QStringLiteral("null");
}

}  // namespace

QString GalleryItem::toString() const {
    const QStringList fields{
        QStringLiteral("kind: GalleryItemKind.") + galleryItemKindName(kind),
        QStringLiteral("displayName: ") + displayName,
        QStringLiteral("assetId: ") + textOr(assetId),
        QStringLiteral("path: ") + textOr(path),
        QStringLiteral("bookmarkData: ") + textOr(bookmarkData),
        QStringLiteral("sourceAlbumName: ") + textOr(sourceAlbumName),
        QStringLiteral("takenAt: ") + timeOr(takenAt),
        QStringLiteral("size: ") + (size ? QString::number(*size) : QStringLiteral("null")),
        QStringLiteral("modifiedAt: ") + timeOr(modifiedAt),
    };
    return QStringLiteral("GalleryItem(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace vf
