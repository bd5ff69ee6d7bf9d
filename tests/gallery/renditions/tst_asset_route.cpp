// The photo route of an outgoing show, served over loopback TLS from a
// scripted show of three photos made at test time.
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/gallery/renditions/session_asset_routes.h"
#include "app/identity/security_identity.h"
#include "app/net/http/router.h"
#include "app/session/session_log.h"
#include "app/session/session_token_check.h"
#include "tests/support/exif_jpeg.h"
#include "tests/support/https_test_client.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/rendition_rig.h"
#include "tests/support/skip_missing.h"

using namespace vf;

namespace {

const QString kSession = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kToken = QStringLiteral("tok-3f9a");
const QString kLandscape = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kRotated = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kSmall = QStringLiteral("cccccccccccccccccccccccccccccccc");

QString assetPath(const QString& session, const QString& id, const QString& query) {
    return QStringLiteral("/tarnwell/lumora/gallery/session/") + session +
           QStringLiteral("/assets/") + id + query;
}

QString messageOf(const test::RawResponse& response) {
    return QJsonDocument::fromJson(response.body)
        .object()
        .value(QStringLiteral("message"))
        .toString();
}

}  // namespace

class TestAssetRoute : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routeTable_data();
    void routeTable();
    void servesJpegWithExactlyTheThreeHeaders();
    void renditionSizes_data();
    void renditionSizes();
    void rotatedPhotoIsServedUpright();
    void sendLineInTheNetworkLog();
    void endedShowRefusesTheToken();
    void curlWithABearerToken();
    void emptyTokenNeverAuthorizes();
    void logTexts_data();
    void logTexts();

  private:
    std::optional<test::RawResponse> get(const QString& path,
                                         const QByteArray& authorization = "Bearer tok-3f9a");

    StoredSecurityContext identity_;
    QByteArray landscapeJpeg_, rotatedJpeg_, smallJpeg_;
    std::unique_ptr<test::RenditionRig> rig_;
    std::unique_ptr<SessionAssetRoutes> routes_;
    std::unique_ptr<test::LoopbackHttpsServer> http_;
};

void TestAssetRoute::initTestCase() {
    identity_ = createSecurityIdentity();
    landscapeJpeg_ = test::encodeJpeg(test::markedPicture(QSize(4000, 3000)));
    // 24 megapixels stored landscape, to be shown turned a quarter clockwise.
    rotatedJpeg_ =
        test::withExifOrientation(test::encodeJpeg(test::markedPicture(QSize(6000, 4000)), 80), 6);
    smallJpeg_ = test::encodeJpeg(test::markedPicture(QSize(1000, 800)));
}

void TestAssetRoute::init() {
    rig_ = std::make_unique<test::RenditionRig>();
    rig_->startOutgoingShow(
        {{kLandscape, rig_->writePhoto(QStringLiteral("landscape.jpg"), landscapeJpeg_)},
         {kRotated, rig_->writePhoto(QStringLiteral("rotated.jpg"), rotatedJpeg_)},
         {kSmall, rig_->writePhoto(QStringLiteral("small.jpg"), smallJpeg_)}},
        kSession, kToken);
    test::RenditionRig* rig = rig_.get();
    routes_ = std::make_unique<SessionAssetRoutes>(
        [rig]() -> GallerySessionNotifier& { return *rig->sessions; },
        [rig]() -> GalleryRenditions& { return *rig->renditions; });
    Router router;
    routes_->registerRoutes(router, RouteSetup{});
    http_ = std::make_unique<test::LoopbackHttpsServer>(std::move(router), identity_);
}

void TestAssetRoute::cleanup() {
    http_.reset();
    routes_.reset();
    rig_.reset();
}

std::optional<test::RawResponse> TestAssetRoute::get(const QString& path,
                                                     const QByteArray& authorization) {
    test::RawHttpsClient client;
    if (!client.connectTo(http_->port())) {
        return std::nullopt;
    }
    QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!authorization.isEmpty()) {
        request += "Authorization: " + authorization + "\r\n";
    }
    client.send(request + "\r\n");
    return client.readResponse(60000);
}

