#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <deque>

#include "app/base/async_completion.h"
#include "app/library/gallery_library_notifier.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"
#include "app/settings/persistence_service.h"
#include "tests/session/display_fixture.h"

namespace vf::test {

inline const QString kDisplayPairId = QStringLiteral("1111aaaa2222bbbb3333cccc4444dddd");
inline const QString kDisplayAlias = QStringLiteral("Living room");

// The photos' names, in their order.
inline QStringList namesOf(const QList<GalleryItem>& items) {
    QStringList names;
    for (const GalleryItem& item : items) {
        names << item.displayName;
    }
    return names;
}

// What the scripted display answers to a create request.
inline Json acceptReply(bool canSourceControl = true, std::optional<int> displayEdge = 1920) {
    GallerySessionAcceptDto dto;
    dto.sessionId = kSessionId;
    dto.supportsShuffle = true;
    dto.shuffleReady = true;
    dto.canSourceControl = canSourceControl;
    Json body = acceptReplyToJson(dto);
    if (displayEdge) {
        body["displayEdge"] = *displayEdge;
    } else {
        body.erase("displayEdge");
    }
    return body;
}

// A source: the whole application container of one instance with a
// temporary home, its photos written into a folder, a paired display
// behind a scripted session transport, the show's clock faked, a counting
// wake lock and the quick scan after a show counted instead of run.
struct SourceRig {
    TemporaryHome home;
    QTemporaryDir photos;
    std::unique_ptr<Instance> app;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeSource> display = std::make_shared<FakeSource>();
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>(display);
    std::shared_ptr<FakeWakeLock> wakeLock = std::make_shared<FakeWakeLock>();
    std::shared_ptr<ShowResources> resources;
    std::shared_ptr<IncomingShow> shows;
    std::shared_ptr<OutgoingShow> outgoing;
    std::shared_ptr<LocalShow> local;
    FavoriteDevice paired;
    int quickScans = 0;
    // The create reply; the other requests get the display's usual answers.
    Json createReply = acceptReply();
    int createStatus = 200;

    explicit SourceRig(const QMap<QString, StoreValue>& settings = {}, int displayPort = 0) {
        app = std::make_unique<Instance>(identities().source, settings);
        app->screens->confirmAnswer = false;  // pairing questions are declined
        AppContainer& c = app->container;
        c.override(gallerySessionProvider, std::make_shared<GallerySessionNotifier>(
                                               std::make_shared<SeededRandom>(11), clock));
        c.override(sessionTransportProvider, std::shared_ptr<SessionTransport>(transport));
        c.override(wakeLockProvider, std::shared_ptr<WakeLock>(wakeLock));
        ShowResources::Parts resourceParts = showResourcesParts(c);
        resourceParts.quickScan = [this] { ++quickScans; };
        resources = std::make_shared<ShowResources>(std::move(resourceParts));
        c.override(showResourcesProvider, resources);
        shows = std::make_shared<IncomingShow>(incomingShowParts(c));
        presentShow(c, *shows);
        c.override(incomingShowProvider, shows);
        outgoing = std::make_shared<OutgoingShow>(outgoingShowParts(c));
        presentShow(c, *outgoing);
        c.override(outgoingShowProvider, outgoing);
        local = std::make_shared<LocalShow>(localShowParts(c));
        presentShow(c, *local);
        c.override(localShowProvider, local);
        paired = pairedDisplay(displayPort ? displayPort : freeLocalPort());
        runTask(c.read(favoriteDevicesProvider).addFavoriteDevice(paired));
        runTask(library().whenLoaded());
        display->answer = [this](const FakeSource::Sent& s) -> std::optional<PeerResponse> {
            if (s.method == "POST" && s.path.endsWith(QStringLiteral("/gallery/session"))) {
                return FakeSource::jsonReply(createReply, createStatus);
            }
            return std::nullopt;
        };
    }

    static FavoriteDevice pairedDisplay(int port) {
        FavoriteDevice d;
        d.id = kPairedId;
        d.fingerprint = identities().display.certificateHash.toLower();
        d.ip = QStringLiteral("127.0.0.1");
        d.port = port;
        d.alias = QStringLiteral("Display");
        d.editedAlias = kDisplayAlias;
        d.deviceType = DeviceType::Linux;
        d.pairId = kDisplayPairId;
        return d;
    }
    // The display as the show tab offers it: found nearby at its address.
    Device chosen() const {
        Device d;
        d.ip = QStringLiteral("127.0.0.1");
        d.port = paired.port;
        d.fingerprint = paired.fingerprint;
        d.alias = QStringLiteral("Display");
        d.deviceType = DeviceType::Linux;
        return d;
    }

    GallerySessionNotifier& sessions() { return app->container.read(gallerySessionProvider); }
    GalleryLibraryNotifier& library() { return app->container.read(galleryLibraryProvider); }
    const std::optional<OutgoingGallerySession>& show() { return sessions().state().outgoing; }
    ScriptedScreens& screens() { return *app->screens; }

    // n photos written as files and made the working selection; the ones
    // at `gone` are deleted again before the show starts.
    QList<GalleryItem> selectPhotos(int n, const QList<int>& gone = {}) {
        QList<GalleryItem> items;
        for (int i = 0; i < n; ++i) {
            const QString path =
                QDir(photos.path()).filePath(QStringLiteral("photo-%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("photo ") + QByteArray::number(i));
            file.close();
            GalleryItem item;
            item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
            item.path = path;
            items << item;
        }
        library().setWorkingSelection(items);
        for (const int i : gone) {
            QFile::remove(*items.at(i).path);
        }
        return library().state().workingItems;
    }

    // Lets posted work and file checks run until the condition holds.
    template <class Condition>
    bool waitFor(Condition condition, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) {
                return false;
            }
            clock->advance(0);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Presses start for the display and waits until the preparation ends.
    void startOnDisplay() {
        runTask(outgoing->startShowAction(chosen()));
        waitFor([this] { return !show() || !show()->preparing; });
    }
    // A show that the display accepted.
    QString startReadyShow(int n = 5) {
        selectPhotos(n);
        startOnDisplay();
        return show() ? show()->sessionId : QString();
    }

    QStringList networkLines() {
        QStringList lines;
        for (const LogEntry& e : app->container.read(networkLogProvider).state()) {
            lines << e.log;
        }
        return lines;
    }
    int linesStarting(const QString& prefix) {
        int n = 0;
        for (const QString& line : networkLines()) {
            n += line.contains(QStringLiteral("[Gallery] ") + prefix) ? 1 : 0;
        }
        return n;
    }
};

}  // namespace vf::test
