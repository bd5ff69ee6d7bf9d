#pragma once

// The two sides of a show between two network namespaces, each this test
// program started again inside its namespace ("--show-side"): a whole
// application instance (settings in memory, its TLS identity from the
// file the test wrote, the real HTTPS server on its veth address) whose
// user acts as scripted. Every side prints what the test checks: "READY",
// "LOG" (network log), "REQ" (a session request it sent), "OUT" / "IN" (the
// outgoing or incoming show after each change), "STEP", "ERRORS" and
// "DONE".

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/base/network_log.h"
#include "app/library/gallery_library_notifier.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_http_clients.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/incoming_show.h"
#include "app/session/outgoing_show.h"
#include "app/session/session_peer.h"
#include "app/session/session_wire.h"
#include "app/session/wake_lock.h"
#include "app/settings/persistence_service.h"
#include "tests/support/discovery_child.h"
#include "tests/support/instance_harness.h"
#include "tests/support/session_builders.h"
#include "tests/support/test_helpers.h"

namespace vf::test::show {

constexpr int kPort = 41287;
inline const QString kSourceRecordId = QStringLiteral("aaaa0000bbbb1111cccc2222dddd3333");
inline const QString kDisplayRecordId = QStringLiteral("eeee4444ffff5555aaaa6666bbbb7777");
inline const QString kDisplayName = QStringLiteral("Living room");

inline QString compact(const Json& value) {
    return QString::fromStdString(value.dump());
}

// The identities of both sides, written by the test and read by each side.
inline Json identityToJson(const StoredSecurityContext& id) {
    return Json{{"key", id.privateKey.toStdString()},
                {"certificate", id.certificate.toStdString()},
                {"hash", id.certificateHash.toStdString()}};
}
inline StoredSecurityContext identityFromJson(const Json& value) {
    StoredSecurityContext id;
    id.privateKey = QString::fromStdString(value["key"].get<std::string>());
    id.certificate = QString::fromStdString(value["certificate"].get<std::string>());
    id.certificateHash = QString::fromStdString(value["hash"].get<std::string>());
    return id;
}
inline Json readJsonFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return Json::parse(file.readAll().toStdString());
}

// The record one side keeps of the other: `recordId` is its own id for
// it, `pairId` the other side's id for this one.
inline FavoriteDevice pairedRecord(const StoredSecurityContext& other, const QString& ip,
                                   const QString& recordId, const QString& pairId,
                                   const QString& alias) {
    FavoriteDevice d;
    d.id = recordId;
    d.fingerprint = other.certificateHash.toLower();
    d.ip = ip;
    d.port = kPort;
    d.alias = alias;
    d.deviceType = DeviceType::Linux;
    d.pairId = pairId;
    d.allowStartShow = true;
    d.allowControlShow = true;
    return d;
}

// The screen is kept on by nobody here.
class NoWakeLock final : public WakeLock {
  public:
    QCoro::Task<> acquire() override { co_return; }
    QCoro::Task<> release() override { co_return; }
};

// The session client of the instance, printing every request it sends
// and, for a command, the display state of the reply ("REPLY").
class PrintingTransport final : public SessionTransport {
  public:
    explicit PrintingTransport(AppContainer& container) : container_(container) {}
    QCoro::Task<PeerResponse> send(PeerRequest request) override {
        child::printLine(QStringLiteral("REQ ") + QString::fromLatin1(request.method) +
                         QLatin1Char(' ') + request.url.path());
        const bool command = request.url.path().endsWith(QStringLiteral("/command"));
        PeerResponse response =
            co_await container_.read(peerHttpClientsProvider).session().send(std::move(request));
        if (command && response.json && response.json->contains("state")) {
            const Json& state = response.json->at("state");
            child::printLine(QStringLiteral("REPLY ") +
                             compact(Json{{"revision", state.value("revision", Json())},
                                          {"fullscreen", state.value("fullscreen", Json())}}));
        }
        co_return response;
    }

  private:
    AppContainer& container_;
};