void TestAssetRoute::routeTable_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // empty: a JPEG

    const QString thumb = QStringLiteral("?variant=thumbnail");
    const QByteArray good = "Bearer tok-3f9a";
    QTest::newRow("no token") << kSession << kSmall << thumb << QByteArray() << 401
                              << QStringLiteral("Invalid session token");
    QTest::newRow("wrong token") << kSession << kSmall << thumb << QByteArray("Bearer tok-3f9b")
                                 << 401 << QStringLiteral("Invalid session token");
    QTest::newRow("lower-case scheme")
        << kSession << kSmall << thumb << QByteArray("bearer tok-3f9a") << 401
        << QStringLiteral("Invalid session token");
    QTest::newRow("two blanks") << kSession << kSmall << thumb << QByteArray("Bearer  tok-3f9a")
                                << 401 << QStringLiteral("Invalid session token");
    QTest::newRow("other session")
        << QStringLiteral("ffffffffffffffffffffffffffffffff") << kSmall << thumb << good << 401
        << QStringLiteral("Invalid session token");
    QTest::newRow("31 hex digits") << kSession << kSmall.left(31) << thumb << good << 400
                                   << QStringLiteral("Invalid asset ID");
    QTest::newRow("33 hex digits") << kSession << kSmall + QLatin1Char('c') << thumb << good << 400
                                   << QStringLiteral("Invalid asset ID");
    QTest::newRow("not hex") << kSession << QStringLiteral("g").repeated(32) << thumb << good << 400
                             << QStringLiteral("Invalid asset ID");
    QTest::newRow("Display") << kSession << kSmall << QStringLiteral("?variant=Display&edge=1920")
                             << good << 400 << QStringLiteral("Invalid asset variant");
    QTest::newRow("no variant") << kSession << kSmall << QString() << good << 400
                                << QStringLiteral("Invalid asset variant");
    QTest::newRow("display without edge")
        << kSession << kSmall << QStringLiteral("?variant=display") << good << 400
        << QStringLiteral("Invalid display edge");
    QTest::newRow("display at 2000")
        << kSession << kSmall << QStringLiteral("?variant=display&edge=2000") << good << 400
        << QStringLiteral("Invalid display edge");
    QTest::newRow("display at 1920")
        << kSession << kSmall << QStringLiteral("?variant=display&edge=1920") << good << 200
        << QString();
    QTest::newRow("thumbnail at any edge")
        << kSession << kSmall << QStringLiteral("?variant=thumbnail&edge=77") << good << 200
        << QString();
    QTest::newRow("thumbnail without edge")
        << kSession << kSmall << thumb << good << 200 << QString();
    QTest::newRow("unknown id") << kSession << QStringLiteral("d").repeated(32) << thumb << good
                                << 404 << QStringLiteral("Asset unavailable");
    QTest::newRow("known id in upper case") << kSession << kSmall.toUpper() << thumb << good << 404
                                            << QStringLiteral("Asset unavailable");
}

void TestAssetRoute::routeTable() {
    QFETCH(QString, session);
    QFETCH(QString, id);
    QFETCH(QString, query);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    QFETCH(QString, message);

    const auto response = get(assetPath(session, id, query), authorization);
    QVERIFY(response);
    QCOMPARE(response->status, status);
    if (message.isEmpty()) {
        QCOMPARE(response->header("content-type"), std::optional<QByteArray>("image/jpeg"));
        QVERIFY(!QImage::fromData(response->body, "JPEG").isNull());
    } else {
        QCOMPARE(messageOf(*response), message);
        QVERIFY(rig_->networkLines.isEmpty());
    }
}

void TestAssetRoute::servesJpegWithExactlyTheThreeHeaders() {
    const auto response =
        get(assetPath(kSession, kSmall, QStringLiteral("?variant=display&edge=1280")));
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(response->header("content-type"), std::optional<QByteArray>("image/jpeg"));
    QCOMPARE(response->header("cache-control"), std::optional<QByteArray>("no-store"));
    QCOMPARE(response->header("x-content-type-options"), std::optional<QByteArray>("nosniff"));
    QVERIFY(response->body.startsWith("\xFF\xD8"));
}

void TestAssetRoute::renditionSizes_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("quality");
    QTest::newRow("4000x3000 thumbnail")
        << kLandscape << QStringLiteral("?variant=thumbnail") << QSize(256, 192) << 75;
    QTest::newRow("4000x3000 at 1920")
        << kLandscape << QStringLiteral("?variant=display&edge=1920") << QSize(1920, 1440) << 85;
    QTest::newRow("1000x800 at 1920 kept")
        << kSmall << QStringLiteral("?variant=display&edge=1920") << QSize(1000, 800) << 85;
    QTest::newRow("1000x800 thumbnail")
        << kSmall << QStringLiteral("?variant=thumbnail&edge=3840") << QSize(256, 205) << 75;
}

void TestAssetRoute::renditionSizes() {
    QFETCH(QString, id);
    QFETCH(QString, query);
    QFETCH(QSize, size);
    QFETCH(int, quality);
    const auto response = get(assetPath(kSession, id, query));
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(QImage::fromData(response->body, "JPEG").size(), size);
    QCOMPARE(test::jpegQuality(response->body), std::optional<int>(quality));
}

void TestAssetRoute::rotatedPhotoIsServedUpright() {
    const auto response =
        get(assetPath(kSession, kRotated, QStringLiteral("?variant=display&edge=1920")));
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    const QImage image = QImage::fromData(response->body, "JPEG");
    QCOMPARE(image.size(), QSize(1280, 1920));
    // Turned a quarter clockwise, the stored top-left marker is top-right.
    QVERIFY(test::isRed(image.pixel(image.width() - 20, 20)));
    QVERIFY(!test::isRed(image.pixel(20, 20)));
    QVERIFY(!test::isRed(image.pixel(image.width() - 20, image.height() - 20)));
}

