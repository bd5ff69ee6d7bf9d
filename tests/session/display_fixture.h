#pragma once

#include <QList>
#include <QUrlQuery>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "app/base/async_completion.h"
#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/incoming_show.h"
#include "app/session/outgoing_show.h"
#include "app/session/session_peer.h"
#include "app/session/session_wire.h"
#include "app/session/show_resources.h"
#include "app/session/wake_lock.h"
#include "app/startup/provider_parts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/instance_harness.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"
#include "tests/support/test_helpers.h"

namespace vf::test {

// A JSON value as its text, for comparisons.
inline QString dump(const Json& value) {
    return QString::fromStdString(value.dump());
}

// UTF-8 literals as texts.
inline QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* t : utf8) {
        out << QString::fromUtf8(t);
    }
    return out;
}

// A source as the display reaches it: it serves `itemCount` items page by
// page and answers health checks, pushes and the DELETE, unless a test
// makes it fail or answer otherwise. Every request is kept.
class FakeSource final : public SessionTransport {
  public:
    struct Sent {
        QByteArray method;
        QString host;
        QString path;
        QUrlQuery query;
        std::optional<QString> authorization;
        std::optional<Json> body;
        bool cancellable = false;
        bool cancelledOnArrival = false;  // its cancel handle had fired when it came here
    };

    int itemCount = 0;
    bool reachable = true;
    // Addresses where nothing answers.
    QStringList unreachableHosts;
    // Overrides the reply of a request; none: the normal reply.
    std::function<std::optional<PeerResponse>(const Sent&)> answer;
    QList<Sent> sent;

    QCoro::Task<PeerResponse> send(PeerRequest request) override {
        // The work is done outside the coroutine body.
        co_return answerRequest(request);
    }

    // Records the request; its reply, or throws as the peer client does.
    PeerResponse answerRequest(const PeerRequest& request) {
        Sent s;
        s.method = request.method;
        s.host = request.url.host();
        s.path = request.url.path();
        s.query = QUrlQuery(request.url);
        s.cancellable = request.cancel != nullptr;
        s.cancelledOnArrival = request.cancel && request.cancel->isCancelled();
        if (const auto a = request.headers.value("authorization")) {
            s.authorization = QString::fromUtf8(*a);
        }
        if (request.body) {
            s.body = parseJson(*request.body);
        }
        sent.append(s);
        if (!reachable || unreachableHosts.contains(s.host)) {
            throw PeerHttpError(PeerHttpErrorKind::connectionError, QStringLiteral("unreachable"),
                                request.url);
        }
        std::optional<PeerResponse> reply = answer ? answer(s) : std::nullopt;
        if (!reply) {
            reply = normalReply(s);
        }
        if (reply->status < 200 || reply->status > 299) {
            throw PeerHttpError(PeerHttpErrorKind::badStatus, QStringLiteral("refused"),
                                request.url, reply);
        }
        return *reply;
    }

    static PeerResponse jsonReply(const Json& body, int status = 200) {
        PeerResponse r;
        r.status = status;
        r.json = body;
        return r;
    }

    PeerResponse normalReply(const Sent& s) const {
        if (s.path.endsWith(QStringLiteral("/items"))) {
            const int offset = s.query.queryItemValue(QStringLiteral("offset")).toInt();
            const int limit = s.query.queryItemValue(QStringLiteral("limit")).toInt();
            const QList<GallerySessionItem> all = sessionItems(itemCount);
            return jsonReply(itemPageToJson(all.mid(offset, limit), offset));
        }
        return jsonReply(messageBody(QStringLiteral("OK")));
    }

    QList<Sent> requestsTo(const QString& tail) const {
        QList<Sent> out;
        for (const Sent& s : sent) {
            if (s.path.endsWith(tail)) {
                out << s;
            }
        }
        return out;
    }
    int count(const QByteArray& method) const {
        int n = 0;
        for (const Sent& s : sent) {
            n += s.method == method ? 1 : 0;
        }
        return n;
    }
};

// Requests to the peer that wait until the test lets them go: every
// request whose path ends with a held tail waits for `release`.
class HeldTransport final : public SessionTransport {
  public:
    explicit HeldTransport(std::shared_ptr<FakeSource> peer) : peer_(std::move(peer)) {}

    QStringList heldTails;
    int waiting = 0;

    QCoro::Task<PeerResponse> send(PeerRequest request) override {
        const QString path = request.url.path();
        bool held = false;
        for (const QString& tail : heldTails) {
            held = held || path.endsWith(tail);
        }
        if (held) {
            auto gate = gate_;
            ++waiting;
            co_await gate->wait();
            --waiting;
        }
        co_return peer_->answerRequest(request);
    }
    // Lets every waiting request go on; later ones wait again.
    void release() {
        auto gate = gate_;
        gate_ = AsyncCompletion::create();
        gate->finish();
    }

  private:
    std::shared_ptr<FakeSource> peer_;
    std::shared_ptr<AsyncCompletion> gate_ = AsyncCompletion::create();
};

// A wake lock that counts, and that never answers when told to stall (a
// stalled wait ends when the lock goes, so that it does not outlive the test).
class FakeWakeLock final : public WakeLock {
  public:
    int acquired = 0;
    int released = 0;
    bool stall = false;

    ~FakeWakeLock() override { stalled_->finish(); }

