/*
 * Picks a starting folder that exists: Qt can name a location that is not on disk, so it is
 * checked first.
 */
#include "app/base/standard_folders.h"

#include <QDir>
#include <QFileInfo>

namespace vf {

QString standardFolderOrHome(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return QDir::homePath();
}

}  // namespace vf
