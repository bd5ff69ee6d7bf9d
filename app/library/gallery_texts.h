#pragma once

#include <QString>
#include <functional>

namespace vf {

// The translated texts the library builds titles with. The defaults give
// the English texts; the application connects them to the current catalog.
struct GalleryTexts {
    std::function<QString()> album;                                    // "Album"
    std::function<QString(const QString& name, int n)> nameNumber;     // name + " #" + n
    std::function<QString(const QString& name, int n)> namePlusCount;  // name + " + " + n
    std::function<QString()> thisDevice;                               // "This Device"
};

GalleryTexts englishGalleryTexts();

// The texts the application's library uses.
GalleryTexts currentGalleryTexts();

}  // namespace vf
