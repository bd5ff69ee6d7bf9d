#pragma once

// The two sides of a measured show between two network namespaces, each
// this benchmark started again inside its namespace: the display accepts
// the show and, for the first-slide measurement, fetches and decodes the
// first thumbnail and display picture the way its slide loading does; the
// source starts the photos of a folder on it. Both print "T <name> <ms>"
// lines on the machine's monotonic clock (shared by both processes), and
// their log lines as they come.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/base/background_work.h"
#include "app/base/host_environment.h"
#include "app/base/logging.h"
#include "app/gallery/renditions/received_picture.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "app/net/peers/peer_certificate_pins.h"
#include "host/host_channel_impl.h"
#include "tests/e2e/show_sides.h"

namespace vf::bench::show {

using namespace vf::test::show;
using vf::test::child::printLine;

inline qint64 monotonicNow() {
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

inline void mark(const QString& name) {
    printLine(QStringLiteral("T ") + name + QLatin1Char(' ') + QString::number(monotonicNow()));
}

// Points HOME and the XDG folders at `home` before anything reads them, so
// every process pair starts on caches of its own (or of the run before).
inline void useHome(const QString& home) {
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
}

inline bool decodes(const std::optional<QByteArray>& bytes) {
    return bytes && !QImage::fromData(*bytes).isNull();
}

// One asset of the show through the slide downloads, marked by name when
// it has arrived and been decoded as the slide view decodes it (on a
// worker, for `decodeEdge`); true when it decodes.
inline QCoro::Task<bool> fetchAndMark(SlideDownloads* downloads, QString opaqueId,
                                      GalleryAssetVariant variant, int edge, int decodeEdge,
                                      QString name) {
    auto fetching = downloads->fetchSessionAsset(opaqueId, variant, edge);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    mark(name + QStringLiteral("-bytes"));
    if (!bytes) {
        mark(name);
        co_return false;
    }
    auto decoding = startInBackground(*QThreadPool::globalInstance(), [data = *bytes, decodeEdge] {
        return !decodeReceivedPicture(data, decodeEdge).isNull();
    });
    auto outcome = co_await decoding;
    mark(name);
    co_return outcome.take();
}

// The display of the first-slide measurement: the first display picture
// and, at the same time, the first thumbnail through the slide downloads,
// asked in the order the slide view asks for them, each decoded; then the
// same display picture asked of the source again (its memory), decoded;
// then the show ends from here.
inline QCoro::Task<> fetchFirstSlide(Side* side) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenDone = [&sessions] { return sessions.state().incoming.has_value(); };
    co_await waitUntil(whenDone, 60000, 1);
    mark(QStringLiteral("accepted"));
    const IncomingGallerySession show = *sessions.state().incoming;
    const QString first = show.items.first().id;
    SlideDownloads* downloads = &side->container().read(slideDownloadsProvider);
    auto picture =
        fetchAndMark(downloads, first, GalleryAssetVariant::display, sessions.displayEdge(),
                     sessions.displayEdge(), QStringLiteral("display"));
    auto thumb = fetchAndMark(downloads, first, GalleryAssetVariant::thumbnail, 0, kThumbnailEdge,
                              QStringLiteral("thumbnail"));
    const bool pictureOk = co_await std::move(picture);
    const bool thumbOk = co_await std::move(thumb);

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("variant"), QStringLiteral("display"));
    query.addQueryItem(QStringLiteral("edge"), QString::number(sessions.displayEdge()));
    PeerRequest again = sessionRequest(
        "GET",
        sessionPeerUrl(side->container().read(peerCertificatePinsProvider), show.source,
                       QStringLiteral("/gallery/session/") + show.sessionId +
                           QStringLiteral("/assets/") + first,
                       query),
        show.token);
    // Raw picture bytes, as the slide downloads ask for them.
    again.reply = PeerReplyLimits::bytesUpTo(receivedPictureMaxBytes(sessions.displayEdge()));
    mark(QStringLiteral("hot-start"));
    auto hot = side->container().read(sessionTransportProvider).send(std::move(again));
    const PeerResponse reply = co_await std::move(hot);
    const bool hotOk = decodes(reply.body);
    mark(QStringLiteral("hot"));
    printLine(QStringLiteral("DECODED thumbnail=%1 display=%2 hot=%3 edge=%4")
                  .arg(thumbOk)
                  .arg(pictureOk)
                  .arg(hotOk)
                  .arg(sessions.displayEdge()));
    co_await side->container().read(incomingShowProvider).endIncomingSession(true, false, false);
    printLine(QStringLiteral("RUN DONE"));
}

// Bare HTTPS round trips a side makes on the connection a show keeps, the
// floor of the show's requests.
inline constexpr int kRoundTrips = 5;

