#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/clock.h"
#include "app/base/operation_chain.h"
#include "app/gallery/renditions/gallery_asset_variant.h"

class QThreadPool;

namespace vf {

// The one worker of the rendition files: writes and prunes.
QThreadPool& renditionDiskPool();

// The renditions a source made, kept as JPEG files in `gallery_renditions`
// of the cache folder so later shows of the same photo find them. A file's
// modification time is its last use; the folder is brought back to 512 MiB
// (least recently used first) at its first use in a run and 5 s after each
// further 16 MiB written. Every disk error is swallowed: a read gives
// nothing, a write gives false.
class RenditionDiskCache {
  public:
    static constexpr qint64 kMaxFolderBytes = 536'870'912;  // 512 MiB
    static constexpr qint64 kPruneAfterBytes = 16'777'216;  // 16 MiB
    static constexpr qint64 kPruneDelayMs = 5000;
    static inline const QString kFolderName = QStringLiteral("gallery_renditions");

    // `cacheRoot` gives the application-cache folder on first use.
    RenditionDiskCache(std::shared_ptr<Clock> clock, std::function<QString()> cacheRoot);
    ~RenditionDiskCache();

    std::optional<QByteArray> readRendition(const GalleryItem& item, GalleryAssetVariant variant,
                                            int edge, int quality);
    // True when a new file was written; an existing file is only touched.
    bool writeRendition(const QByteArray& bytes, int edge, const GalleryItem& item, int quality,
                        GalleryAssetVariant variant);
    // The same, with the file work on the disk worker, so the event loop
    // goes on meanwhile.
    QCoro::Task<bool> writeRenditionInBackground(QByteArray bytes, int edge, GalleryItem item,
                                                 int quality, GalleryAssetVariant variant);
    // Starts the one prune timer unless it is pending already (a later call
    // neither restarts nor shortens it).
    void scheduleRenditionPrune(qint64 delayMs = kPruneDelayMs);
    // Deletes the least recently used files while the folder holds more than
    // 512 MiB; temporary files are never pruned. The timer's prunes run the
    // same on the disk worker.
    void pruneRenditionCache();

    // The folder, created on first use; empty when it cannot be made.
    QString folder();
    bool isPruneScheduled() const { return pruneTimer_ != nullptr; }
    // Completes when every prune started so far has ended.
    QCoro::Task<> whenPrunesDone();

  private:
    QCoro::Task<> runChainedPrune();
    QString pathOf(const GalleryItem& item, GalleryAssetVariant variant, int edge, int quality);
    void noteWritten(qint64 size);
    // File work, safe on any thread.
    static void touchFile(const QString& path, const DateTime& now);
    static bool writeFile(const QString& path, const QByteArray& bytes, const DateTime& now);
    static void pruneFolder(const QString& dir, qint64 limit);

    std::shared_ptr<Clock> clock_;
    std::function<QString()> cacheRoot_;
    std::optional<QString> folder_;
    std::unique_ptr<Timer> pruneTimer_;
    OperationChain pruneChain_;
    qint64 bytesSincePrune_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vf
