// Starts of the real program, each in a network namespace of the test's
// own (needs root): one that cannot make its data folder says why and ends;
// two at the same moment on one HOME leave one process, the other handing
// off and ending with 0, and the identity on disk is the one the server
// presents; the lock of a killed start does not hold up the next.
//
// VF_INSTANCE_RACE_TRIES sets the number of tries of each case (a few by
// default; scripts/dev/instance-race.sh asks for 100) and the figures are
// printed as "RACE" lines.
//
// Started with "--served-fingerprint <port>" this program prints the SHA-1
// of the certificate that 127.0.0.1:<port> presents.

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/desktop/instance_lock.h"
#include "app/identity/security_identity.h"
#include "tests/support/app_instance.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kStartMs = 30000;
constexpr int kPort = 41287;

int tries() {
    const int asked = qEnvironmentVariableIntValue("VF_INSTANCE_RACE_TRIES");
    return asked > 0 ? asked : 3;
}

QString storedFingerprint(const QString& home) {
    QFile file(home + QStringLiteral("/.local/share/Tarnwell/Vistafold/settings.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!json.is_object() || !json.contains("fingerprint") || !json["fingerprint"].is_string()) {
        return {};
    }
    return QString::fromStdString(json["fingerprint"].get<std::string>());
}

// The fingerprint that the server on the port inside `ns` presents.
QString servedFingerprint(const NetNamespace& ns) {
    QProcess probe;
    probe.start(QStringLiteral("ip"),
                ns.wrap({QCoreApplication::applicationFilePath(),
                         QStringLiteral("--served-fingerprint"), QString::number(kPort)}));
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished(2000);
        return {};
    }
    return QString::fromLatin1(probe.readAllStandardOutput().trimmed());
}

int runFingerprintProbe(int port) {
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForEncrypted(5000)) {
        return 1;
    }
    std::printf("%s\n",
                socket.peerCertificate().digest(QCryptographicHash::Sha1).toHex().constData());
    return 0;
}

// How one try ended.
struct Outcome {
    bool oneProcess = false;      // one ended with 0, the other runs
    bool identityServed = false;  // the identity on disk is the one served
    qint64 endedMs = -1;          // when the start that handed off ended
    QString failure;
};

}  // namespace

class TestNetnsStarts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void folderThatCannotBeMadeIsToldAndEnds();
    void twoStartsAtOnceLeaveOne_data();
    void twoStartsAtOnceLeaveOne();
    void lockOfAKilledStartIsTakenOver();
    void silentHolderIsToldAndEnds();

  private:
    Outcome race(const NetNamespace& ns, const QString& home, bool fresh);
    StoredSecurityContext identity_;
};

void TestNetnsStarts::initTestCase() {
    QVERIFY2(NetNamespace::available(), "needs root and the ip tool for network namespaces");
    QVERIFY2(QFile::exists(AppInstance::programPath()), "lumenhost is not built");
    identity_ = createSecurityIdentity();
}