// One bare HTTPS round trip of the show's session client to the peer's
// route at `path`, printed as "ROUNDTRIP <ms>".
inline QCoro::Task<> roundTrip(AppContainer& c, Device peer, SessionToken token, QString path) {
    PeerRequest request = sessionRequest(
        "GET", sessionPeerUrl(c.read(peerCertificatePinsProvider), peer, path), token);
    QElapsedTimer timer;
    timer.start();
    auto asking = c.read(sessionTransportProvider).send(std::move(request));
    co_await std::move(asking);
    printLine(QStringLiteral("ROUNDTRIP ") + QString::number(double(timer.nsecsElapsed()) / 1e6));
}

// The floor of the item list: once it is complete, kRoundTrips bare round
// trips to the source's health route on the connection the show keeps.
inline QCoro::Task<> manifestRoundTrips(Side* side) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenListed = [&sessions] {
        const auto& show = sessions.state().incoming;
        return show && show->items.size() >= show->itemCount;
    };
    co_await waitUntil(whenListed, 170000);
    const auto& held = sessions.state().incoming;
    if (!held) {
        co_return;
    }
    const IncomingGallerySession show = *held;
    const QString path =
        QStringLiteral("/gallery/session/") + show.sessionId + QStringLiteral("/health");
    for (int i = 0; i < kRoundTrips; ++i) {
        auto trip = roundTrip(side->container(), show.source, show.token, path);
        co_await std::move(trip);
    }
}

