// The display's memory over many shows: the real program in a network
// namespace of the test's own is the display, and a paired source in a
// second namespace (this test program started again with
// "--memory-source", speaking the session protocol directly) starts a
// show on it, lets it fetch what it wants, and ends it, many times in a
// row. Two sources: an honest one whose shows differ (a long list loaded
// in pages, a few photos, then the end), and a hostile one that sends the
// same short show again and again and ends each one as soon as the first
// photo went out, while the display still fetches and decodes. Whatever a
// show keeps once it has ended adds up over the shows; the display's
// resident memory after the last show must be back near what it was after
// the first few, and on the way it never holds more than its caches can.
// Needs root; skips otherwise.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/gallery/renditions/session_asset_routes.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/session/gallery_session_routes.h"
#include "app/session/session_ids.h"
#include "app/startup/ui_startup_options.h"
#include "tests/e2e/show_sides.h"
#include "tests/support/app_instance.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;
using namespace vf::test::show;

namespace {

constexpr int kSourcePort = 41288;

// How a source runs its shows.
struct ShowPattern {
    // The items of a show: more than one page of the display's first look
    // makes it load the rest of the list from the source.
    int items = 0;
    // Every show has the same items under the same ids.
    bool sameItems = false;
    // The photos the display asks for before the source ends the show.
    int assets = 0;
    // The display loaded the rest of the list before the end.
    bool wholeList = false;
    // Between the end of a show and the next create.
    int pauseMs = 0;
};

ShowPattern showPattern(const QString& name) {
    if (name == QLatin1String("repeated")) {
        return ShowPattern{10, true, 1, false, 0};
    }
    return ShowPattern{40, false, 3, true, 100};
}
constexpr int kStepTimeoutMs = 15000;
// Shows before the baseline: the caches reach their limits, the pools of
// the allocator and of the QML engine their working size.
constexpr int kWarmUpShows = 10;
// Time for what a show's end releases later (items deleted on the next
// pass of the event loop, the screen saver's answer).
constexpr int kSettleMs = 1500;
constexpr int kReadings = 3;
constexpr int kReadingGapMs = 500;
constexpr int kShows = 200;
// What the last show may leave above the baseline. A display that keeps
// nothing stays within about 10 MiB of it, above or below (the heaps'
// working size wanders); one that keeps 8 MB per show passes it after four
// shows, and 170 KiB per show pass it over the 190 shows after the
// baseline.
constexpr int kMarginKiB = 32 * 1024;
// What the display may hold above the baseline at any moment: its caches
// full (the decoded pictures, the received photos), nothing beyond them.
constexpr int kPeakMarginKiB =
    static_cast<int>((kDesktopImageCacheBytes + RenditionMemoryCache::kMaxBytes) / 1024);

// A photo as a conforming source sends it: a JPEG whose long side is the
// edge asked for, with enough detail that it is not tiny on the wire.
QByteArray photoBytes(int edge, int variant) {
    QImage image(edge, edge * 2 / 3, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((variant * 67) % 360, 160, 200));
    QPainter painter(&image);
    QRandomGenerator random(static_cast<quint32>(variant + 1));
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(random.bounded(image.width()), random.bounded(image.height()),
                         random.bounded(1, edge / 8), random.bounded(1, edge / 8),
                         QColor::fromRgb(random.generate()));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

// --- The source, inside its namespace ------------------------------------------

// One show of the source: its id, token and photos, and what the display
// has asked for so far.
struct SourceShow {
    QString id;
    QString token;
    QList<GallerySessionItem> items;
    int assetsServed = 0;
    bool restOfListServed = false;
};

class MemorySource {
  public:
    MemorySource(const StoredSecurityContext& identity, const QString& ownIp,
                 const QString& displayIp, ShowPattern pattern)
        : identity_(identity),
          displayIp_(displayIp),
          pattern_(pattern),
          client_(createPeerHttpClient(2000, identity, nullptr, 10000)) {
        server_ = std::make_unique<HttpServer>(routes(), identity);
        server_->listen(QHostAddress(ownIp), kSourcePort);
    }

    // One show from the create to the source's DELETE; false when a step
    // failed (printed as "FAILED <step>").
    QCoro::Task<bool> runShow(int number) {
        const QList<GallerySessionItem> last = show_.items;
        show_ = SourceShow{};
        show_.id = newSessionId();
        show_.token = show_.id + QStringLiteral("abcdefghijk");
        show_.items = pattern_.sameItems ? last : QList<GallerySessionItem>();
        while (show_.items.size() < pattern_.items) {
            show_.items << GallerySessionItem{newOpaqueItemId()};
        }
        if (!co_await create()) {
            child::printLine(QStringLiteral("FAILED create %1").arg(number));
            co_return false;
        }
        const auto whenFetched = [this] {
            return (show_.restOfListServed || !pattern_.wholeList) &&
                   show_.assetsServed >= pattern_.assets;
        };
        const bool fetched = co_await waitUntil(whenFetched, kStepTimeoutMs, 2);
        if (!fetched) {
            child::printLine(QStringLiteral("FAILED fetch %1 assets=%2 list=%3")
                                 .arg(number)
                                 .arg(show_.assetsServed)
                                 .arg(show_.restOfListServed));
            co_return false;
        }
        PeerRequest end;
        end.method = "DELETE";
        end.url = displayUrl(QLatin1Char('/') + show_.id);
        end.headers.set("authorization", "Bearer " + show_.token.toLatin1());
        try {
            co_await client_->send(std::move(end));
        } catch (const std::exception& e) {
            child::printLine(QStringLiteral("FAILED end %1 ").arg(number) +
                             QString::fromUtf8(e.what()));
            co_return false;
        }
        co_return true;
    }

  private:
    QUrl displayUrl(const QString& tail = {}) const {
        return QUrl(QStringLiteral("https://") + displayIp_ + QLatin1Char(':') +
                    QString::number(kPort) + kSessionRoutePath + tail);
    }

    // The create, tried again while the display is not serving yet.
    QCoro::Task<bool> create() {
        GallerySessionCreateDto body;
        body.sessionId = show_.id;
        body.pairId = kSourceRecordId;
        body.token = SessionToken(show_.token);
        body.sourcePort = kSourcePort;
        body.sourceFingerprint = identity_.certificateHash.toLower();
        body.sourceAlias = QStringLiteral("Source");
        body.sourceDeviceType = QStringLiteral("Linux");
        body.itemCount = static_cast<int>(show_.items.size());
        body.initialItems = show_.items.first(std::min(kMaxInitialItems, pattern_.items));
        body.initialPresentation.autoplay = false;
        const Json json = createBodyToJson(body);
        // The first show waits for the display's start.
        for (int attempt = 0; attempt < 300; ++attempt) {
            try {
                const PeerResponse reply =
                    co_await client_->send(PeerRequest::postJson(displayUrl(), json));
                co_return reply.status == 200;
            } catch (const PeerHttpError& e) {
                if (!e.isUnreachable() && e.status() != 409) {
                    child::printLine(QStringLiteral("CREATE ") + QString::fromUtf8(e.what()));
                    co_return false;
                }
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        }
        co_return false;
    }

    bool authorized(const HttpRequest& request) const {
        return request.params.value(QStringLiteral("sessionId")) == show_.id &&
               request.headers.value("authorization") == "Bearer " + show_.token.toLatin1();
    }

    Router routes() {
        Router router;
        const QString session = kSessionRoutePath + QStringLiteral("/<sessionId>");
        router.get(
            session + QStringLiteral("/items"),
            [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> { co_return items(r); });
        router.get(
            kSessionAssetRoutePath,
            [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> { co_return asset(r); });
        const auto ok = [this](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
            co_return authorized(r) ? jsonResponse(200, QStringLiteral("OK"))
                                    : jsonResponse(401, QStringLiteral("Invalid session token"));
        };
        router.get(session + QStringLiteral("/health"), ok);
        router.add("PUT", session + QStringLiteral("/receiver-state"), ok);
        router.add("DELETE", session, ok);
        return router;
    }

    HttpResponse items(const HttpRequest& request) {
        if (!authorized(request)) {
            return jsonResponse(401, QStringLiteral("Invalid session token"));
        }
        const qint64 offset = decimalQueryValue(request, QStringLiteral("offset")).value_or(0);
        const qint64 limit = decimalQueryValue(request, QStringLiteral("limit")).value_or(200);
        QList<GallerySessionItem> page;
        for (qint64 i = std::max<qint64>(offset, 0); i < show_.items.size() && i < offset + limit;
             ++i) {
            page << show_.items.at(i);
        }
        show_.restOfListServed =
            show_.restOfListServed || offset + page.size() >= show_.items.size();
        return jsonResponse(200, itemPageToJson(page, offset));
    }

    HttpResponse asset(const HttpRequest& request) {
        if (!authorized(request)) {
            return jsonResponse(401, QStringLiteral("Invalid session token"));
        }
        const QString id = request.params.value(QStringLiteral("opaqueId"));
        const qsizetype index =
            std::find_if(show_.items.begin(), show_.items.end(),
                         [&id](const GallerySessionItem& item) { return item.id == id; }) -
            show_.items.begin();
        if (index >= show_.items.size()) {
            return jsonResponse(404, QStringLiteral("Asset unavailable"));
        }
        const bool display =
            request.query.queryItemValue(QStringLiteral("variant")) == QLatin1String("display");
        const int edge =
            display ? request.query.queryItemValue(QStringLiteral("edge")).toInt() : 400;
        const int variant = static_cast<int>(index % 4);
        const QString key = QStringLiteral("%1/%2").arg(edge).arg(variant);
        if (!photos_.contains(key)) {
            photos_.insert(key, photoBytes(std::clamp(edge, 64, 3840), variant));
        }
        ++show_.assetsServed;
        HttpResponse response;
        response.headers.set("content-type", "image/jpeg");
        response.body = photos_.value(key);
        return response;
    }

    StoredSecurityContext identity_;
    QString displayIp_;
    ShowPattern pattern_;
    std::unique_ptr<PeerHttpClient> client_;
    std::unique_ptr<HttpServer> server_;
    SourceShow show_;
    QHash<QString, QByteArray> photos_;
};

// The least of a few readings of the resident memory: a picture being
// decoded or a collection under way at one moment does not count.
QCoro::Task<qint64> settledResidentKiB(qint64 pid) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(kSettleMs));
    qint64 least = residentKiB(pid);
    for (int i = 1; i < kReadings; ++i) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kReadingGapMs));
        least = std::min(least, residentKiB(pid));
    }
    co_return least;
}

