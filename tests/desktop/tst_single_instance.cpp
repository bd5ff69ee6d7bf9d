// The hand-off of a second start to the running instance: only a server
// that presents this device's own certificate and answers 2xx takes over;
// every other answer, a refused port or a silent listener means a normal
// start within the bound.

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include "app/base/async_completion.h"
#include "app/base/port_range.h"
#include "app/desktop/single_instance.h"
#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/peers/wire_records.h"
#include "app/settings/persistence_service.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/loopback_https_server.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// Sent by the second start as the "token" query value; handOff compares what arrived at the server
// with it.
const QString kToken = QStringLiteral("com.tarnwell.vistafold.ui");

// What sits on the port: running and hung present the own certificate, foreignTls another one,
// refused is a closed port, and silent accepts TCP but never speaks TLS. The table carries the
// values as int, which needs no metatype.
enum class Peer { running, foreignTls, refused, silent, hung };

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void handOff_data();
    void handOff();
    void storedPortOutOfRangeGoesToTheDefault();

  private:
    StoredSecurityContext own_;
    StoredSecurityContext other_;
};

void TestSingleInstance::initTestCase() {
    own_ = createSecurityIdentity();
    other_ = createSecurityIdentity();
}

void TestSingleInstance::handOff_data() {
    QTest::addColumn<int>("peer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("handedOff");

    QTest::newRow("the running instance answers 200") << int(Peer::running) << 200 << true;
    QTest::newRow("an instance with another identifier: 403") << int(Peer::running) << 403 << false;
    QTest::newRow("a program without the route: 404") << int(Peer::running) << 404 << false;
    QTest::newRow("another certificate answering 200") << int(Peer::foreignTls) << 200 << false;
    QTest::newRow("nothing listens") << int(Peer::refused) << 0 << false;
    QTest::newRow("a listener that never shakes hands") << int(Peer::silent) << 0 << false;
    // The status would be accepted if it ever came, so the expected false can only stem from the
    // time limit. In the two rows above, 0 just means that no HTTP answer exists.
    QTest::newRow("the own certificate, never answering") << int(Peer::hung) << 200 << false;
}

void TestSingleInstance::handOff() {
    QFETCH(int, peer);
    QFETCH(int, status);
    QFETCH(bool, handedOff);

    std::unique_ptr<test::LoopbackHttpsServer> https;
    QTcpServer silent;
    QList<QString> tokens;
    quint16 port = 0;
    // Completed only at the end of the case, so the hung handler stays suspended for the whole
    // hand-off.
    const std::shared_ptr<AsyncCompletion> never = AsyncCompletion::create();
    if (peer == int(Peer::running) || peer == int(Peer::foreignTls) || peer == int(Peer::hung)) {
        const bool hung = peer == int(Peer::hung);
        Router router;
        router.post(
            apiRoutePath(ApiRoute::show),
            [&tokens, status, hung, never](const HttpRequest& r) -> QCoro::Task<HttpResponse> {
                // Recorded before any waiting, so the hung peer notes the token too.
                tokens << r.query.queryItemValue(QStringLiteral("token"));
                if (hung) {
                    co_await never->waitIgnoringFailure();
                }
                co_return jsonResponse(status, QStringLiteral("answer"));
            });
        https = std::make_unique<test::LoopbackHttpsServer>(
            std::move(router), peer == int(Peer::foreignTls) ? other_ : own_);
        port = https->port();
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
        // Listening first and closing again yields a port number that was free a moment ago, so
        // the connection is refused.
        if (peer == int(Peer::refused)) {
            silent.close();
        }
    }

    QElapsedTimer clock;
    clock.start();
    // The outer limit of 10 s only guards against a call that never ends; the real bound is
    // checked below.
    const bool result = test::runTask(handOffToRunningInstance(own_, port, kToken), 10000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result, handedOff);
    QVERIFY2(elapsed < kHandOffBoundMs + 500, qPrintable(QString::number(elapsed)));
    if (peer == int(Peer::hung)) {
        // The lower limit shows that the hung case really waited for the bound instead of failing
        // early for another reason. The 100 ms allow for timer inaccuracy.
        QVERIFY2(elapsed >= kHandOffBoundMs - 100, qPrintable(QString::number(elapsed)));
    }
    // A foreign certificate never learns the identifier.
    const bool own = peer == int(Peer::running) || peer == int(Peer::hung);
    // Comparing the whole list also rules out a second request: a peer with the own certificate
    // gets the token exactly once, whatever status it answers. For the foreign one the list must
    // be empty, so the certificate has to be judged before the request is sent.
    QCOMPARE(tokens, own ? QList<QString>{kToken} : QList<QString>{});
    // Lets the suspended handler run to its end before the objects it uses go away.
    never->finish();
}

void TestSingleInstance::storedPortOutOfRangeGoesToTheDefault() {
    auto memory = std::make_unique<test::MemoryStore>();
    // A port has 16 bits and ends at 65535. Cut down to that width, 70000 would turn into 4464, so
    // the reader has to reject the value rather than convert it.
    memory->put(QStringLiteral("port"), qint64(70000));
    PersistenceService persistence(std::move(memory), test::noLocale());
    QCOMPARE(persistence.readPort(), kDefaultPort);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
