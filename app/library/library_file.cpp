/*
 * Carries out the library file's disk operations through Qt and POSIX calls, and builds from them
 * the steps that swap in a new document. The free functions work only through the
 * LibraryFileSystem passed to them and keep no state, so the files on the disk are the only record
 * of how far a replacement got. A replacement expects the new document at the ".tmp" name and
 * parks the old one as ".bak" until the new one has the library name. If it stops between its two
 * renames, restoring the backup puts the old document back.
 */
#include "app/library/library_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vf {

namespace {

[[noreturn]] void failWithErrno(const char* what, const QString& path) {
    // Copied first, because building the message can itself change errno.
    const int error = errno;
    throw FileSystemError(std::string(what) + " " + path.toStdString() + ": " +
                          std::strerror(error));
}

class DiskFileSystem final : public LibraryFileSystem {
  public:
    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    void makePath(const QString& folder) override {
        if (!QDir().mkpath(folder)) {
            throw FileSystemError("Could not create the folder " + folder.toStdString());
        }
    }

    QByteArray readAll(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileSystemError("Could not open " + path.toStdString() + ": " +
                                  file.errorString().toStdString());
        }
        // A failed read can return few or no bytes, so the error state is what tells a failure
        // from an empty file.
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw FileSystemError("Could not read " + path.toStdString() + ": " +
                                  file.errorString().toStdString());
        }
        return bytes;
    }

    void writeAndFlush(const QString& path, const QByteArray& bytes) override {
        const QByteArray name = QFile::encodeName(path);
        // The old content is gone as soon as the open succeeds. The mode gives access to the owner
        // alone and applies only when the call creates the file.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            failWithErrno("Could not open", path);
        }
        qsizetype written = 0;
        // One write may take fewer bytes than offered: of 10 bytes it may take 4, and the next
        // call then offers the remaining 6 from offset 4.
        while (written < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0) {
                // A signal stopped the call before it wrote a byte, so the same range is offered
                // again.
                if (errno == EINTR) {
                    continue;
                }
                // Closing may set errno anew, so the write's error is kept and put back for the
                // message.
                const int error = errno;
                ::close(fd);
                errno = error;
                failWithErrno("Could not write", path);
            }
            written += n;
        }
        // The bytes must reach the disk before a caller renames the file into place; otherwise a
        // power loss could leave the new name on incomplete content.
        if (::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            failWithErrno("Could not flush", path);
        }
        // Some file systems report a write error only on closing, so this result counts too.
        if (::close(fd) != 0) {
            failWithErrno("Could not close", path);
        }
    }

    void rename(const QString& from, const QString& to) override {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) !=
            0) {
            failWithErrno("Could not rename", from);
        }
    }

    void remove(const QString& path) override {
        // A file that is already gone is the wanted outcome, not a failure.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            failWithErrno("Could not remove", path);
        }
    }
};

}  // namespace

std::shared_ptr<LibraryFileSystem> diskLibraryFileSystem() {
    return std::make_shared<DiskFileSystem>();
}

QString LibraryPaths::folder() const {
    return QFileInfo(file).absolutePath();
}

LibraryPaths libraryPathsIn(const QString& supportFolder) {
    return LibraryPaths{QDir(supportFolder).filePath(kGalleryLibraryFileName)};
}

bool restoreLibraryBackup(LibraryFileSystem& fs, const LibraryPaths& paths) {
    // An existing library file wins over a ".bak", which can be left behind when only the last
    // removal of a replacement did not happen.
    if (fs.exists(paths.file) || !fs.exists(paths.bak())) {
        return false;
    }
    fs.rename(paths.bak(), paths.file);
    return true;
}

void replaceLibraryFile(LibraryFileSystem& fs, const LibraryPaths& paths) {
    try {
        if (fs.exists(paths.file)) {
            // A leftover ".bak" is removed only while a library file exists, so an old document
            // still stands at this point.
            if (fs.exists(paths.bak())) {
                fs.remove(paths.bak());
            }
            fs.rename(paths.file, paths.bak());
        }
        fs.rename(paths.tmp(), paths.file);
        if (fs.exists(paths.bak())) {
            fs.remove(paths.bak());
        }
    } catch (const FileSystemError&) {
        try {
            // When only the last removal failed, the new document already has the library name and
            // stays there.
            if (!fs.exists(paths.file) && fs.exists(paths.bak())) {
                fs.rename(paths.bak(), paths.file);
            }
        } catch (const FileSystemError&) {
            // The first error is the one to report; the next load restores.
        }
        // The inner handler has ended by now, so this passes on the outer error.
        throw;
    }
}

QString setLibraryFileAside(LibraryFileSystem& fs, const LibraryPaths& paths, const DateTime& now) {
    const DateTime::Fields f = now.toUtc().fields();
    const QString stem = paths.file + QStringLiteral(".unreadable-") +
                         QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", f.year, f.month, f.day,
                                           f.hour, f.minute, f.second);
    QString target = stem;
    // A second file set aside within the same second gets "-2", a third "-3".
    for (int n = 2; fs.exists(target); ++n) {
        target = stem + QLatin1Char('-') + QString::number(n);
    }
    fs.rename(paths.file, target);
    return target;
}

}  // namespace vf
