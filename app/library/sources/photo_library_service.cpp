#include "app/library/sources/photo_library_service.h"

#include <stdexcept>

namespace vf {

QCoro::Task<std::optional<PhotoLibraryAsset>> NoPhotoLibrary::findAsset(QString) {
    co_return std::nullopt;
}

QCoro::Task<QByteArray> NoPhotoLibrary::thumbnail(PhotoLibraryAsset, int, int, int) {
    throw std::runtime_error("this device has no photo library");
    co_return {};
}

QCoro::Task<QString> NoPhotoLibrary::assetTitle(QString) {
    throw std::runtime_error("this device has no photo library");
    co_return {};
}

const Provider<PhotoLibraryService> photoLibraryProvider{
    "photoLibraryProvider", [](AppContainer&) { return std::make_shared<NoPhotoLibrary>(); }};

}  // namespace vf
