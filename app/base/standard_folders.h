#pragma once

#include <QStandardPaths>
#include <QString>

namespace vf {

// The folder a file dialog opens in: the user's standard folder of that kind
// when it exists, else the home folder.
QString standardFolderOrHome(QStandardPaths::StandardLocation location);

}  // namespace vf