// "--bench-side display <identities> <home> first-slide|manifest <source ip>"
inline int runDisplay(const Json& ids, const QString& mode, const QString& sourceIp) {
    Side side(identityFromJson(ids["display"]),
              pairedRecord(identityFromJson(ids["source"]), sourceIp, kSourceRecordId,
                           kDisplayRecordId, QStringLiteral("Peer")));
    // A window of 1920 x 1080 at ratio 1: the display edge is 1920.
    side.self->screens->metrics = ScreenMetrics{1920, 1080, 1};
    if (!side.serve()) {
        return 1;
    }
    std::optional<QCoro::Task<>> work;
    if (mode == QLatin1String("first-slide")) {
        work.emplace(fetchFirstSlide(&side));
    } else if (mode == QLatin1String("manifest")) {
        work.emplace(manifestRoundTrips(&side));
    }
    QTimer::singleShot(180000, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

inline QCoro::Task<> startShow(Side* side, Device target) {
    co_await side->container().read(outgoingShowProvider).startShowAction(target);
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenDone = [&sessions] { return !sessions.state().outgoing; };
    co_await waitUntil(whenDone, 170000);
    printLine(QStringLiteral("SOURCE DONE"));
}

// The source's instance, paired with the display, autoplay off.
inline std::unique_ptr<Side> makeSource(const Json& ids, const QString& displayIp) {
    return std::make_unique<Side>(
        identityFromJson(ids["source"]),
        pairedRecord(identityFromJson(ids["display"]), displayIp, kDisplayRecordId, kSourceRecordId,
                     QStringLiteral("Peer")),
        QMap<QString, StoreValue>{{keys::slideshowAutoplay, false}});
}

// The folder's JPEGs, by name, as the side's working selection.
inline void selectFolder(Side& side, const QString& folder) {
    QList<GalleryItem> items;
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        GalleryItem item;
        item.displayName = name;
        item.path = dir.filePath(name);
        items << item;
    }
    GalleryLibraryNotifier& library = side.container().read(galleryLibraryProvider);
    test::runTask(library.whenLoaded());
    library.setWorkingSelection(items);
}

// The display as the source's device tile holds it.
inline Device displayDevice(const Json& ids, const QString& displayIp) {
    return Device{displayIp,
                  kPort,
                  identityFromJson(ids["display"]).certificateHash.toLower(),
                  QStringLiteral("Peer"),
                  std::nullopt,
                  DeviceType::Linux};
}

// "--bench-side source <identities> <home> <photo folder> <display ip>";
// `whenReady` runs once the display accepted the show.
inline int runSource(const Json& ids, const QString& folder, const QString& displayIp,
                     std::function<void(Side*)> whenReady = {}) {
    const std::unique_ptr<Side> made = makeSource(ids, displayIp);
    Side& side = *made;
    // The host program's rendition path, as in the application.
    host::HostChannelImpl channel(nullptr);
    hostEnvironment().channel = &channel;
    if (!side.serve()) {
        return 1;
    }
    selectFolder(side, folder);
    const Device target = displayDevice(ids, displayIp);
    GallerySessionNotifier* sessions = &side.sessions();
    bool creating = false;
    bool ready = false;
    QObject::connect(sessions, &GallerySessionNotifier::changed, sessions, [&, sessions] {
        const auto& held = sessions->state().outgoing;
        if (held && held->stage == sessionStage::connecting && !creating) {
            creating = true;
            mark(QStringLiteral("create"));  // the create request leaves now
        }
        if (held && held->stage == sessionStage::ready && !ready) {
            ready = true;
            mark(QStringLiteral("ready"));
            if (whenReady) {
                whenReady(&side);
            }
        }
    });
    mark(QStringLiteral("start"));
    auto show = startShow(&side, target);
    QTimer::singleShot(180000, QCoreApplication::instance(), &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    hostEnvironment().channel = nullptr;
    return code;
}

inline bool isSideInvocation(int argc, char** argv) {
    return argc > 5 && qstrcmp(argv[1], "--bench-side") == 0;
}

// The show's INFO lines carry the timings read by the measuring side, its
// FINE "ROAD" lines the steps of the way to the first picture.
inline void printShowLogLines() {
    logging::setRootLevel(LogLevel::all);
    logging::setListener([](const LogRecord& record) {
        if (record.level >= LogLevel::info || record.message.startsWith(QStringLiteral("ROAD "))) {
            logging::printLogRecord(record);
        }
    });
}

inline int runSide(int argc, char** argv) {
    useHome(QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    printShowLogLines();
    const QStringList args = app.arguments().mid(2);
    const Json ids = readJsonFile(args.value(1));
    if (args.value(0) == QLatin1String("display")) {
        return runDisplay(ids, args.value(3), args.value(4));
    }
    return runSource(ids, args.value(3), args.value(4));
}

// --- The measuring side, in the machine's namespace ----------------------------

// The namespaces, the identities file and the program's own arguments.
struct Bench {
    std::unique_ptr<test::NetNamespace> source;
    std::unique_ptr<test::NetNamespace> display;
    QTemporaryDir dir;
    QString identities;
    const QString sourceIp = QStringLiteral("10.231.10.1");
    const QString displayIp = QStringLiteral("10.231.10.2");

    bool setUp() {
        if (!test::NetNamespace::available()) {
            std::printf("needs root and the ip tool for network namespaces\n");
            return false;
        }
        source = std::make_unique<test::NetNamespace>(QStringLiteral("bns"));
        display = std::make_unique<test::NetNamespace>(QStringLiteral("bnd"));
        if (!source->ok() || !display->ok() ||
            !test::NetNamespace::link(*source, sourceIp + QStringLiteral("/24"), *display,
                                      displayIp + QStringLiteral("/24"))) {
            std::printf("could not make the namespaces\n");
            return false;
        }
        identities = dir.filePath(QStringLiteral("identities.json"));
        QFile file(identities);
        file.open(QIODevice::WriteOnly);
        const Json ids{{"display", identityToJson(createSecurityIdentity())},
                       {"source", identityToJson(createSecurityIdentity())}};
        file.write(QByteArray::fromStdString(ids.dump()));
        return true;
    }
    QStringList displaySide(const QString& home, const QString& mode) const {
        return {QStringLiteral("--bench-side"),
                QStringLiteral("display"),
                identities,
                home,
                mode,
                sourceIp};
    }
    QStringList sourceSide(const QString& home, const QString& folder) const {
        return {QStringLiteral("--bench-side"),
                QStringLiteral("source"),
                identities,
                home,
                folder,
                displayIp};
    }
};

// The value after "<name> " on the first "T" line of that name; -1 if none.
inline qint64 markOf(const test::child::ChildSide& side, const QString& name) {
    const QRegularExpression re(QStringLiteral("^T ") + name + QStringLiteral(" (\\d+)$"),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(side.output());
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The elapsedMs of every log line holding the fragment.
inline std::vector<qint64> elapsedOf(const test::child::ChildSide& side, const QString& fragment) {
    std::vector<qint64> values;
    const QRegularExpression re(QRegularExpression::escape(fragment) +
                                QStringLiteral("[^\\n]*elapsedMs=(\\d+)"));
    auto it = re.globalMatch(side.output());
    while (it.hasNext()) {
        values.push_back(it.next().captured(1).toLongLong());
    }
    return values;
}

// The milliseconds of a side's "ROUNDTRIP" lines.
inline std::vector<double> roundTripsOf(const test::child::ChildSide& side) {
    std::vector<double> values;
    const QRegularExpression re(QStringLiteral("^ROUNDTRIP ([0-9.]+)$"),
                                QRegularExpression::MultilineOption);
    auto it = re.globalMatch(side.output());
    while (it.hasNext()) {
        values.push_back(it.next().captured(1).toDouble());
    }
    return values;
}

// The "ROAD <step> atMs=<ms>" lines of a side, as (ms, step).
inline std::vector<std::pair<qint64, QString>> showStepsOf(const test::child::ChildSide& side) {
    std::vector<std::pair<qint64, QString>> steps;
    const QRegularExpression re(QStringLiteral("ROAD (.*) atMs=(\\d+)"));
    auto it = re.globalMatch(side.output());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        steps.emplace_back(m.captured(2).toLongLong(), m.captured(1));
    }
    return steps;
}

inline qint64 percentile(std::vector<qint64> values, double q) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

}  // namespace vf::bench::show
