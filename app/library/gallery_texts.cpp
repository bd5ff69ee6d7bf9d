/*
 * Supplies the two sets of title texts: fixed English ones, and ones that ask the current
 * translation catalog on each call. Both are plain bundles of callbacks, so the code that builds
 * titles calls them the same way.
 */
#include "app/library/gallery_texts.h"

#include "app/i18n/locale_settings.h"
#include "app/i18n/text_catalog.h"

namespace vf {

GalleryTexts englishGalleryTexts() {
    // The lambdas fill the members by position. The second and third have the same signature, so
    // swapping them would still compile: for "Album" and 2 they give "Album #2" and "Album + 2".
    return GalleryTexts{
        [] { return QStringLiteral("Album"); },
        [](const QString& name, int n) { return name + QStringLiteral(" #") + QString::number(n); },
        [](const QString& name, int n) {
            return name + QStringLiteral(" + ") + QString::number(n);
        },
        [] { return QStringLiteral("This Device"); }};
}

// Each text is read from the current catalog when it is needed, so a
// language switch applies to the next title made.
GalleryTexts currentGalleryTexts() {
    return GalleryTexts{[] { return currentTranslations().text("album"); },
                        [](const QString& name, int n) {
                            return currentTranslations().format(
                                "nameNumber", {TextArg(QStringLiteral("name"), name),
                                               TextArg(QStringLiteral("n"), n)});
                        },
                        [](const QString& name, int n) {
                            return currentTranslations().format(
                                "namePlusCount", {TextArg(QStringLiteral("name"), name),
                                                  TextArg(QStringLiteral("n"), n)});
                        },
                        [] { return currentTranslations().text("thisDevice"); }};
}

}  // namespace vf