    QCoro::Task<> acquire() override {
        ++acquired;
        if (stall) {
            co_await stalled_->wait();
        }
    }
    QCoro::Task<> release() override {
        ++released;
        co_return;
    }

  private:
    std::shared_ptr<AsyncCompletion> stalled_ = AsyncCompletion::create();
};

inline const QString kSessionId = QStringLiteral("5f1c0e9a2b7d4c3e8a6f1b2c3d4e5f60");
inline const QString kToken = QStringLiteral("dG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG9r");
inline const QString kPairedId = QStringLiteral("aaaa0000bbbb1111cccc2222dddd3333");
inline const QString kSourcePairId = QStringLiteral("eeee4444ffff5555aaaa6666bbbb7777");

// The identities of a display and a source, made once per process.
struct Identities {
    StoredSecurityContext display = createSecurityIdentity();
    StoredSecurityContext source = createSecurityIdentity();
    StoredSecurityContext stranger = createSecurityIdentity();
};
inline const Identities& identities() {
    static const Identities ids;
    return ids;
}

// The display's record of the source.
inline FavoriteDevice pairedSource(bool allowStart = true, bool allowControl = true) {
    FavoriteDevice d;
    d.id = kPairedId;
    d.fingerprint = identities().source.certificateHash.toLower();
    d.ip = QStringLiteral("127.0.0.1");
    d.port = 41287;
    d.alias = QStringLiteral("Source");
    d.deviceType = DeviceType::Linux;
    d.pairId = kSourcePairId;
    d.allowStartShow = allowStart;
    d.allowControlShow = allowControl;
    return d;
}

// The create body of a show of itemCount items with the first `initial`
// of them, from the paired source.
inline GallerySessionCreateDto createBody(int itemCount, int initial, bool shuffle = false,
                                          bool autoplay = false) {
    GallerySessionCreateDto b;
    b.sessionId = kSessionId;
    b.pairId = kPairedId;
    b.token = SessionToken(kToken);
    b.sourcePort = 41287;
    b.sourceFingerprint = identities().source.certificateHash.toLower();
    b.sourceAlias = QStringLiteral("Source");
    b.sourceDeviceType = QStringLiteral("Linux");
    b.itemCount = itemCount;
    b.supportsShuffle = true;
    b.initialPresentation.autoplay = autoplay;
    b.initialPresentation.shuffle = shuffle;
    b.initialPresentation.intervalSeconds = 5;
    b.initialItems = sessionItems(initial);
    return b;
}

// A display: the whole application container of one instance with its
// real routes and server, the show's clock and random source faked, a
// scripted source behind the session transport, a counting wake lock and
// the quick scan after a show counted instead of run.
struct DisplayRig {
    std::unique_ptr<Instance> app;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<FakeWakeLock> wakeLock = std::make_shared<FakeWakeLock>();
    std::shared_ptr<ShowResources> resources;
    std::shared_ptr<IncomingShow> shows;
    // The source side, for an outgoing show a test puts here.
    std::shared_ptr<OutgoingShow> outgoing;
    int quickScans = 0;
    int changes = 0;

    explicit DisplayRig(const FavoriteDevice& paired = pairedSource()) {
        app = std::make_unique<Instance>(identities().display);
        AppContainer& c = app->container;
        c.override(gallerySessionProvider, std::make_shared<GallerySessionNotifier>(
                                               std::make_shared<SeededRandom>(7), clock));
        c.override(sessionTransportProvider, std::shared_ptr<SessionTransport>(source));
        c.override(wakeLockProvider, std::shared_ptr<WakeLock>(wakeLock));
        ShowResources::Parts resourceParts = showResourcesParts(c);
        resourceParts.quickScan = [this] { ++quickScans; };
        resources = std::make_shared<ShowResources>(std::move(resourceParts));
        c.override(showResourcesProvider, resources);
        shows = std::make_shared<IncomingShow>(incomingShowParts(c));
        presentShow(c, *shows);
        c.override(incomingShowProvider, shows);
        outgoing = std::make_shared<OutgoingShow>(outgoingShowParts(c));
        c.override(outgoingShowProvider, outgoing);
        runTask(c.read(favoriteDevicesProvider).addFavoriteDevice(paired));
        QObject::connect(&sessions(), &GallerySessionNotifier::changed, [this] { ++changes; });
    }

    GallerySessionNotifier& sessions() { return app->container.read(gallerySessionProvider); }
    const std::optional<IncomingGallerySession>& incoming() { return sessions().state().incoming; }
    ScriptedScreens& screens() { return *app->screens; }

    // Accepts the body directly (no route), as from 127.0.0.1.
    GallerySessionAcceptDto accept(const GallerySessionCreateDto& body,
                                   const FavoriteDevice& paired = pairedSource()) {
        return runTask(shows->acceptIncomingSession(
            paired, readCreateSessionRequest(createBodyToJson(body)), QStringLiteral("127.0.0.1")));
    }

    // Lets posted work (zero-delay timers, queued resumptions) run.
    void settle() {
        clock->advance(0);
        QCoreApplication::processEvents();
        clock->advance(0);
        QCoreApplication::processEvents();
    }

    QStringList networkLines() {
        QStringList lines;
        for (const LogEntry& e : app->container.read(networkLogProvider).state()) {
            lines << e.log;
        }
        return lines;
    }
};

}  // namespace vf::test