void TestAssetRoute::sendLineInTheNetworkLog() {
    const auto response =
        get(assetPath(kSession, kLandscape, QStringLiteral("?variant=display&edge=1920")));
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(rig_->networkLines.size(), 1);
    const QString expected = QStringLiteral("[Gallery] SEND display@1920 ") +
                             QString::number(qRound(response->body.size() / 1024.0)) +
                             QStringLiteral(" KB \"landscape.jpg\"");
    QVERIFY2(response->body.size() >= 1024, "a 1920 picture is more than a kilobyte");
    QCOMPARE(rig_->networkLines.first(), expected);
    QCOMPARE(rig_->renditions->counters().sentCount, 1);
    QCOMPARE(rig_->renditions->counters().sentBytes, response->body.size());
}

void TestAssetRoute::endedShowRefusesTheToken() {
    QCOMPARE(get(assetPath(kSession, kSmall, QStringLiteral("?variant=thumbnail")))->status, 200);
    rig_->endShows();
    const auto response = get(assetPath(kSession, kSmall, QStringLiteral("?variant=thumbnail")));
    QVERIFY(response);
    QCOMPARE(response->status, 401);
    QCOMPARE(messageOf(*response), QStringLiteral("Invalid session token"));
    QCOMPARE(rig_->memory->size(), 0);
}

void TestAssetRoute::curlWithABearerToken() {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        VF_SKIP_MISSING("curl is not installed");
    }
    QProcess process;
    const QString url = QStringLiteral("https://127.0.0.1:%1").arg(http_->port()) +
                        assetPath(kSession, kLandscape, QStringLiteral("?variant=thumbnail"));
    process.start(curl,
                  {QStringLiteral("-k"), QStringLiteral("-s"), QStringLiteral("-D"),
                   QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                   QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken, url});
    // The server runs on this thread's event loop: wait without blocking it.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
    const QString headers = QString::fromLatin1(process.readAllStandardOutput());
    QVERIFY2(headers.startsWith(QStringLiteral("HTTP/1.1 200")), qPrintable(headers));
    QVERIFY(headers.contains(QStringLiteral("content-type: image/jpeg\r\n"), Qt::CaseInsensitive));
    QVERIFY(headers.contains(QStringLiteral("cache-control: no-store\r\n"), Qt::CaseInsensitive));
    QVERIFY(headers.contains(QStringLiteral("x-content-type-options: nosniff\r\n"),
                             Qt::CaseInsensitive));
    QCOMPARE(rig_->networkLines.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\[Gallery\\] SEND thumbnail@256 \\d+ KB "
                                              "\"landscape.jpg\"$"))
                .match(rig_->networkLines.first())
                .hasMatch());
}

void TestAssetRoute::emptyTokenNeverAuthorizes() {
    // A header value is trimmed on the wire, so an empty token only reaches
    // the check from inside; it still authorizes nothing.
    GallerySessionState state;
    state.outgoing.emplace();
    state.outgoing->sessionId = kSession;
    QVERIFY(!isOutgoingSessionAuthorized(state, kSession, QString()));
    state.outgoing->token = SessionToken(kToken);
    QVERIFY(isOutgoingSessionAuthorized(state, kSession, kToken));
    QVERIFY(!isOutgoingSessionAuthorized(state, kSession, std::nullopt));
}

void TestAssetRoute::logTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("beach.jpg") << 812LL
                           << QStringLiteral("812 B \"beach.jpg\"");
    QTest::newRow("kilobytes rounded")
        << QStringLiteral("a") << 1536LL << QStringLiteral("2 KB \"a\"");
    QTest::newRow("megabytes") << QStringLiteral("a") << 2'516'582LL
                               << QStringLiteral("2.4 MB \"a\"");
    QTest::newRow("gigabytes") << QStringLiteral("a") << 1'181'116'006LL
                               << QStringLiteral("1.1 GB \"a\"");
    QTest::newRow("line breaks become one blank")
        << QStringLiteral("two\r\n\nlines") << 1LL << QStringLiteral("1 B \"two lines\"");
    QTest::newRow("cut at 60") << QStringLiteral("x").repeated(61) << 1LL
                               << QStringLiteral("1 B \"") + QStringLiteral("x").repeated(57) +
                                      QStringLiteral("...\"");
    // A terminal escape from a file name never reaches a log line.
    QTest::newRow("escape") << QStringLiteral("a\x1b[2Jb") << 1LL
                            << QStringLiteral("1 B \"a [2Jb\"");
}

void TestAssetRoute::logTexts() {
    QFETCH(QString, name);
    QFETCH(qint64, bytes);
    QFETCH(QString, line);
    GalleryItem item;
    item.displayName = name;
    QCOMPARE(
        formatByteSize(bytes) + QStringLiteral(" \"") + galleryItemLogName(item) + QLatin1Char('"'),
        line);
}

QTEST_GUILESS_MAIN(TestAssetRoute)
#include "tst_asset_route.moc"
