#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include "app/core/base/app_container.h"
#include "app/gallery/library/gallery_item.h"

namespace vf {

class FileAccess;

// The system's file-open dialog.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // A modal multi-select open dialog restricted by the name filter; the
    // chosen locations in the dialog's order, none when it was cancelled.
    virtual QCoro::Task<QList<QUrl>> openFiles(QString nameFilter) = 0;
};

// QFileDialog over the active window.
class QtFileDialogs final : public FileDialogs {
  public:
    QCoro::Task<QList<QUrl>> openFiles(QString nameFilter) override;
};

extern const Provider<FileDialogs> fileDialogsProvider;

// The extensions a picked photo may have, lower case.
const QStringList& pickableImageExtensions();

// The dialog's filter for those extensions in any letter case: name filters
// are case-sensitive here, so each letter is a bracket of both cases
// ("Images (*.[jJ][pP][gG] …)").
QString imageNameFilter();

// Opens the file dialog and turns each chosen file into a desktopFile item,
// in the dialog's order: locations that are not local files and files that
// no longer exist are skipped; the size and the modification time (UTC) are
// read now. Throws when a file's status cannot be read.
QCoro::Task<QList<GalleryItem>> pickDesktopFiles(FileDialogs& dialogs, const FileAccess& files);

}  // namespace vf
