#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/base/app_container.h"

namespace vf {

// One asset of the device's photo library as the library reports it.
struct PhotoLibraryAsset {
    QString id;
    int width = 0;   // stored pixels
    int height = 0;  // stored pixels
    int orientationDegrees = 0;
    std::optional<QString> filePath;  // the library's file of the asset, when it has one

    friend bool operator==(const PhotoLibraryAsset&, const PhotoLibraryAsset&) = default;
};

// The kind of media an asset of the photo library holds.
enum class LibraryAssetType { other, image, video, audio };

// One asset as the photo library lists it for an import.
struct LibraryAssetInfo {
    QString id;
    LibraryAssetType type = LibraryAssetType::image;
    std::optional<qint64> createdAtSeconds;  // since the epoch

    friend bool operator==(const LibraryAssetInfo&, const LibraryAssetInfo&) = default;
};

// The device's photo library. This desktop build has none: its service
// finds no asset, so photo-library items are unavailable here.
class PhotoLibraryService {
  public:
    virtual ~PhotoLibraryService() = default;
    // The asset of that id; none when the library does not hold it. May throw
    // when the library cannot be asked.
    virtual QCoro::Task<std::optional<PhotoLibraryAsset>> findAsset(QString id) = 0;
    // A JPEG thumbnail of the asset at exactly that size and quality (frame 0).
    virtual QCoro::Task<QByteArray> thumbnail(PhotoLibraryAsset asset, int width, int height,
                                              int quality) = 0;
    // The asset's title (may be empty); throws when it cannot be read.
    virtual QCoro::Task<QString> assetTitle(QString id) = 0;
};

// No photo library: nothing is ever found.
class NoPhotoLibrary final : public PhotoLibraryService {
  public:
    QCoro::Task<std::optional<PhotoLibraryAsset>> findAsset(QString id) override;
    QCoro::Task<QByteArray> thumbnail(PhotoLibraryAsset asset, int width, int height,
                                      int quality) override;
    QCoro::Task<QString> assetTitle(QString id) override;
};

extern const Provider<PhotoLibraryService> photoLibraryProvider;

}  // namespace vf
