#include "app/gallery/renditions/gallery_asset_variant.h"

#include <QCryptographicHash>

#include "app/base/name_table.h"
#include "app/session/display_edge.h"

namespace vf {

namespace {

constexpr NameTable<GalleryAssetVariant, 2> kVariantNames{{{
    {GalleryAssetVariant::thumbnail, "thumbnail"},
    {GalleryAssetVariant::display, "display"},
}}};

}  // namespace

QString galleryAssetVariantName(GalleryAssetVariant variant) {
    return kVariantNames.nameOf(variant);
}

std::optional<GalleryAssetVariant> parseGalleryAssetVariant(QStringView name) {
    return kVariantNames.fromName(name);
}

int renditionQuality(GalleryAssetVariant variant) {
    return variant == GalleryAssetVariant::thumbnail ? kThumbnailQuality : kDisplayQuality;
}

int normalisedRenditionEdge(GalleryAssetVariant variant, qint64 edge) {
    return variant == GalleryAssetVariant::thumbnail ? kThumbnailEdge : selectDisplayEdge(edge);
}

QString renditionKey(const QString& prefix, const GalleryItem& item, GalleryAssetVariant variant,
                     qint64 edge) {
    return prefix + QLatin1Char(':') + galleryItemKey(item) + QLatin1Char(':') +
           galleryAssetVariantName(variant) + QLatin1Char(':') +
           QString::number(normalisedRenditionEdge(variant, edge));
}

QString renditionFileName(const GalleryItem& item, GalleryAssetVariant variant, int edge,
                          int quality) {
    const QString text = galleryItemKey(item) + QLatin1Char(':') +
                         galleryAssetVariantName(variant) + QLatin1Char(':') +
                         QString::number(edge) + QLatin1Char(':') + QString::number(quality);
    const QByteArray digest =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest) + QStringLiteral(".jpg");
}

}  // namespace vf
