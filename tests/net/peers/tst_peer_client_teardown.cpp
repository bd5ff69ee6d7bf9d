// A peer client that nothing destroys, as a request's coroutine holds it
// when the event loop ends before the reply came (a SIGTERM right after a
// start): its network thread ends when the event loop has ended, while the
// application object is still whole, before the process exits.
// A thread still running then does TLS work after OpenSSL's exit handler
// freed its locks, and the process dies on a null lock; one that ends while
// the application object is being destroyed closes its connections through
// a TLS backend half gone ("QObject::connect(QObject, Unknown): invalid
// nullptr parameter").
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/identity/security_context.h"
#include "app/net/peers/peer_http_client.h"

using namespace vf;

namespace {

// How many threads of this process carry the name Qt gives a network
// access manager's thread (the kernel keeps its first 15 characters).
int networkThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM")) {
            ++count;
        }
    }
    return count;
}

// Once no such thread is left, for up to 5 s: an ended thread leaves the
// process's list a moment after it was joined. No event loop is needed.
bool networkThreadsEnd() {
    for (int i = 0; i < 500 && networkThreads() > 0; ++i) {
        QThread::msleep(10);
    }
    return networkThreads() == 0;
}

// What a row leaves to the process's end, as the program does: held from
// here, so that the leak check at exit does not count it as lost.
std::vector<void*>& leftToTheExit() {
    static auto* kept = new std::vector<void*>;
    return *kept;
}

}  // namespace

class TestPeerClientTeardown : public QObject {
    Q_OBJECT
  private slots:
    void aClientLeftBehindStopsItsThreadWithTheApplication_data();
    void aClientLeftBehindStopsItsThreadWithTheApplication();
};

void TestPeerClientTeardown::aClientLeftBehindStopsItsThreadWithTheApplication_data() {
    // As the program quits: the event loop ends, then the application goes
    // (the program never destroys it without its loop having run).
    QTest::addColumn<bool>("destroyedAfterwards");
    QTest::newRow("never destroyed") << false;
    // As a container destroyed at the process's exit does.
    QTest::newRow("destroyed after the application") << true;
}

void TestPeerClientTeardown::aClientLeftBehindStopsItsThreadWithTheApplication() {
    QFETCH(bool, destroyedAfterwards);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("invalid nullptr parameter")));
    QCOMPARE(networkThreads(), 0);
    int argc = 1;
    char name[] = "tst_net_peer_client_teardown";
    char* argv[] = {name, nullptr};
    std::unique_ptr<PeerHttpClient> client;
    std::unique_ptr<QCoro::Task<PeerResponse>> request;
    {
        QCoreApplication application(argc, argv);
        // A listener that takes the connection and never answers the
        // handshake: the request stays in flight.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        client = createPeerHttpClient(60000, StoredSecurityContext{}, nullptr);
        QUrl url(QStringLiteral("https://127.0.0.1/info"));
        url.setPort(silent.serverPort());
        request = std::make_unique<QCoro::Task<PeerResponse>>(client->get(url));
        QTRY_VERIFY(silent.hasPendingConnections());
        QCOMPARE(networkThreads(), 1);
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
        QCoreApplication::exec();
        // Ended with the loop, the application object still there.
        QVERIFY(networkThreadsEnd());
    }
    // The loop never turns again: the request's coroutine stays suspended.
    QVERIFY(networkThreadsEnd());
    if (destroyedAfterwards) {
        client.reset();
        QVERIFY(networkThreadsEnd());
    } else {
        leftToTheExit().push_back(client.release());
    }
    // The suspended coroutine goes with the process.
    leftToTheExit().push_back(request.release());
}

QTEST_APPLESS_MAIN(TestPeerClientTeardown)
#include "tst_peer_client_teardown.moc"
