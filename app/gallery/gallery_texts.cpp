#include "app/gallery/gallery_texts.h"

namespace vf {

GalleryTexts englishGalleryTexts() {
    return GalleryTexts{
        [] { return QStringLiteral("Album"); },
        [](const QString& name, int n) { return name + QStringLiteral(" #") + QString::number(n); },
        [](const QString& name, int n) {
            return name + QStringLiteral(" + ") + QString::number(n);
        },
        [] { return QStringLiteral("This Device"); }};
}

GalleryTexts currentGalleryTexts() {
    return englishGalleryTexts();
}

}  // namespace vf
