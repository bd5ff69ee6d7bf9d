#include "tests/support/rendition_rig.h"

#include <QCoroSignal>
#include <QFile>
#include <QImage>
#include <QTimer>

#include "app/gallery/renditions/fallback_rendition.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/session_state_for_tests.h"

namespace vf::test {

// The method name is ignored, so a call to any method is counted and answered alike. The answer is
// chosen when the call arrives; changing it later does not affect calls already held or queued.
void ScriptedHostChannel::invokeMethod(const QString&, const QVariant& args, ReplyCallback reply) {
    ++calls;
    const QVariantMap map = args.toMap();
    arguments.append(map);
    switch (answer) {
        case Answer::hold:
            held_.append({map, std::move(reply)});
            return;
        case Answer::error:
            // A zero timer delivers the reply after this call has returned, so the caller never
            // gets it re-entrantly. The event loop must run before the reply arrives.
            QTimer::singleShot(0, [reply] {
                reply(HostReply::error(QStringLiteral("rendition-failed"),
                                       QStringLiteral("Image decode failed (0x3)")));
            });
            return;
        case Answer::notImplemented:
            QTimer::singleShot(0, [reply] { reply(HostReply::notImplemented()); });
            return;
        case Answer::render:
            // The queued work uses this channel, which must stay alive until the event loop has
            // run it.
            QTimer::singleShot(0, [this, map, reply] { renderInto(map, reply); });
            return;
    }
}

void ScriptedHostChannel::renderInto(const QVariantMap& args, const ReplyCallback& reply) {
    QFile file(args.value(QStringLiteral("path")).toString());
    if (!file.open(QIODevice::ReadOnly)) {
        reply(HostReply::error(QStringLiteral("rendition-failed"),
                               QStringLiteral("Image decode failed (0x1)")));
        return;
    }
    reply(HostReply::success(
        renderFallbackRendition(file.readAll(), args.value(QStringLiteral("maxEdge")).toInt(),
                                args.value(QStringLiteral("quality")).toInt())));
}

void ScriptedHostChannel::releaseHeld(bool withError) {
    // The list is emptied before any reply runs: a reply may lead to a new held call, which then
    // joins the fresh list instead of changing the one being walked.
    const auto held = std::exchange(held_, {});
    for (const auto& [map, reply] : held) {
        if (withError) {
            reply(HostReply::error(QStringLiteral("rendition-failed"),
                                   QStringLiteral("Image decode failed (0x3)")));
        } else {
            renderInto(map, reply);
        }
    }
}

void FakePhotoLibrary::addAsset(const QString& id, int width, int height) {
    assets.insert(id, PhotoLibraryAsset{id, width, height, 0, {}});
}

QCoro::Task<std::optional<PhotoLibraryAsset>> FakePhotoLibrary::findAsset(QString id) {
    ++lookups;
    started.append(id);
    // Running look-ups are counted only while a gate is set. Three look-ups begun before it opens
    // give running 3 and maxRunning 3; without a gate both stay as they were.
    if (hold) {
        ++running;
        maxRunning = std::max(maxRunning, running);
        co_await qCoro(hold, &Gate::opened);
        --running;
    }
    // Looked up after the wait, so an asset added or removed while the gate was closed counts.
    const auto found = assets.constFind(id);
    co_return found == assets.constEnd() ? std::nullopt
                                         : std::optional<PhotoLibraryAsset>(found.value());
}

QCoro::Task<QByteArray> FakePhotoLibrary::thumbnail(PhotoLibraryAsset, int width, int height,
                                                    int quality) {
    thumbnailSizes.append(QSize(width, height));
    thumbnailQualities.append(quality);
    co_return encodeJpeg(markedPicture(QSize(width, height)), quality);
}

QCoro::Task<QString> FakePhotoLibrary::assetTitle(QString id) {
    ++titleReadsRunning;
    maxTitleReadsRunning = std::max(maxTitleReadsRunning, titleReadsRunning);
    if (titleClock) {
        co_await delayMilliseconds(*titleClock, titleDelayMs.value(id));
    }
    // Counted down before the possible throw, so an unreadable title does not leave the count too
    // high for later reads.
    --titleReadsRunning;
    if (unreadableTitles.contains(id)) {
        throw std::runtime_error("title unreadable");
    }
    co_return titles.value(id);
}

RenditionRig::RenditionRig() {
    sessions = std::make_unique<GallerySessionNotifier>(std::make_shared<SeededRandom>(1), clock);
    memory = std::make_shared<RenditionMemoryCache>();
    followShowLifetimes(memory, *sessions);
    availability = std::make_shared<GalleryAvailabilityCache>(clock);
    const QString root = cacheRoot.path();
    // The host is asked for through a callback that reads withHost each time, so a test can switch
    // the channel on or off after construction. Both callbacks hold the rig's address, so the rig
    // must stay where it was built.
    RenditionSources sources{library, files, availability,
                             [this]() -> HostChannel* { return withHost ? &host : nullptr; },
                             [this](const QString& line) { networkLines.append(line); }};
    renditions = std::make_unique<GalleryRenditions>(
        *sessions, memory, std::make_unique<RenditionDiskCache>(clock, [root] { return root; }),
        std::move(sources));
}

RenditionRig::~RenditionRig() = default;

GalleryItem RenditionRig::writePhoto(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(photos.path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    // Closing flushes the bytes, so the modification time read below belongs to the finished file.
    file.close();
    GalleryItem item;
    item.kind = GalleryItemKind::desktopFile;
    item.displayName = name;
    item.path = path;
    item.size = bytes.size();
    item.modifiedAt = readFileModifiedAt(path);
    return item;
}

void RenditionRig::startOutgoingShow(const QList<std::pair<QString, GalleryItem>>& items,
                                     const QString& sessionId, const QString& token) {
    OutgoingGallerySession outgoing;
    outgoing.sessionId = sessionId;
    outgoing.token = SessionToken(token);
    QList<OpaqueItemMap::Entry> entries;
    // Each item goes into both the id map and the plain list, in the same order.
    for (const auto& [id, item] : items) {
        entries.append({id, item});
        outgoing.items.append(item);
    }
    outgoing.itemsById = OpaqueItemMap(entries);
    outgoing.preparing = false;
    outgoing.stage = sessionStage::ready;
    test::publishSessions(*sessions, GallerySessionState{outgoing, std::nullopt, std::nullopt});
}

void RenditionRig::endShows() {
    test::publishSessions(*sessions, GallerySessionState{});
}

}  // namespace vf::test
