#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/base/app_container.h"
#include "app/base/date_time.h"

namespace vf {

// What the file system says about one file.
struct FileStatus {
    qint64 size = 0;
    DateTime modifiedAt;  // microsecond precision, UTC

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The picked photos' files as the gallery reads them. The real one reads the
// disk; tests give files that exist but cannot be opened without changing
// permissions (tests run as root, which opens any file).
class FileAccess {
  public:
    virtual ~FileAccess() = default;
    // True for an existing regular file.
    virtual bool isFile(const QString& path) const = 0;
    // Size and modification time; none when the status cannot be read.
    virtual std::optional<FileStatus> status(const QString& path) const = 0;
    // Opens the file, reads at most one byte and closes it: true when it
    // could be opened and read (an empty file reads nothing and is fine).
    virtual bool readProbe(const QString& path) const = 0;
    // The whole file; none when it cannot be read.
    virtual std::optional<QByteArray> readAll(const QString& path) const = 0;
};

class LocalFileAccess final : public FileAccess {
  public:
    bool isFile(const QString& path) const override;
    std::optional<FileStatus> status(const QString& path) const override;
    bool readProbe(const QString& path) const override;
    std::optional<QByteArray> readAll(const QString& path) const override;
};

extern const Provider<FileAccess> fileAccessProvider;

}  // namespace vf
