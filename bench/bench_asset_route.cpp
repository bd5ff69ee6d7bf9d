// Milliseconds per request of the asset route over loopback TLS (one kept
// connection), for 24-megapixel JPEGs with EXIF orientation 6 at 256, 1920
// and 3840: cold productions (the host's rendition path), disk hits (a later
// show) and memory hits. In the same run a route that only returns a
// prepared buffer of the same bytes gives the serving floor, and TurboJPEG
// alone reading, decoding at its reduction, scaling, turning and encoding
// the photo (bench/turbo_floor.h) gives the production floor. Also times
// the prune of a cache folder of 5,000 files. Prints numbers only.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/gallery/renditions/gallery_renditions.h"
#include "app/gallery/renditions/session_asset_routes.h"
#include "app/identity/security_identity.h"
#include "app/net/http/router.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/secure_random.h"
#include "bench/bench_photos.h"
#include "bench/turbo_floor.h"
#include "host/host_channel_impl.h"
#include "tests/support/exif_jpeg.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/session_state_for_tests.h"

using namespace vf;

namespace {

constexpr int kRuns = 9;
const QByteArray kToken = "bench-token";

struct Stats {
    double p50 = 0;
    double p95 = 0;
};

Stats statsOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95)};
}

QString opaqueIdOf(int i) {
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

QString sessionIdOf(int show) {
    return QStringLiteral("%1").arg(show + 0xabc, 32, 16, QLatin1Char('0'));
}

// Starts an outgoing show of the items under the opaque ids 0, 1, ...
void startShow(GallerySessionNotifier& sessions, const QList<GalleryItem>& items, int show) {
    OutgoingGallerySession outgoing;
    outgoing.sessionId = sessionIdOf(show);
    outgoing.token = SessionToken(QString::fromLatin1(kToken));
    QList<OpaqueItemMap::Entry> entries;
    for (int i = 0; i < items.size(); ++i) {
        entries.append({opaqueIdOf(i), items[i]});
    }
    outgoing.items = items;
    outgoing.itemsById = OpaqueItemMap(entries);
    outgoing.preparing = false;
    test::publishSessions(sessions, GallerySessionState{outgoing, std::nullopt, std::nullopt});
}

// One kept TLS connection that waits on the event loop itself (no polling),
// so the numbers are the server's.
class Client {
  public:
    explicit Client(quint16 port) {
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The server answers on this thread: wait on the event loop.
        QEventLoop loop;
        QObject::connect(&socket_, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        loop.exec();
        connected_ = socket_.isEncrypted();
    }
    bool connected() const { return connected_; }

    // Milliseconds of one GET, and its body.
    double get(const QString& path, QByteArray* body = nullptr) {
        QElapsedTimer timer;
        timer.start();
        socket_.write("GET " + path.toUtf8() +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken +
                      "\r\n\r\n");
        QEventLoop loop;
        int status = 0;
        QByteArray received;
        const auto complete = [&] {
            buffer_ += socket_.readAll();
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                return false;
            }
            const QByteArray head = buffer_.left(end).toLower();
            status = head.mid(9, 3).toInt();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0
                       : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (buffer_.size() < end + 4 + length) {
                return false;
            }
            received = buffer_.mid(end + 4, length);
            buffer_.remove(0, end + 4 + length);
            return true;
        };
        if (!complete()) {
            const auto connection = QObject::connect(&socket_, &QSslSocket::readyRead, &loop, [&] {
                if (complete()) {
                    loop.quit();
                }
            });
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            loop.exec();
            QObject::disconnect(connection);
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (status != 200) {
            std::fprintf(stderr, "request failed: %s (%d)\n", qPrintable(path), status);
            std::exit(2);
        }
        if (body) {
            *body = received;
        }
        return ms;
    }

  private:
    QSslSocket socket_;
    QByteArray buffer_;
    bool connected_ = false;
};

QString assetPath(int show, int i, int edge) {
    const QString query = edge == 256 ? QStringLiteral("?variant=thumbnail")
                                      : QStringLiteral("?variant=display&edge=%1").arg(edge);
    return QStringLiteral("/tarnwell/lumora/gallery/session/") + sessionIdOf(show) +
           QStringLiteral("/assets/") + opaqueIdOf(i) + query;
}

double pruneMilliseconds(const QString& root) {
    auto clock = systemClock();
    RenditionDiskCache cache(clock, [root] { return root; });
    const QString dir = root + QStringLiteral("/gallery_renditions");
    QDir().mkpath(dir);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 5000; ++i) {
        QFile file(dir + QStringLiteral("/%1.jpg").arg(i, 64, 16, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.resize(120 * 1024);  // sparse: 5,000 x 120 KiB = 586 MiB in all
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(now - (5000 - i) * 1000),
                         QFileDevice::FileModificationTime);
    }
    QElapsedTimer timer;
    timer.start();
    cache.pruneRenditionCache();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("prune of 5000 files (586 MiB to 512 MiB): %.1f ms, %d files left\n", ms,
                int(QDir(dir).entryList(QDir::Files).size()));
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir photos;
    QTemporaryDir cacheRoot;
    QTemporaryDir pruneRoot;
    std::printf("making a 6000 x 4000 test photo with EXIF orientation 6...\n");
    QByteArray stored;
    {
        QBuffer buffer(&stored);
        buffer.open(QIODevice::WriteOnly);
        bench::makePhoto({6000, 4000}).save(&buffer, "JPEG", 92);
    }
    const QByteArray jpeg = test::withExifOrientation(stored, 6);
    const std::vector<int> edges{256, 1920, 3840};

    // One file per request of the cold runs, so each is a new production.
    QList<GalleryItem> items;
    for (int i = 0; i < kRuns * int(edges.size()); ++i) {
        const QString path = photos.filePath(QStringLiteral("photo-%1.jpg").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
        file.close();
        GalleryItem item;
        item.displayName = QStringLiteral("photo-%1.jpg").arg(i);
        item.path = path;
        item.size = jpeg.size();
        item.modifiedAt = readFileModifiedAt(path);
        items.append(item);
    }

    host::HostChannelImpl channel(nullptr);
    GallerySessionNotifier sessions(std::make_shared<OpenSslRandom>(), systemClock());
    auto memory = std::make_shared<RenditionMemoryCache>();
    followShowLifetimes(memory, sessions);
    const QString root = cacheRoot.path();
    GalleryRenditions renditions(
        sessions, memory,
        std::make_unique<RenditionDiskCache>(systemClock(), [root] { return root; }),
        RenditionSources{std::make_shared<NoPhotoLibrary>(),
                         std::make_shared<LocalFileAccess>(),
                         std::make_shared<GalleryAvailabilityCache>(systemClock()),
                         [&channel]() -> HostChannel* { return &channel; },
                         {}});
    SessionAssetRoutes routes([&]() -> GallerySessionNotifier& { return sessions; },
                              [&]() -> GalleryRenditions& { return renditions; });
    QByteArray prepared;
    Router router;
    routes.registerRoutes(router, RouteSetup{});
    router.get(QStringLiteral("/floor"),
               [&prepared](const HttpRequest&) -> QCoro::Task<HttpResponse> {
                   HttpResponse response;
                   response.headers.set("content-type", "image/jpeg");
                   response.headers.set("cache-control", "no-store");
                   response.headers.set("x-content-type-options", "nosniff");
                   response.body = prepared;
                   co_return response;
               });
    test::LoopbackHttpsServer server(std::move(router), createSecurityIdentity());
    Client client(server.port());
    if (!client.connected()) {
        std::fprintf(stderr, "no TLS connection\n");
        return 2;
    }

    std::printf("photo: %.1f MB, %d requests per case, milliseconds per request\n\n",
                double(jpeg.size()) / 1e6, kRuns);
    std::printf("%6s %-8s %9s %9s %10s %12s %8s\n", "edge", "path", "p50", "p95", "floor p50",
                "ratio (p50)", "bytes");
    startShow(sessions, items, 0);
    int next = 0;
    for (const int edge : edges) {
        std::vector<double> cold, disk, hit, floor, turbo;
        QByteArray body;
        const int first = next;
        for (int run = 0; run < kRuns; ++run, ++next) {
            cold.push_back(client.get(assetPath(0, next, edge), &body));
        }
        for (int run = 0; run < kRuns; ++run) {
            hit.push_back(client.get(assetPath(0, first + run, edge)));
        }
        prepared = body;
        for (int run = 0; run < kRuns; ++run) {
            floor.push_back(client.get(QStringLiteral("/floor")));
        }
        for (int run = 0; run < kRuns; ++run) {
            // The photos carry EXIF orientation 6: the floor turns them too.
            turbo.push_back(bench::turboRenditionMs(items[first + run].path.value(), edge,
                                                    edge == 256 ? 75 : 85, true));
        }
        // A later show of the same photos: the memory cache is empty, the
        // disk holds them.
        QCoreApplication::processEvents();  // the disk writes queued after each reply
        test::publishSessions(sessions, GallerySessionState{});
        startShow(sessions, items, 1 + edge);
        for (int run = 0; run < kRuns; ++run) {
            disk.push_back(client.get(assetPath(1 + edge, first + run, edge)));
        }
        const Stats f = statsOf(floor);
        const Stats b = statsOf(turbo);
        const auto line = [&](const char* name, const Stats& s, const Stats& against) {
            std::printf("%6d %-8s %9.2f %9.2f %10.2f %12.3f %8lld\n", edge, name, s.p50, s.p95,
                        against.p50, s.p50 / against.p50, static_cast<long long>(body.size()));
        };
        line("cold", statsOf(cold), f);
        line("disk", statsOf(disk), f);
        line("memory", statsOf(hit), f);
        line("floor", f, f);
        std::printf("%6d %-8s %9.2f %9.2f %10s %12.3f   (cold p50 / TurboJPEG rendition floor)\n",
                    edge, "turbo", b.p50, b.p95, "", statsOf(cold).p50 / b.p50);
        test::publishSessions(sessions, GallerySessionState{});
        startShow(sessions, items, 0);
    }
    std::printf("\n");
    pruneMilliseconds(pruneRoot.path());
    return 0;
}
