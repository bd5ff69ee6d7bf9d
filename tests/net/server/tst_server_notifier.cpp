/*
 * Starts real HTTPS servers on the loopback address and judges ServerNotifier by its state, its
 * log lines and the replies a PeerHttpClient receives. Tests build their own App, whose container
 * holds an in-memory store and the identity created once for the run, so settings do not pass from
 * one test to another. The usual path is freePort(), start() and then fetch() on an address of
 * that port. Overrides, route sets, hooks and stored settings are put in place before the step
 * that uses them, which in most tests is the start.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "app/identity/security_identity.h"
#include "app/net/api/remote_api_routes.h"
#include "app/net/discovery/this_device.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/server/server_notifier.h"
#include "app/settings/persistence_service.h"
#include "app/settings/security_context_notifier.h"
#include "app/settings/settings_notifier.h"
#include "app/startup/app_services.h"
#include "app/startup/provider_parts.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Port 0 lets the system choose a free port. The probe closes when it goes out of scope, so the
// server under test can bind the number, but nothing reserves it in between.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Binds the same loopback address that the servers use, so it tells whether a stopped or failed
// server has really let go of its port. The probe gives the port back on return.
bool portIsFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// Lets a test play a change of network. Setting first alone is not noticed: the test has to emit
// changed(), inherited from the base class, afterwards.
class FakeAddresses : public LocalAddressesSource {
  public:
    QString first;
    QString firstAddress() const override { return first; }
};

// An application container with an in-memory settings store and a fixed
// identity; its server listens on 127.0.0.1 only.
struct App {
    // Ownership passes to the persistence service in the constructor. This pointer is kept only so
    // that tests can put settings into the store, and it must not be deleted here or used after
    // the container is gone.
    test::MemoryStore* store = new test::MemoryStore;
    AppContainer container;

    // The overrides are made before anything is read from the container, so the first service that
    // needs one of them already gets the replacement.
    explicit App(const StoredSecurityContext& identity) {
        container.override(persistenceProvider,
                           std::make_shared<PersistenceService>(
                               std::unique_ptr<KeyValueStore>(store), test::noLocale()));
        // No fixed values are set here, yet the expected replies name Linux as model and type, so
        // they depend on what loadDeviceRawInfo() finds on the machine.
        container.override(deviceRawInfoProvider,
                           std::make_shared<DeviceInfo>(loadDeviceRawInfo()));
        container.override(securityContextProvider,
                           std::make_shared<SecurityContextNotifier>(identity));
    }
    // Setting the address on each access means that no test can start a server on another
    // interface by forgetting it. Some tests call this for that effect alone, before other code
    // starts the server.
    ServerNotifier& server() {
        ServerNotifier& s = container.read(serverProvider);
        s.setListenAddress(QHostAddress::LocalHost);
        return s;
    }
};

// Waits until the start has ended. The result is empty when a server is already running, while a
// failed start throws out of this call. The port is an int so that tests can pass numbers outside
// the valid range.
std::optional<ServerState> start(App& app, const QString& alias, int port) {
    return test::runTask(app.server().startServerOnPort(alias, port));
}

// The query is given without its question mark. Left empty, it adds nothing to the address.
QUrl infoUrl(int port, const QString& query = {}) {
    QUrl url(apiRouteUrl(ApiRoute::info, QStringLiteral("127.0.0.1"), port));
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

// The status and body of a request, whatever the status.
std::pair<int, QByteArray> fetch(QCoro::Task<PeerResponse> task) {
    // The client may report a reply as a PeerHttpError that carries the response. Both ways are
    // brought to the same pair, so tests can compare a 404 just like a 200.
    try {
        const PeerResponse r = test::runTask(std::move(task));
        return {r.status, r.body};
    } catch (const PeerHttpError& e) {
        if (e.response()) {
            return {e.response()->status, e.response()->body};
        }
        // There was no reply at all. The status -1 matches no HTTP status, and the error text in
        // place of the body explains a failed comparison.
        return {-1, QByteArray(e.what())};
    }
}

}  // namespace

class TestServerNotifier : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void startsAndServesInfo();
    void infoWhenNotDiscoverable();
    void infoAnnounce_data();
    void infoAnnounce();
    void aliasIsTrimmedOrDefaulted();
    void portOutOfRangeServesOnDefault_data();
    void portOutOfRangeServesOnDefault();
    void startWhileRunningReturnsNone();
    void portInUseFailsCleanly();
    void readinessFailureClosesServer();
    void stopAndRestart();
    void overlappingStartsMakeOneServer();
    void discoveryHooks();
    void notifyRoute_data();
    void notifyRoute();
    void thisDeviceFollowsAddressesAndServer();
    void appServicesStartServerOrReportFailure();

  private:
    // Created once and reused, because tests compare its certificate hash with the fingerprint
    // that the server reports.
    StoredSecurityContext identity_;
    std::unique_ptr<PeerHttpClient> client_;
};

void TestServerNotifier::initTestCase() {
    // Runs once before the first test, unlike init(), which runs before each test and each data
    // row.
    identity_ = createSecurityIdentity();
}

void TestServerNotifier::init() {
    // The client gets an empty security context and not identity_, so it does not present itself
    // as the device under test. A new client for each run also keeps no connection to a server
    // that has been stopped.
    client_ = createPeerHttpClient(2000, StoredSecurityContext{}, nullptr, 5000);
}

void TestServerNotifier::startsAndServesInfo() {
    test::LogCapture log;
    App app(identity_);
    const quint16 port = freePort();
    // The spy has to exist before the start, or it would miss the signal.
    QSignalSpy changed(&app.server(), &ServerNotifier::changed);
    const auto state = start(app, QStringLiteral("Den"), port);
    QVERIFY(state);
    QCOMPARE(state->port, int(port));
    QCOMPARE(app.server().state(), state);
    // Exactly one signal for a start: listeners hear of the finished server and not of steps in
    // between.
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains(QStringLiteral("[Server] Starting server...")));
    QVERIFY(log.contains(QStringLiteral("[Server] Server started. (Port: ") +
                         QString::number(port) + QStringLiteral(", HTTPS only)")));

    const auto [status, body] = fetch(client_->get(infoUrl(port)));
    QCOMPARE(status, 200);
    // The whole text is compared, which fixes the order of the keys and shows that the fingerprint
    // is the hash of the server's own certificate.
    QCOMPARE(QString::fromUtf8(body),
             QStringLiteral(
                 R"({"alias":"Den","deviceModel":"Linux","deviceType":"linux","fingerprint":")") +
                 identity_.certificateHash + QStringLiteral(R"(","port":)") +
                 QString::number(port) + QStringLiteral(R"(,"version":"K10"})"));
    // A caller that sends the server's own fingerprint as deviceId is this same device, and it is
    // told so with 412 instead of a description.
    const auto self =
        fetch(client_->get(infoUrl(port, QStringLiteral("deviceId=") + identity_.certificateHash)));
    QCOMPARE(self.first, 412);
    QCOMPARE(self.second, QByteArray(R"({"message":"Self-discovered"})"));
    // The own fingerprint in upper case is somebody else's.
    const auto upper = fetch(client_->get(
        infoUrl(port, QStringLiteral("deviceId=") + identity_.certificateHash.toUpper())));
    QCOMPARE(upper.first, 200);
    PeerRequest head = PeerRequest::get(infoUrl(port));
    head.method = "HEAD";
    // Sent without fetch(), because that drops the headers which are checked below.
    const PeerResponse headReply = test::runTask(client_->send(head));
    QCOMPARE(headReply.status, 200);
    QVERIFY(headReply.body.isEmpty());
    // The length has to be that of the body a GET would bring, although the reply to HEAD has no
    // body.
    QCOMPARE(headReply.headers.value("content-length"),
             std::optional<QByteArray>(QByteArray::number(body.size())));
    // Another method on the info path matches no route.
    const auto post = fetch(client_->send(PeerRequest::post(infoUrl(port))));
    QCOMPARE(post.first, 404);
    QCOMPARE(post.second, QByteArray("Route not found"));
}

void TestServerNotifier::infoWhenNotDiscoverable() {
    App app(identity_);
    // Set before the start, so the readiness check already runs against a hidden device. It passes
    // because the test for the own fingerprint comes before the test for being discoverable.
    app.server().context().setDiscoverableSource([] { return false; });
    const auto state = start(app, QStringLiteral("Den"), freePort());
    QVERIFY(state);  // the readiness check still sees 412
    const auto other = fetch(client_->get(infoUrl(state->port)));
    // A request without the own fingerprint is answered as if nothing were there.
    QCOMPARE(other.first, 404);
    QCOMPARE(other.second, QByteArray(R"({"message":"Not available"})"));
}

void TestServerNotifier::infoAnnounce_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("announced");  // "ip port fingerprint", or empty: none
    // The word own stands for the server's port, which is not known until the test runs. Without a
    // port in the query, the announced port is that one.
    QTest::newRow("own port") << QStringLiteral("announce=true&deviceId=PeerFp")
                              << QStringLiteral("127.0.0.1 own PeerFp");
    // A value of 1 counts like true. The dash shows that no deviceId was sent.
    QTest::newRow("given port") << QStringLiteral("announce=1&port=8443")
                                << QStringLiteral("127.0.0.1 8443 -");
    // An unusable port cancels the announcement; it does not fall back to the own port.
    QTest::newRow("port word") << QStringLiteral("announce=true&port=abc") << QString();
    QTest::newRow("port 0") << QStringLiteral("announce=true&port=0") << QString();
    // A port alone is no announcement.
    QTest::newRow("no announce") << QStringLiteral("port=8443") << QString();
}

void TestServerNotifier::infoAnnounce() {
    QFETCH(QString, query);
    QFETCH(QString, announced);
    App app(identity_);
    QStringList calls;
    // Built by hand from the app's context and parts, because the handler has to be set on the
    // object before the server takes ownership of it.
    auto routes =
        std::make_unique<RemoteApiRoutes>(app.server().context(), remoteApiParts(app.container));
    routes->setAnnounceHandler([&calls](QString ip, int port, std::optional<QString> fp) {
        calls << ip + QLatin1Char(' ') + QString::number(port) + QLatin1Char(' ') +
                     fp.value_or(QStringLiteral("-"));
    });
    // Removes the sets already there, so that this one, with the recording handler, answers the
    // info route. It also serves the readiness check during the start.
    app.server().clearRouteSets();
    app.server().addRouteSet(std::move(routes));
    const auto state = start(app, QStringLiteral("Den"), freePort());
    QVERIFY(state);
    // The caller gets its description even when the announcement is ignored.
    QCOMPARE(fetch(client_->get(infoUrl(state->port, query))).first, 200);
    announced.replace(QStringLiteral("own"), QString::number(state->port));
    // Comparing the whole list also shows that the readiness request of the start did not count as
    // an announcement.
    QCOMPARE(calls, announced.isEmpty() ? QStringList() : QStringList{announced});
}

void TestServerNotifier::aliasIsTrimmedOrDefaulted() {
    App app(identity_);
    // Spaces and tabs at both ends are removed before the name is stored in the state.
    QCOMPARE(start(app, QStringLiteral("  Den \t"), freePort())->alias, QStringLiteral("Den"));
    // Without this stop the next start would return nothing, because a server would still be
    // running.
    test::runTask(app.server().stopServer());
    // A name that is empty after trimming is replaced by the default name, and the check on the
    // reply shows that peers see it too.
    const auto state = start(app, QStringLiteral("   "), freePort());
    QCOMPARE(state->alias, QStringLiteral("My Device"));
    const auto [status, body] = fetch(client_->get(infoUrl(state->port)));
    QVERIFY(body.contains(R"("alias":"My Device")"));
}

void TestServerNotifier::portOutOfRangeServesOnDefault_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("expected");
    // Numbers outside 1 to 65535 do not fail the start but lead to port 41287. The last row shows
    // that the upper limit itself is kept.
    QTest::newRow("0") << 0 << 41287;
    QTest::newRow("-1") << -1 << 41287;
    QTest::newRow("70000") << 70000 << 41287;
    QTest::newRow("65535") << 65535 << 65535;
}

void TestServerNotifier::portOutOfRangeServesOnDefault() {
    QFETCH(int, port);
    QFETCH(int, expected);
    // These ports are fixed by the rows, so freePort() cannot help. A port taken by another
    // program says nothing about the server, hence the skip.
    if (!portIsFree(static_cast<quint16>(expected))) {
        QSKIP("the port is taken on this machine");
    }
    App app(identity_);
    const auto state = start(app, QStringLiteral("Den"), port);
    QCOMPARE(state->port, expected);
    // The state could name a port that is not in use, so the port of the listening server is
    // compared as well.
    QCOMPARE(state->httpServer->port(), quint16(expected));
}

void TestServerNotifier::startWhileRunningReturnsNone() {
    test::LogCapture log;
    App app(identity_);
    const auto first = start(app, QStringLiteral("Den"), freePort());
    QVERIFY(first);
    // A second start is refused with an empty result and not with an exception.
    QVERIFY(!start(app, QStringLiteral("Other"), freePort()));
    QVERIFY(log.contains(QStringLiteral("Server already running.")));
    // The refused call must leave the first server's state as it was, and the request below shows
    // that the server still answers.
    QCOMPARE(app.server().state(), first);
    QCOMPARE(fetch(client_->get(infoUrl(first->port))).first, 200);
}

void TestServerNotifier::portInUseFailsCleanly() {
    test::LogCapture log;
    // Keeps listening until the end of the test, so its port stays taken throughout.
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
    App app(identity_);
    QVERIFY_THROWS_EXCEPTION(HttpServerError,
                             start(app, QStringLiteral("Den"), blocker.serverPort()));
    // A failed start leaves no state behind, and the log must not claim that the server started.
    QVERIFY(!app.server().state());
    QVERIFY(!log.contains(QStringLiteral("Server started.")));
    // The notifier is not left half-started: another port works.
    QVERIFY(start(app, QStringLiteral("Den"), freePort()));
}

void TestServerNotifier::readinessFailureClosesServer() {
    App app(identity_);
    // The start ends with a request to the server's own info route. With no routes it gets a 404,
    // so a server that listens but does not answer properly counts as failed.
    app.server().clearRouteSets();  // no info route: the check sees 404
    const quint16 port = freePort();
    try {
        start(app, QStringLiteral("Den"), port);
        QFAIL("the start did not fail");
    } catch (const ServerReadinessError& e) {
        QCOMPARE(
            QString::fromUtf8(e.what()),
            QStringLiteral(
                "HTTPS server did not become ready: Unexpected HTTPS readiness response: 404"));
        // The exception carries the address that was asked, with the port and path of this server.
        QCOMPARE(e.address().port(), int(port));
        QCOMPARE(e.address().path(), QStringLiteral("/tarnwell/lumora/info"));
    }
    QVERIFY(!app.server().state());
    // The server was already listening when the check failed, so the failure path has to close it.
    // Otherwise the port would still be taken here.
    QVERIFY(portIsFree(port));
}

void TestServerNotifier::stopAndRestart() {
    test::LogCapture log;
    App app(identity_);
    test::runTask(app.server().stopServer());  // nothing runs: no failure
    const quint16 port = freePort();
    QVERIFY(start(app, QStringLiteral("Den"), port));
    test::runTask(app.server().stopServer());
    QVERIFY(!app.server().state());
    QVERIFY(log.contains(QStringLiteral("Stopping server...")));
    QVERIFY(log.contains(QStringLiteral("Server stopped.")));
    // The port is free as soon as the stop has ended, without any further wait.
    QVERIFY(portIsFree(port));
    const quint16 other = freePort();
    // Nothing is running at this point, so a restart also works as a plain start, here with a new
    // name and port.
    const auto restarted =
        test::runTask(app.server().restartServerOnPort(QStringLiteral("Renamed"), other));
    QCOMPARE(restarted->alias, QStringLiteral("Renamed"));
    QCOMPARE(restarted->port, int(other));
    const auto [status, body] = fetch(client_->get(infoUrl(other)));
    QVERIFY(body.contains(R"("alias":"Renamed")"));
}

void TestServerNotifier::overlappingStartsMakeOneServer() {
    App app(identity_);
    // Both tasks are created before either is waited for, so the second call arrives while the
    // first start is still under way and there is no finished state to look at.
    auto first = app.server().startServerOnPort(QStringLiteral("A"), freePort());
    auto second = app.server().startServerOnPort(QStringLiteral("B"), freePort());
    const auto a = test::runTask(std::move(first));
    const auto b = test::runTask(std::move(second));
    QVERIFY(a);
    // The call that came first wins and the other one returns empty, so one server remains, with
    // the name A.
    QVERIFY(!b);
    QCOMPARE(app.server().state()->alias, QStringLiteral("A"));
}

void TestServerNotifier::discoveryHooks() {
    App app(identity_);
    QStringList calls;
    ServerNotifier::Hooks hooks;
    // The hooks note their calls by reference, so the list shows both which ones ran and in what
    // order.
    hooks.startDiscovery = [&calls](int port) -> QCoro::Task<> {
        calls << QStringLiteral("start ") + QString::number(port);
        co_return;
    };
    hooks.endShows = [&calls]() -> QCoro::Task<> {
        calls << QStringLiteral("end shows");
        co_return;
    };
    // With no co_return or co_await in it, this lambda is an ordinary function, so the exception
    // leaves the call itself and not the awaited task.
    hooks.stopDiscovery = [&calls]() -> QCoro::Task<> {
        calls << QStringLiteral("stop discovery");
        throw std::runtime_error("daemon gone");
    };
    // Set before the start, because starting the server is what calls the first hook.
    app.server().setHooks(hooks);
    const quint16 port = freePort();
    start(app, QStringLiteral("Den"), port);
    test::runTask(app.server().stopServer());
    // Discovery starts with the port of the server. On stopping, the shows end before discovery
    // does.
    QCOMPARE(calls, (QStringList{QStringLiteral("start ") + QString::number(port),
                                 QStringLiteral("end shows"), QStringLiteral("stop discovery")}));
    QVERIFY(!app.server().state());  // stopped although a step failed

    calls.clear();
    // With this scan switched off, the next start must not call the discovery hook. The list is
    // compared before any stop, which would add entries of its own.
    test::runTask(app.container.read(settingsProvider).setMdnsScan(false));
    start(app, QStringLiteral("Den"), freePort());
    QCOMPARE(calls, QStringList());
}

void TestServerNotifier::notifyRoute_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    // The rows follow the order of the checks: size, form, pairing. These 70,000 spaces are not
    // valid JSON either, so the answer 413 shows that the size is checked first.
    QTest::newRow("too large") << QByteArray(70000, ' ') << 413
                               << QByteArray(R"({"message":"Request body too large"})");
    QTest::newRow("not json") << QByteArray("{") << 400
                              << QByteArray(R"({"message":"Request body malformed"})");
    QTest::newRow("not an object")
        << QByteArray("[1]") << 400 << QByteArray(R"({"message":"Request body malformed"})");
    // Valid JSON without a required field gets the same answer as text that does not parse.
    QTest::newRow("no code") << QByteArray(R"({"pairId":"full-id"})") << 400
                             << QByteArray(R"({"message":"Request body malformed"})");
    QTest::newRow("unknown id") << QByteArray(R"({"pairId":"nobody","code":1})") << 401
                                << QByteArray(R"({"message":"Unpaired devices"})");
    // This id belongs to a stored device, but its record has no pair id yet, so it is treated like
    // an unknown one.
    QTest::newRow("not completely paired") << QByteArray(R"({"pairId":"half-id","code":1})") << 401
                                           << QByteArray(R"({"message":"Unpaired devices"})");
    // The sender is looked up by the id of the stored record, full-id, and not by the pair id in
    // that record. The code may come as digits in quotes.
    QTest::newRow("paired") << QByteArray(R"({"pairId":"full-id","code":"2","text":"x"})") << 200
                            << QByteArray(R"({"message":"OK"})");
}

void TestServerNotifier::notifyRoute() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    App app(identity_);
    FavoriteDevice full;
    full.id = QStringLiteral("full-id");
    full.fingerprint = QStringLiteral("f1");
    full.ip = QStringLiteral("10.0.0.2");
    full.port = 41287;
    full.alias = QStringLiteral("Full");
    // Having a pair id is what makes this record completely paired, and it is the difference that
    // matters to the half record below.
    full.pairId = QStringLiteral("their-id");
    FavoriteDevice half = full;
    half.id = QStringLiteral("half-id");
    // The id and fingerprint differ from those of the first record, so the two stand for separate
    // devices.
    half.fingerprint = QStringLiteral("f2");
    half.pairId.reset();
    auto& paired = app.container.read(favoriteDevicesProvider);
    test::runTask(paired.addFavoriteDevice(full));
    test::runTask(paired.addFavoriteDevice(half));
    const auto state = start(app, QStringLiteral("Den"), freePort());
    // The route is called over HTTPS like the others, but its address is put together from
    // kNotifyRoutePath, not from an ApiRoute.
    PeerRequest request = PeerRequest::post(QUrl(QStringLiteral("https://127.0.0.1:") +
                                                 QString::number(state->port) + kNotifyRoutePath));
    request.headers.set("content-type", "application/json");
    request.body = body;
    const auto [gotStatus, gotReply] = fetch(client_->send(request));
    QCOMPARE(gotStatus, status);
    QCOMPARE(gotReply, reply);
}

void TestServerNotifier::thisDeviceFollowsAddressesAndServer() {
    App app(identity_);
    // The test keeps its own pointer to change the address later. The override has to come before
    // thisDeviceProvider is read.
    auto addresses = std::make_shared<FakeAddresses>();
    app.container.override(localAddressesSourceProvider,
                           std::shared_ptr<LocalAddressesSource>(addresses));
    ThisDeviceNotifier& me = app.container.read(thisDeviceProvider);
    // With no address and no running server, dashes and the port -1 fill the gaps, while the
    // fingerprint, model and type are already known.
    const Device none{QStringLiteral("-"),       -1,
                      identity_.certificateHash, QStringLiteral("-"),
                      QStringLiteral("Linux"),   DeviceType::Linux};
    QCOMPARE(me.state(), none);

    QSignalSpy changed(&me, &ThisDeviceNotifier::changed);
    addresses->first = QStringLiteral("192.168.1.20");
    emit addresses->changed();
    // Checked right after the signal with no event loop in between, so the notifier has to react
    // within the emit.
    QCOMPARE(me.state().ip, QStringLiteral("192.168.1.20"));

    const auto state = start(app, QStringLiteral("Den"), freePort());
    // The name and port come from the state of the running server, not from the settings.
    QCOMPARE(me.state().alias, QStringLiteral("Den"));
    QCOMPARE(me.state().port, state->port);

    // A settings change alone changes nothing; the restart under it does.
    const int before = changed.count();
    test::runTask(app.container.read(settingsProvider).setDeviceName(QStringLiteral("Attic")));
    QCOMPARE(changed.count(), before);
    QCOMPARE(me.state().alias, QStringLiteral("Den"));
    // Restarting without arguments takes the name from the settings, so the new one appears only
    // now.
    test::runTask(app.server().restartServer());
    QCOMPARE(me.state().alias, QStringLiteral("Attic"));

    test::runTask(app.server().stopServer());
    // Stopping brings back the placeholders for the parts that came from the server.
    QCOMPARE(me.state().port, -1);
    QCOMPARE(me.state().alias, QStringLiteral("-"));
}

namespace {
// This test runs in the machine's own network namespace: the services it
// starts must not announce, advertise or scan.
void keepDiscoveryOff(App& app) {
    // These have to be stored before startAppServices() is called, because it acts on the settings
    // it finds.
    app.store->put(keys::multicastScan, false);
    app.store->put(keys::mdnsScan, false);
    app.store->put(keys::fullNetScan, false);
}
}  // namespace

void TestServerNotifier::appServicesStartServerOrReportFailure() {
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
    {
        // The inner block ends the first app and its log capture before the second app is created.
        test::LogCapture log;
        App app(identity_);
        // The port comes from the settings here, so storing the blocked one makes the server's
        // start fail.
        app.store->put(keys::port, qint64(blocker.serverPort()));
        keepDiscoveryOff(app);
        app.server();  // listens on 127.0.0.1
        // Returns normally although the server cannot start: the failure becomes a warning in the
        // log and is not thrown to the caller.
        test::runTask(startAppServices(app.container));
        QVERIFY(!app.server().state());
        QVERIFY(log.contains(QStringLiteral("[WARNING] [Init] Starting the server failed")));
    }
    App app(identity_);
    // The second half repeats the startup with a free port and a stored name, and both have to
    // arrive in the server's state.
    const quint16 port = freePort();
    app.store->put(keys::port, qint64(port));
    app.store->put(keys::alias, QStringLiteral("Study"));
    keepDiscoveryOff(app);
    app.server();
    test::runTask(startAppServices(app.container));
    QCOMPARE(app.server().state()->port, int(port));
    QCOMPARE(app.server().state()->alias, QStringLiteral("Study"));
}

// A core application supplies the event loop that the servers and the client need, without a
// display.
QTEST_GUILESS_MAIN(TestServerNotifier)
#include "tst_server_notifier.moc"