void TestNetnsStarts::folderThatCannotBeMadeIsToldAndEnds() {
    NetNamespace ns(QStringLiteral("nofolder"));
    QVERIFY(ns.ok());
    QTemporaryDir home;
    // The data folder would have to go below a file: as a read-only HOME,
    // even for root.
    const QString blocker = home.filePath(QStringLiteral("data"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceSettings settings{QStringLiteral("Nowhere"), false, false, std::nullopt};
    settings.home = home.path();
    settings.environment = {{QStringLiteral("XDG_DATA_HOME"), blocker}};
    AppInstance app(ns, settings, identity_);
    QVERIFY(app.start());
    QCOMPARE(app.waitForExit(kStartMs), 1);
    const QString output = app.output();
    QVERIFY2(output.contains(QStringLiteral("[WARNING] [Init] Start-up failed")) &&
                 output.contains(QStringLiteral("cannot create ") + blocker +
                                 QStringLiteral("/Tarnwell/Vistafold")),
             qPrintable(output));
    // Offscreen there is no screen for the window; the log line is all.
    QVERIFY2(output.contains(QStringLiteral("No screen for the start-up failure window")),
             qPrintable(output));
}

Outcome TestNetnsStarts::race(const NetNamespace& ns, const QString& home, bool fresh) {
    Outcome outcome;
    InstanceSettings settings{QStringLiteral("Race"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    settings.home = home;
    AppInstance a(ns, settings, identity_);
    AppInstance b(ns, settings, identity_);
    if (!a.start() || !b.start()) {
        outcome.failure = QStringLiteral("could not start");
        return outcome;
    }
    QElapsedTimer clock;
    clock.start();
    // Until one has ended and the other serves (or both ended, or time is up).
    while (clock.elapsed() < kStartMs) {
        a.waitFor(QStringLiteral("Server started"), 100);
        b.waitFor(QStringLiteral("Server started"), 100);
        const bool aServes = a.running() && a.seenAt(QStringLiteral("Server started")) >= 0;
        const bool bServes = b.running() && b.seenAt(QStringLiteral("Server started")) >= 0;
        if ((aServes && !b.running()) || (bServes && !a.running()) ||
            (!a.running() && !b.running())) {
            break;
        }
    }
    AppInstance& ended = a.running() ? b : a;
    AppInstance& runs = a.running() ? a : b;
    outcome.oneProcess = !ended.running() && runs.running() && ended.waitForExit(0) == 0 &&
                         runs.seenAt(QStringLiteral("Server started")) >= 0;
    outcome.endedMs = ended.elapsedMs();
    if (!outcome.oneProcess) {
        outcome.failure = QStringLiteral("not one process:\n--- a\n") + a.output() +
                          QStringLiteral("\n--- b\n") + b.output();
        return outcome;
    }
    const QString stored = storedFingerprint(home);
    const QString served = servedFingerprint(ns);
    outcome.identityServed =
        !stored.isEmpty() && stored == served && (fresh || stored == identity_.certificateHash);
    if (!outcome.identityServed) {
        outcome.failure = QStringLiteral("stored ") + stored + QStringLiteral(", served ") + served;
    }
    runs.terminate();
    return outcome;
}

void TestNetnsStarts::twoStartsAtOnceLeaveOne_data() {
    QTest::addColumn<bool>("fresh");
    QTest::newRow("fresh HOME") << true;
    QTest::newRow("existing HOME") << false;
}

void TestNetnsStarts::twoStartsAtOnceLeaveOne() {
    QFETCH(bool, fresh);
    NetNamespace ns(QStringLiteral("race"));
    QVERIFY(ns.ok());
    const int n = tries();
    int oneProcess = 0;
    int identityServed = 0;
    QList<qint64> endedMs;
    QStringList failures;
    for (int i = 0; i < n; ++i) {
        // A HOME of its own each try: empty, or seeded with the identity.
        InstanceSettings seed{QStringLiteral("Race"), false, false, std::nullopt};
        QTemporaryDir empty;
        AppInstance seeded(ns, seed, identity_);
        const QString home = fresh ? empty.path() : seeded.homePath();
        const Outcome outcome = race(ns, home, fresh);
        oneProcess += outcome.oneProcess ? 1 : 0;
        identityServed += outcome.identityServed ? 1 : 0;
        if (outcome.endedMs >= 0 && outcome.oneProcess) {
            endedMs << outcome.endedMs;
        }
        if (!outcome.failure.isEmpty() && failures.size() < 3) {
            failures << outcome.failure;
        }
    }
    std::sort(endedMs.begin(), endedMs.end());
    const qint64 median = endedMs.isEmpty() ? -1 : endedMs[endedMs.size() / 2];
    const qint64 worst = endedMs.isEmpty() ? -1 : endedMs.last();
    std::printf(
        "RACE %s: %d tries, %d left one process, %d served the identity on disk, "
        "the second start ended after %lld ms (median), %lld ms (longest)\n",
        fresh ? "fresh HOME" : "existing HOME", n, oneProcess, identityServed,
        static_cast<long long>(median), static_cast<long long>(worst));
    std::fflush(stdout);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n=====\n"))));
    QCOMPARE(oneProcess, n);
    QCOMPARE(identityServed, n);
}

void TestNetnsStarts::lockOfAKilledStartIsTakenOver() {
    NetNamespace ns(QStringLiteral("stale"));
    QVERIFY(ns.ok());
    InstanceSettings settings{QStringLiteral("Stale"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    AppInstance first(ns, settings, identity_);
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(QStringLiteral("Server started"), kStartMs) >= 0,
             qPrintable(first.output()));
    first.kill();
    QVERIFY(QFile::exists(first.homePath() +
                          QStringLiteral("/.local/share/Tarnwell/Vistafold/instance.lock")));

    InstanceSettings again = settings;
    again.home = first.homePath();
    AppInstance second(ns, again, identity_);
    QVERIFY(second.start());
    QVERIFY2(second.waitFor(QStringLiteral("Server started"), kStartMs) >= 0,
             qPrintable(second.output()));
    QVERIFY(!second.output().contains(QStringLiteral("Another start holds the data folder")));
}

// A holder that runs but cannot answer (stopped here) keeps the data
// folder; the second start waits for it, then fails with its reason instead
// of ending as if it had handed off.
void TestNetnsStarts::silentHolderIsToldAndEnds() {
    NetNamespace ns(QStringLiteral("silent"));
    QVERIFY(ns.ok());
    InstanceSettings settings{QStringLiteral("Silent"), false, false, std::nullopt};
    AppInstance first(ns, settings, identity_);
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(QStringLiteral("Server started"), kStartMs) >= 0,
             qPrintable(first.output()));
    QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

    InstanceSettings again = settings;
    again.home = first.homePath();
    AppInstance second(ns, again, identity_);
    QVERIFY(second.start());
    const int exitCode = second.waitForExit(kLockHolderWaitMs + kStartMs);
    ::kill(pid_t(first.processId()), SIGCONT);
    QCOMPARE(exitCode, 1);
    QVERIFY2(second.output().contains(QStringLiteral("[WARNING] [Init] Start-up failed")) &&
                 second.output().contains(QStringLiteral("does not answer")),
             qPrintable(second.output()));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--served-fingerprint") == 0) {
        return runFingerprintProbe(QByteArray(argv[2]).toInt());
    }
    TestNetnsStarts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_starts.moc"
