#pragma once

#include <QDir>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "app/base/host_channel.h"
#include "app/gallery/renditions/gallery_renditions.h"
#include "app/session/gallery_session_notifier.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gate.h"
#include "tests/support/session_fakes.h"

namespace vf::test {

// A host channel whose rendition method answers as the test says, from the
// event loop: with the in-process rendition at the asked edge and quality,
// with an error, or not at all until released. It counts the calls.
class ScriptedHostChannel final : public HostChannel {
  public:
    enum class Answer { render, error, notImplemented, hold };
    Answer answer = Answer::render;
    int calls = 0;
    QList<QVariantMap> arguments;

    void invokeMethod(const QString& method, const QVariant& arguments,
                      ReplyCallback reply) override;
    // Answers the held calls as `render` would, or with an error.
    void releaseHeld(bool withError = false);

  private:
    void renderInto(const QVariantMap& arguments, const ReplyCallback& reply);
    QList<std::pair<QVariantMap, ReplyCallback>> held_;
};

// Files as the test says: paths named here exist but cannot be opened.
class ScriptedFileAccess final : public FileAccess {
  public:
    QSet<QString> unopenable;
    QSet<QString> failing;  // paths whose status look-up throws
    LocalFileAccess disk;

    bool isFile(const QString& path) const override { return disk.isFile(path); }
    std::optional<FileStatus> status(const QString& path) const override {
        if (failing.contains(path)) {
            throw std::runtime_error("status look-up failed");
        }
        return disk.status(path);
    }
    bool readProbe(const QString& path) const override {
        return !unopenable.contains(path) && disk.readProbe(path);
    }
    std::optional<QByteArray> readAll(const QString& path) const override {
        return unopenable.contains(path) ? std::nullopt : disk.readAll(path);
    }
};

// A photo library holding the assets the test adds; each thumbnail is a
// JPEG of exactly the asked size. Counts look-ups.
class FakePhotoLibrary final : public PhotoLibraryService {
  public:
    QHash<QString, PhotoLibraryAsset> assets;
    int lookups = 0;
    // While set, each look-up waits for the gate to open.
    Gate* hold = nullptr;
    QStringList started;  // ids in the order their look-ups began
    int running = 0;
    int maxRunning = 0;
    void addAsset(const QString& id, int width = 4000, int height = 3000);
    QList<QSize> thumbnailSizes;
    QList<int> thumbnailQualities;

    QCoro::Task<std::optional<PhotoLibraryAsset>> findAsset(QString id) override;
    QCoro::Task<QByteArray> thumbnail(PhotoLibraryAsset asset, int width, int height,
                                      int quality) override;

    // Titles by asset id (none: empty); reading one in `unreadableTitles`
    // throws. With `titleClock` set, each read waits `titleDelayMs` of the
    // id (0 when absent) on that clock.
    QHash<QString, QString> titles;
    QSet<QString> unreadableTitles;
    Clock* titleClock = nullptr;
    QHash<QString, int> titleDelayMs;
    int titleReadsRunning = 0;
    int maxTitleReadsRunning = 0;
    QCoro::Task<QString> assetTitle(QString id) override;
};

// The renditions of one device on fakes: a session notifier on a fake
// clock, the shared memory cache following its shows, a disk cache in a
// temporary folder, the scripted host channel and files, a fake library.
struct RenditionRig {
    RenditionRig();
    ~RenditionRig();

    // A desktopFile item of a file written into the photo folder; its size
    // and modification time are those of the file.
    GalleryItem writePhoto(const QString& name, const QByteArray& bytes);
    // Starts an outgoing show of the items under the given opaque ids.
    void startOutgoingShow(
        const QList<std::pair<QString, GalleryItem>>& items,
        const QString& sessionId = QStringLiteral("0123456789abcdef0123456789abcdef"),
        const QString& token = QStringLiteral("the-token"));
    void endShows();
    QString renditionFolder() const {
        return cacheRoot.path() + QStringLiteral("/gallery_renditions");
    }

    QTemporaryDir photos;
    QTemporaryDir cacheRoot;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<GallerySessionNotifier> sessions;
    std::shared_ptr<RenditionMemoryCache> memory;
    std::shared_ptr<FakePhotoLibrary> library = std::make_shared<FakePhotoLibrary>();
    std::shared_ptr<ScriptedFileAccess> files = std::make_shared<ScriptedFileAccess>();
    std::shared_ptr<GalleryAvailabilityCache> availability;
    ScriptedHostChannel host;
    bool withHost = false;  // without it there is no channel: the fallback renders
    QStringList networkLines;
    std::unique_ptr<GalleryRenditions> renditions;
};

}  // namespace vf::test