// Runs the shows and prints the display's resident memory: "RSS show=<n>
// kib=<v>" after the warm-up (settled) and every twentieth show (as it is
// then), "RSS base=<kib> peak=<kib> end=<kib>" at the end (the last
// settled), then "DONE". The peak is the highest reading after any show.
QCoro::Task<> runShows(MemorySource* source, qint64 displayPid, ShowPattern pattern) {
    qint64 base = -1;
    qint64 peak = -1;
    for (int n = 1; n <= kShows; ++n) {
        if (!co_await source->runShow(n)) {
            QCoreApplication::exit(1);
            co_return;
        }
        const bool settle = n == kWarmUpShows || n == kShows;
        qint64 kib = 0;
        if (settle) {
            kib = co_await settledResidentKiB(displayPid);
        } else {
            kib = residentKiB(displayPid);
        }
        if (n > kWarmUpShows) {
            peak = std::max(peak, kib);
        }
        if (settle || n % 20 == 0) {
            child::printLine(QStringLiteral("RSS show=%1 kib=%2").arg(n).arg(kib));
        }
        if (n == kWarmUpShows) {
            base = kib;
        }
        if (n == kShows) {
            child::printLine(
                QStringLiteral("RSS base=%1 peak=%2 end=%3").arg(base).arg(peak).arg(kib));
        }
        if (pattern.pauseMs > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(pattern.pauseMs));
        }
    }
    child::printLine(QStringLiteral("DONE"));
    QCoreApplication::exit(0);
}