inline Json stateJson(const GalleryDisplayState& s) {
    return Json{{"index", s.currentIndex},
                {"playing", s.playing},
                {"interval", s.intervalSeconds},
                {"transition", slideshowTransitionTypeName(s.transitionType).toStdString()},
                {"loop", s.loop},
                {"shuffle", s.shuffle},
                {"fullscreen", s.fullscreen},
                {"revision", s.revision}};
}

// One side's instance: the server on every address of its namespace, the
// paired record of the other side, the network log and the shows printed.
struct Side {
    std::unique_ptr<Instance> self;

    Side(const StoredSecurityContext& identity, const FavoriteDevice& other,
         QMap<QString, StoreValue> seed = {}) {
        seed.insert(keys::multicastScan, false);
        seed.insert(keys::mdnsScan, false);
        seed.insert(keys::fullNetScan, false);
        self = std::make_unique<Instance>(identity, seed, QHostAddress(QHostAddress::AnyIPv4));
        AppContainer& c = self->container;
        c.override(wakeLockProvider, std::shared_ptr<WakeLock>(std::make_shared<NoWakeLock>()));
        c.override(sessionTransportProvider,
                   std::shared_ptr<SessionTransport>(std::make_shared<PrintingTransport>(c)));
        runTask(c.read(favoriteDevicesProvider).addFavoriteDevice(other));
        NetworkLogNotifier* log = &c.read(networkLogProvider);
        QObject::connect(log, &NetworkLogNotifier::changed, log, [log] {
            child::printLine(QStringLiteral("LOG ") + log->state().last().log);
        });
        GallerySessionNotifier* sessions = &c.read(gallerySessionProvider);
        QObject::connect(sessions, &GallerySessionNotifier::changed, sessions, [sessions] {
            const GallerySessionState& s = sessions->state();
            if (s.outgoing) {
                const OutgoingGallerySession& o = *s.outgoing;
                child::printLine(QStringLiteral("OUT ") +
                                 compact(Json{{"stage", o.stage.toStdString()},
                                              {"items", o.items.size()},
                                              {"reachable", o.peerReachable},
                                              {"state", stateJson(o.state)}}));
            } else if (s.incoming) {
                const IncomingGallerySession& i = *s.incoming;
                child::printLine(QStringLiteral("IN ") +
                                 compact(Json{{"itemCount", i.itemCount},
                                              {"loaded", i.items.size()},
                                              {"state", stateJson(i.state)}}));
            } else {
                child::printLine(QStringLiteral("NONE"));
            }
        });
    }

    AppContainer& container() { return self->container; }
    GallerySessionNotifier& sessions() { return container().read(gallerySessionProvider); }

    bool serve() {
        const int port = self->start(QStringLiteral("Side"), kPort);
        child::printLine(port > 0 ? QStringLiteral("READY") : QStringLiteral("NOT SERVING"));
        return port > 0;
    }
};

// Waits, in steps of `stepMs`, at most `ms` for the condition.
inline QCoro::Task<bool> waitUntil(std::function<bool()> condition, int ms, int stepMs = 20) {
    for (int waited = 0; waited <= ms; waited += stepMs) {
        if (condition()) {
            co_return true;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(stepMs));
    }
    co_return condition();
}

// Runs `look` at every change the sessions publish for as long as it
// lives, so that a state that lasted less than a step of waitUntil (one
// the other side ended at once) is seen too.
class SessionsWatch {
  public:
    SessionsWatch(GallerySessionNotifier& sessions, std::function<void()> look)
        : connection_(QObject::connect(&sessions, &GallerySessionNotifier::changed, &sessions,
                                       std::move(look))) {}
    ~SessionsWatch() { QObject::disconnect(connection_); }
    SessionsWatch(const SessionsWatch&) = delete;
    SessionsWatch& operator=(const SessionsWatch&) = delete;

  private:
    QMetaObject::Connection connection_;
};

// n photos written as small JPEG files into the folder.
inline QList<GalleryItem> writePhotos(const QString& folder, int n) {
    QList<GalleryItem> items;
    for (int i = 0; i < n; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 36) % 360, 200, 200));
        const QString path = QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i));
        image.save(path, "JPEG");
        GalleryItem item;
        item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
        item.path = path;
        items << item;
    }
    return items;
}

}  // namespace vf::test::show
