#include "app/library/sources/desktop_file_picker.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTreeView>
#include <stdexcept>

#include "app/library/sources/file_access.h"

namespace vf {

namespace {

// Qt's own dialog opens about 520 wide, where its size, type and date
// columns read "254...KiB" and "JPE...age": it opens large enough for a
// name beside the three columns (within the screen), each of those wide
// enough for its longest usual entry.
void openAtReadableSize(QFileDialog& dialog) {
    QSize size(960, 600);
    if (const QScreen* screen = dialog.screen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    dialog.resize(size);
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) {
        return;
    }
    const QFontMetrics metrics(details->font());
    const int padding = 4 * metrics.averageCharWidth();
    const QStringList widest{QStringLiteral("1023.9 KiB"), QStringLiteral("WEBP Image File"),
                             QStringLiteral("30/12/2026 23:59")};
    for (int column = 1; column <= 3; ++column) {
        const int wanted = metrics.horizontalAdvance(widest[column - 1]) + padding;
        details->header()->resizeSection(column,
                                         std::max(details->header()->sectionSize(column), wanted));
    }
}

}  // namespace

QCoro::Task<QList<QUrl>> QtFileDialogs::openFiles(QString nameFilter, QString startFolder) {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setDirectory(startFolder);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter);
    dialog->setWindowModality(Qt::ApplicationModal);
    openAtReadableSize(*dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog) {
        co_return QList<QUrl>{};
    }
    const QList<QUrl> chosen = result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{};
    dialog->deleteLater();
    co_return chosen;
}

void PickerFolder::remember(const QList<QUrl>& picked) {
    for (const QUrl& url : picked) {
        if (url.isLocalFile()) {
            folder_ = QFileInfo(url.toLocalFile()).absolutePath();
            return;
        }
    }
}

const Provider<FileDialogs> fileDialogsProvider{
    "fileDialogsProvider", [](AppContainer&) { return std::make_shared<QtFileDialogs>(); }};
const Provider<PickerFolder> pickerFolderProvider{
    "pickerFolderProvider", [](AppContainer&) { return std::make_shared<PickerFolder>(); }};

const QStringList& pickableImageExtensions() {
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("png"), QStringLiteral("webp"),
                                        QStringLiteral("bmp"), QStringLiteral("gif")};
    return extensions;
}

QString imageNameFilter() {
    QStringList patterns;
    for (const QString& extension : pickableImageExtensions()) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension) {
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        }
        patterns.append(pattern);
    }
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QList<GalleryItem>> pickDesktopFiles(FileDialogs& dialogs, const FileAccess& files,
                                                 PickerFolder& folder) {
    const QList<QUrl> chosen = co_await dialogs.openFiles(imageNameFilter(), folder.startFolder());
    folder.remember(chosen);
    QList<GalleryItem> items;
    for (const QUrl& url : chosen) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (!files.isFile(path)) {
            continue;
        }
        const std::optional<FileStatus> status = files.status(path);
        if (!status) {
            throw std::runtime_error("cannot read the status of " + path.toStdString());
        }
        GalleryItem item;
        item.kind = GalleryItemKind::desktopFile;
        item.displayName = pathBasename(path);
        item.path = path;
        item.size = status->size;
        item.modifiedAt = status->modifiedAt;
        items.append(std::move(item));
    }
    co_return items;
}

}  // namespace vf