// "--memory-source <identities> <own ip> <display ip> <display pid> <pattern>"
int runSource(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const Json ids = readJsonFile(args.value(0));
    MemorySource source(identityFromJson(ids["source"]), args.value(1), args.value(2),
                        showPattern(args.value(4)));
    auto shows = runShows(&source, args.value(3).toLongLong(), showPattern(args.value(4)));
    return QCoreApplication::exec();
}

bool isSourceInvocation(int argc, char** argv) {
    return argc > 6 && qstrcmp(argv[1], "--memory-source") == 0;
}

// --- The test, in the machine's namespace -------------------------------------

}  // namespace

class TestNetnsShowMemory : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void displayMemoryReturnsAfterEveryShow_data();
    void displayMemoryReturnsAfterEveryShow();

  private:
    QTemporaryDir dir_;
    QString identitiesPath_;
    StoredSecurityContext display_, source_;
};

void TestNetnsShowMemory::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
    if (!QFile::exists(AppInstance::programPath())) {
        VF_SKIP_MISSING("lumenhost is not built");
    }
    display_ = createSecurityIdentity();
    source_ = createSecurityIdentity();
    identitiesPath_ = dir_.filePath(QStringLiteral("identities.json"));
    QFile file(identitiesPath_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const Json ids{{"display", identityToJson(display_)}, {"source", identityToJson(source_)}};
    file.write(QByteArray::fromStdString(ids.dump()));
}

