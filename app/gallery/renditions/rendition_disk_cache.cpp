#include "app/gallery/renditions/rendition_disk_cache.h"

#include "app/base/background_work.h"
#include "app/library/sources/file_access.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <vector>

namespace vf {

namespace {

QDateTime asFileTime(const DateTime& time) {
    return QDateTime::fromMSecsSinceEpoch(time.microsSinceEpoch / 1000, Qt::UTC);
}

}  // namespace

QThreadPool& renditionDiskPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

RenditionDiskCache::RenditionDiskCache(std::shared_ptr<Clock> clock,
                                       std::function<QString()> cacheRoot)
    : clock_(std::move(clock)), cacheRoot_(std::move(cacheRoot)) {}

RenditionDiskCache::~RenditionDiskCache() {
    *alive_ = false;
}

QString RenditionDiskCache::folder() {
    if (folder_) {
        return *folder_;
    }
    const QString root = cacheRoot_ ? cacheRoot_() : QString();
    QString made;
    if (!root.isEmpty()) {
        const QString path = QDir(root).filePath(kFolderName);
        if (QDir().mkpath(path)) {
            made = path;
        }
    }
    folder_ = made;
    if (!made.isEmpty()) {
        scheduleRenditionPrune(0);
    }
    return made;
}

QString RenditionDiskCache::pathOf(const GalleryItem& item, GalleryAssetVariant variant, int edge,
                                   int quality) {
    const QString dir = folder();
    if (dir.isEmpty()) {
        return {};
    }
    return QDir(dir).filePath(renditionFileName(item, variant, edge, quality));
}

std::optional<QByteArray> RenditionDiskCache::readRendition(const GalleryItem& item,
                                                            GalleryAssetVariant variant, int edge,
                                                            int quality) {
    const QString path = pathOf(item, variant, edge, quality);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = LocalFileAccess().readAll(path);
    if (bytes) {
        touchFile(path, clock_->now());
    }
    return bytes;
}

bool RenditionDiskCache::writeRendition(const QByteArray& bytes, int edge, const GalleryItem& item,
                                        int quality, GalleryAssetVariant variant) {
    const QString path = pathOf(item, variant, edge, quality);
    const bool written = !path.isEmpty() && writeFile(path, bytes, clock_->now());
    if (written) {
        noteWritten(bytes.size());
    }
    return written;
}

QCoro::Task<bool> RenditionDiskCache::writeRenditionInBackground(QByteArray bytes, int edge,
                                                                 GalleryItem item, int quality,
                                                                 GalleryAssetVariant variant) {
    const QString path = pathOf(item, variant, edge, quality);
    if (path.isEmpty()) {
        co_return false;
    }
    auto alive = alive_;
    const qsizetype size = bytes.size();
    auto work = startInBackground(renditionDiskPool(),
                                  [path, bytes = std::move(bytes), now = clock_->now()] {
                                      return writeFile(path, bytes, now);
                                  });
    auto outcome = co_await work;
    const bool written = outcome.value.value_or(false);
    if (written && *alive) {
        noteWritten(size);
    }
    co_return written;
}

void RenditionDiskCache::noteWritten(qint64 size) {
    bytesSincePrune_ += size;
    if (bytesSincePrune_ >= kPruneAfterBytes) {
        scheduleRenditionPrune();
    }
}

void RenditionDiskCache::touchFile(const QString& path, const DateTime& now) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(asFileTime(now), QFileDevice::FileModificationTime);
    }
}

bool RenditionDiskCache::writeFile(const QString& path, const QByteArray& bytes,
                                   const DateTime& now) {
    if (QFileInfo::exists(path)) {
        touchFile(path, now);
        return false;
    }
    const QString temporary =
        path + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) +
        QLatin1Char('_') + QString::number(now.microsSinceEpoch) + QStringLiteral(".tmp");
    QFile file(temporary);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(bytes) == bytes.size() && file.flush() &&
                         ::fsync(file.handle()) == 0;
    file.close();
    if (!written || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void RenditionDiskCache::scheduleRenditionPrune(qint64 delayMs) {
    if (pruneTimer_) {
        return;
    }
    pruneTimer_ = clock_->callAfter(delayMs, [this, alive = alive_] {
        if (!*alive) {
            return;
        }
        // The timer is forgotten first: a write during the prune may
        // schedule the next one.
        std::unique_ptr<Timer> fired = std::move(pruneTimer_);
        runChainedPrune();
        Q_UNUSED(fired);
    });
}

QCoro::Task<> RenditionDiskCache::runChainedPrune() {
    auto alive = alive_;
    auto turn = co_await pruneChain_.enter();
    if (!*alive) {
        co_return;
    }
    bytesSincePrune_ = 0;
    const QString dir = folder();
    if (dir.isEmpty()) {
        co_return;
    }
    // A failed prune leaves the files as they are; the chain goes on.
    auto work = startInBackground(renditionDiskPool(), [dir] {
        pruneFolder(dir, kMaxFolderBytes);
        return true;
    });
    co_await work;
}

QCoro::Task<> RenditionDiskCache::whenPrunesDone() {
    auto turn = co_await pruneChain_.enter();
}

void RenditionDiskCache::pruneRenditionCache() {
    bytesSincePrune_ = 0;
    const QString dir = folder();
    if (!dir.isEmpty()) {
        pruneFolder(dir, kMaxFolderBytes);
    }
}

void RenditionDiskCache::pruneFolder(const QString& dir, qint64 limit) {
    struct Entry {
        QString path;
        qint64 size;
        qint64 modifiedMs;
    };
    std::vector<Entry> files;
    qint64 total = 0;
    const QFileInfoList infos =
        QDir(dir).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    files.reserve(infos.size());
    for (const QFileInfo& info : infos) {
        files.push_back({info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
        total += info.size();
    }
    if (total <= limit) {
        return;
    }
    std::sort(files.begin(), files.end(),
              [](const Entry& a, const Entry& b) { return a.modifiedMs < b.modifiedMs; });
    for (const Entry& file : files) {
        if (total <= limit) {
            break;
        }
        if (QFile::remove(file.path)) {
            total -= file.size;
        }
    }
}

}  // namespace vf
