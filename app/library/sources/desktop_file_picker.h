#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include "app/base/app_container.h"
#include "app/base/standard_folders.h"
#include "app/library/gallery_item.h"

namespace vf {

class FileAccess;

// The system's file-open dialog.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // A modal multi-select open dialog restricted by the name filter, showing
    // `startFolder` first; the chosen locations in the dialog's order, none
    // when it was cancelled.
    virtual QCoro::Task<QList<QUrl>> openFiles(QString nameFilter, QString startFolder) = 0;
};

// QFileDialog over the active window. The filter shows its label only
// ("Images"), not the patterns behind it.
class QtFileDialogs final : public FileDialogs {
  public:
    QCoro::Task<QList<QUrl>> openFiles(QString nameFilter, QString startFolder) override;
};

// Where the photo picker opens: the Pictures folder (or the home folder
// without one) the first time, afterwards the folder of the files picked
// last. Kept for the run of the application only.
class PickerFolder {
  public:
    explicit PickerFolder(
        QString firstFolder = standardFolderOrHome(QStandardPaths::PicturesLocation))
        : folder_(std::move(firstFolder)) {}

    const QString& startFolder() const { return folder_; }
    // Remembers the folder of the first local file among the picked ones;
    // nothing picked keeps the folder.
    void remember(const QList<QUrl>& picked);

  private:
    QString folder_;
};

extern const Provider<FileDialogs> fileDialogsProvider;
extern const Provider<PickerFolder> pickerFolderProvider;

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
// The dialog opens in the picker folder's start folder, which then follows
// the files picked.
QCoro::Task<QList<GalleryItem>> pickDesktopFiles(FileDialogs& dialogs, const FileAccess& files,
                                                 PickerFolder& folder);

}  // namespace vf