void TestNetnsShowMemory::displayMemoryReturnsAfterEveryShow_data() {
    QTest::addColumn<QString>("pattern");
    QTest::newRow("shows that differ") << QStringLiteral("differing");
    QTest::newRow("one short show repeated, ended at the first photo")
        << QStringLiteral("repeated");
}

void TestNetnsShowMemory::displayMemoryReturnsAfterEveryShow() {
    QFETCH(QString, pattern);
    const QString sourceIp = QStringLiteral("10.231.14.1");
    const QString displayIp = QStringLiteral("10.231.14.2");
    NetNamespace sourceNs(QStringLiteral("mems"));
    NetNamespace displayNs(QStringLiteral("memd"));
    QVERIFY(sourceNs.ok() && displayNs.ok());
    QVERIFY(NetNamespace::link(sourceNs, sourceIp + QStringLiteral("/24"), displayNs,
                               displayIp + QStringLiteral("/24")));

    InstanceSettings settings{QStringLiteral("Living room"), false, false, std::nullopt};
    FavoriteDevice record = pairedRecord(source_, sourceIp, kSourceRecordId, kDisplayRecordId,
                                         QStringLiteral("Source"));
    record.port = kSourcePort;
    settings.devices << record;
    AppInstance display(displayNs, settings, display_);
    QVERIFY(display.start());

    child::ChildSide source(sourceNs, {QStringLiteral("--memory-source"), identitiesPath_, sourceIp,
                                       displayIp, QString::number(display.processId()), pattern});
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), kShows * 2000 + 60000) >= 0,
             qPrintable(source.output() + display.output()));
    // Every show reached the display and ended there.
    QCOMPARE(display.output().count(QStringLiteral("[Gallery] START incoming")), kShows);
    QCOMPARE(display.output().count(QStringLiteral("[Gallery] STOP incoming")), kShows);
    // And each end released what its show had fetched.
    QCOMPARE(display.output().count(QStringLiteral("[Gallery] SUMMARY")), kShows);
    for (const QString& reading : source.output().split(QLatin1Char('\n'))) {
        if (reading.startsWith(QLatin1String("RSS show="))) {
            qInfo("%s", qPrintable(reading));
        }
    }
    const QString line = reportLine(source.output(), QStringLiteral("RSS base="));
    const int base = reportValue(line, QStringLiteral("base"));
    const int peak = reportValue(line, QStringLiteral("peak"));
    const int end = reportValue(line, QStringLiteral("end"));
    QVERIFY2(base > 0 && peak > 0 && end > 0, qPrintable(source.output()));
    qInfo("display RSS after %d shows: %d KiB, after %d: %d KiB (%+.1f KiB per show), peak %d KiB",
          kWarmUpShows, base, kShows, end,
          static_cast<double>(end - base) / (kShows - kWarmUpShows), peak);
    QVERIFY2(end - base < kMarginKiB, qPrintable(source.output()));
    QVERIFY2(peak - base < kPeakMarginKiB, qPrintable(source.output()));
}

int main(int argc, char** argv) {
    if (isSourceInvocation(argc, argv)) {
        return runSource(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsShowMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_show_memory.moc"
