#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

#include "app/base/date_time.h"

namespace vf {

// A failure of the file system (open, write, flush, rename, remove).
class FileSystemError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file operations of the library file. The real one works on the disk;
// tests wrap it to count, fail or stop operations. Reads and writes of whole
// files may run on a worker thread, so implementations keep no unguarded state.
class LibraryFileSystem {
  public:
    virtual ~LibraryFileSystem() = default;
    virtual bool exists(const QString& path) = 0;
    virtual void makePath(const QString& folder) = 0;
    virtual QByteArray readAll(const QString& path) = 0;
    // Replaces the file's content and flushes it to the disk.
    virtual void writeAndFlush(const QString& path, const QByteArray& bytes) = 0;
    // Renames over an existing target.
    virtual void rename(const QString& from, const QString& to) = 0;
    virtual void remove(const QString& path) = 0;
};

std::shared_ptr<LibraryFileSystem> diskLibraryFileSystem();

inline const QString kGalleryLibraryFileName = QStringLiteral("gallery_library_v1.json");

// The library document and its two siblings.
struct LibraryPaths {
    QString file;
    QString folder() const;
    QString tmp() const { return file + QStringLiteral(".tmp"); }
    QString bak() const { return file + QStringLiteral(".bak"); }
};

LibraryPaths libraryPathsIn(const QString& supportFolder);

// Moves a ".bak" left by an interrupted replacement back to the library
// name when no library file exists. True when it did.
bool restoreLibraryBackup(LibraryFileSystem& fs, const LibraryPaths& paths);

// Puts the new document, already written to ".tmp", in the library's place:
// the old file becomes ".bak", ".tmp" the library, ".bak" goes. On a file-
// system error the ".bak" is moved back when no library file is left, and
// the error is passed on.
void replaceLibraryFile(LibraryFileSystem& fs, const LibraryPaths& paths);

// Renames a library file that could not be used to a name no load or save
// touches: the library name, ".unreadable-", the UTC time, and "-2", "-3"…
// when taken. Returns the new path.
QString setLibraryFileAside(LibraryFileSystem& fs, const LibraryPaths& paths, const DateTime& now);

}  // namespace vf
