#include "app/library/sources/file_access.h"

#include <QFile>
#include <QFileInfo>

#include "app/library/gallery_item.h"

namespace vf {

bool LocalFileAccess::isFile(const QString& path) const {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::optional<FileStatus> LocalFileAccess::status(const QString& path) const {
    const QFileInfo info(path);
    if (!info.exists()) {
        return std::nullopt;
    }
    const std::optional<DateTime> modified = readFileModifiedAt(path);
    if (!modified) {
        return std::nullopt;
    }
    return FileStatus{info.size(), *modified};
}

bool LocalFileAccess::readProbe(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    char byte = 0;
    const bool read = file.read(&byte, 1) >= 0;
    file.close();
    return read;
}

std::optional<QByteArray> LocalFileAccess::readAll(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

const Provider<FileAccess> fileAccessProvider{
    "fileAccessProvider", [](AppContainer&) { return std::make_shared<LocalFileAccess>(); }};

}  // namespace vf
