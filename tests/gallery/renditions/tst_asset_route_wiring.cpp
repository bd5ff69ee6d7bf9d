// The application's server serves the photo route of an outgoing show with
// the application's own renditions, cache folder and network log.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "app/base/network_log.h"
#include "app/base/package_info.h"
#include "app/gallery/renditions/rendition_memory_cache.h"
#include "app/identity/security_identity.h"
#include "app/session/gallery_session_notifier.h"
#include "tests/support/https_test_client.h"
#include "tests/support/instance_harness.h"
#include "tests/support/rendition_photos.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/test_helpers.h"

using namespace vf;

class TestAssetRouteWiring : public QObject {
    Q_OBJECT
  private slots:
    void serverServesTheOutgoingShowPhotos();
};

void TestAssetRouteWiring::serverServesTheOutgoingShowPhotos() {
    test::TemporaryHome home;
    test::LogCapture quiet(LogLevel::warning);
    test::Instance instance(createSecurityIdentity());
    const int port = instance.start(QStringLiteral("Source"));
    QVERIFY(port > 0);

    const QString path = QDir(home.path()).filePath(QStringLiteral("beach.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(test::encodeJpeg(test::markedPicture(QSize(1600, 1200))));
    file.close();
    GalleryItem item;
    item.displayName = QStringLiteral("beach.jpg");
    item.path = path;
    OutgoingGallerySession outgoing;
    outgoing.sessionId = QStringLiteral("0123456789abcdef0123456789abcdef");
    outgoing.token = SessionToken(QStringLiteral("secret"));
    outgoing.itemsById = OpaqueItemMap({{QStringLiteral("ab").repeated(16), item}});
    outgoing.items = {item};
    GallerySessionNotifier& sessions = instance.container.read(gallerySessionProvider);
    test::publishSessions(sessions, GallerySessionState{outgoing, std::nullopt, std::nullopt});

    const auto get = [port](const QByteArray& authorization) {
        test::RawHttpsClient client;
        if (!client.connectTo(quint16(port))) {
            return std::optional<test::RawResponse>();
        }
        client.send(
            "GET /tarnwell/lumora/gallery/session/0123456789abcdef0123456789abcdef/"
            "assets/abababababababababababababababab?variant=display&edge=1280 "
            "HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
            authorization + "\r\n\r\n");
        return client.readResponse(30000);
    };
    const auto refused = get("Bearer wrong");
    QVERIFY(refused);
    QCOMPARE(refused->status, 401);
    const auto served = get("Bearer secret");
    QVERIFY(served);
    QCOMPARE(served->status, 200);
    QCOMPARE(QImage::fromData(served->body).size(), QSize(1280, 960));
    QCOMPARE(instance.container.read(renditionMemoryCacheProvider).size(), 1);
    const NetworkLog& log = instance.container.read(networkLogProvider).state();
    QVERIFY(!log.isEmpty());
    QVERIFY2(log.last().log.startsWith(QStringLiteral("[Gallery] SEND display@1280 ")),
             qPrintable(log.last().log));
    // The rendition file lands in the application's cache folder.
    QTRY_VERIFY(QDir(applicationCacheDir() + QStringLiteral("/gallery_renditions"))
                    .entryList({QStringLiteral("*.jpg")})
                    .size() == 1);

    test::publishSessions(sessions, GallerySessionState{});
    QCOMPARE(instance.container.read(renditionMemoryCacheProvider).size(), 0);
    const auto ended = get("Bearer secret");
    QVERIFY(ended);
    QCOMPARE(ended->status, 401);
}

QTEST_GUILESS_MAIN(TestAssetRouteWiring)
#include "tst_asset_route_wiring.moc"
