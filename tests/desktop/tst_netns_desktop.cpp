// The desktop integration of the real program, each case in network
// namespaces of the test's own: the hand-off of a second start, the
// autostart entry, and sleep and wake reported by a small fake logind on a
// system bus that the test starts inside the namespace. Needs root.
//
// Started with "--fake-logind <bus address>" this program is that logind:
// it owns org.freedesktop.login1, hands out inhibitor descriptors (the
// write end of a pipe whose closing it reports) and emits PrepareForSleep
// or PrepareForShutdown for each line "sleep", "wake" or "shutdown" on its
// standard input.

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/identity/security_identity.h"
#include "app/net/http/http_reply.h"
#include "app/net/http/http_server.h"
#include "app/net/http/router.h"
#include "app/net/peers/wire_records.h"
#include "tests/support/app_instance.h"
#include "tests/support/private_bus.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;

namespace {

// Upper limit in milliseconds on the wait for a log line of a starting program. The cases compare
// the result of waitFor with >= 0, so a negative value stands for a line that did not come in
// time.
constexpr int kStartMs = 20000;

// The flush puts the figure into the test log at once and in order, even when standard output is a
// pipe and therefore block-buffered.
void report(const char* what, qint64 ms) {
    std::printf("MEASURED %s: %lld ms\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
}

// The helper modes talk to the parent test through this. The parent reads a pipe, so without the
// flush a line such as "fake logind ready" would stay in the buffer and the parent's wait would
// run out.
void say(const QByteArray& line) {
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

}  // namespace

// ---- the fake logind ----

class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    using QObject::QObject;

  public slots:
    // Hands the caller the writing end of a new pipe and keeps the reading end under watch. The
    // lock lives as long as the client keeps its descriptor open, so letting go needs no further
    // D-Bus call and shows up here as the end of the file.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        int fds[2];
        if (::pipe(fds) != 0) {
            // A failed pipe yields an invalid descriptor and uses up no number, because taken_ is
            // raised only afterwards.
            return {};
        }
        // Numbers start at 1 and go up by one for each inhibitor, which is how the sleep case
        // tells the lock released before sleep (1) from the one taken after waking (2).
        const int number = ++taken_;
        // The sleep case matches the start of this line, so the order number, what, mode matters:
        // a "sleep" lock in mode "delay" prints "inhibitor taken 1 sleep delay by ...".
        say("inhibitor taken " + QByteArray::number(number) + " " + what.toUtf8() + " " +
            mode.toUtf8() + " by " + who.toUtf8() + ": " + why.toUtf8());
        // The reading end sees the end of the file once every copy of the
        // writing end is closed: the client let go.
        auto* watch = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
        // The descriptor is captured by value because the array fds is gone once Inhibit has
        // returned, long before the notifier fires.
        connect(watch, &QSocketNotifier::activated, this, [watch, number, fd = fds[0]] {
            char byte;
            // At the end of the file read returns 0; an error, which returns -1, counts as closed
            // too.
            if (::read(fd, &byte, 1) <= 0) {
                say("inhibitor closed " + QByteArray::number(number));
                // A pipe at its end stays readable, so an enabled notifier would fire again and
                // again. It is switched off before the descriptor is closed, so that it never
                // watches a number the system may give to something else.
                watch->setEnabled(false);
                ::close(fd);
            }
        });
        // The original writing end has to be closed right after this. If this process kept it
        // open, the reading end would never see the end of the file, and "inhibitor closed" would
        // not be printed when the client lets go.
        QDBusUnixFileDescriptor handed(fds[1]);  // duplicates it
        ::close(fds[1]);
        return handed;
    }

  signals:
    // True announces that sleep is about to begin, false that the machine is awake again.
    // Registering the object with ExportAllSignals is what carries both signals onto the bus.
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);

  private:
    int taken_ = 0;
};

// Runs the helper until its standard input ends. Commands come in on that input, signals go out on
// the bus, and standard output tells the parent what happened. Returns 1 if the bus, the object or
// the name cannot be had.
int runFakeLogind(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    FakeLogindManager manager;
    // The order counts: the object is registered before the name is claimed, so a client that sees
    // the name appear already finds the manager behind it. The || chain stops at the first step
    // that fails.
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        say("fake logind could not start: " + bus.lastError().message().toUtf8());
        return 1;
    }
    // The parent starts the program only after reading this line, so the program finds a logind on
    // its first look.
    say("fake logind ready");
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &manager, [&manager, &input] {
        char buffer[256];
        // One read may bring several commands, hence the split below. "sleep\n" splits into
        // "sleep" and an empty piece, which matches no command and is not echoed.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // The parent ends this helper by closing its write channel. The notifier is disabled first
        // because an input at its end stays readable.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n')) {
            if (line == "sleep") {
                emit manager.PrepareForSleep(true);
            } else if (line == "wake") {
                emit manager.PrepareForSleep(false);
            } else if (line == "shutdown") {
                emit manager.PrepareForShutdown(true);
            }
            // The echo comes after the signal was emitted, so in the parent's output "sent wake"
            // marks a signal already handed to the bus connection.
            if (!line.isEmpty()) {
                say("sent " + line);
            }
        }
    });
    return QCoreApplication::exec();
}

// ---- the cases ----

class TestNetnsDesktop : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void secondStartHandsOverAndEnds();
    void foreignServerOnThePortMeansANormalStart();
    void autostartEntryFollowsTheSetting();
    void sleepAndWakeWithLogind();
    void withoutSystemBusTheRestWorks();

  private:
    // One identity for all cases. Instances started with it count as the same device, while
    // runForeignServer makes another one in its own process.
    StoredSecurityContext identity_;
    // Holds the socket and the configuration of the private system bus; the directory is removed
    // together with the test object.
    QTemporaryDir dir_;
};

void TestNetnsDesktop::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
    if (!QFile::exists(AppInstance::programPath())) {
        VF_SKIP_MISSING("lumenhost is not built");
    }
    identity_ = createSecurityIdentity();
}

// Starts the program twice in one namespace with the same home and identity. The second must find
// the first on its port, ask it to show itself and end with 0, while the first keeps running.
void TestNetnsDesktop::secondStartHandsOverAndEnds() {
    NetNamespace ns(QStringLiteral("dsk1"));
    QVERIFY(ns.ok());
    InstanceSettings settings{QStringLiteral("Desk"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    AppInstance first(ns, settings, identity_);
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(QStringLiteral("Server started"), kStartMs) >= 0,
             qPrintable(first.output()));

    InstanceSettings again = settings;
    // The home of the first instance makes this a second start of the same installation instead of
    // an independent one.
    again.home = first.homePath();
    AppInstance second(ns, again, identity_);
    QElapsedTimer clock;
    // Started before the process is, so the printed time includes launching the program and not
    // just the hand-off.
    clock.start();
    QVERIFY(second.start());
    const int code = second.waitForExit(5000);
    const qint64 ended = clock.elapsed();
    QVERIFY2(code == 0, qPrintable(second.output()));
    // How long it took is printed, not asserted: under load a start alone
    // can take seconds, and waitForExit's bound already catches a hang.
    report("second start handed over and ended", ended);
    // The first instance's own log has to name the request. This shows that it was really asked,
    // which the second's exit code alone would not prove.
    QVERIFY2(first.waitFor(QStringLiteral("/show"), 2000) >= 0, qPrintable(first.output()));
    QVERIFY(second.output().contains(QStringLiteral("A running instance took over")));
    QVERIFY(first.running());
}

void TestNetnsDesktop::foreignServerOnThePortMeansANormalStart() {
    // Another program (a TLS server of another identity) answers 200 on
    // the port inside the namespace: it is not this device's instance.
    NetNamespace ns(QStringLiteral("dsk2"));
    QVERIFY(ns.ok());
    QProcess foreign;
    foreign.setProcessChannelMode(QProcess::MergedChannels);
    // The test program starts itself again as the foreign server. It goes through ip so that it
    // listens inside the namespace, where the loopback address is separate from the machine's.
    foreign.start(QStringLiteral("ip"),
                  ns.wrap({QCoreApplication::applicationFilePath(),
                           QStringLiteral("--foreign-server"), QStringLiteral("41287")}));
    QVERIFY(foreign.waitForStarted(5000));
    QByteArray foreignOutput;
    // The expression is evaluated anew at each poll, so += gathers the output and a line split
    // over two reads is still found. The second condition ends the wait early if the helper dies.
    QTRY_VERIFY_WITH_TIMEOUT(
        (foreignOutput += foreign.readAll()).contains("foreign server ready") ||
            foreign.state() != QProcess::Running,
        10000);
    // The wait above also succeeds when the helper has ended, for example because it could not
    // listen; this line tells the two outcomes apart.
    QVERIFY(foreign.state() == QProcess::Running);

    InstanceSettings settings{QStringLiteral("Desk"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    AppInstance second(ns, settings, identity_);
    QVERIFY(second.start());
    // The start goes on as a normal one: the root view and the services.
    QVERIFY2(second.waitFor(QStringLiteral("Starting application services"), kStartMs) >= 0,
             qPrintable(second.output()));
    QVERIFY(second.running());
    QVERIFY(!second.output().contains(QStringLiteral("A running instance took over")));
    foreign.kill();
    foreign.waitForFinished(5000);
}

// Follows the entry through both directions: with the setting on, a start writes it; with the
// setting off, the next start in the same home removes it.
void TestNetnsDesktop::autostartEntryFollowsTheSetting() {
    NetNamespace ns(QStringLiteral("dsk3"));
    QVERIFY(ns.ok());
    InstanceSettings settings{QStringLiteral("Desk"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    settings.autostart = true;
    AppInstance first(ns, settings, identity_);
    const QString entry = first.homePath() + QStringLiteral("/.config/autostart/Vistafold.desktop");
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(QStringLiteral("Starting application services"), kStartMs) >= 0,
             qPrintable(first.output()));
    const qint64 servicesAt = first.elapsedMs();
    // The entry appears some time after the services have started, so it is polled for. The time
    // is only reported, and the 10 s limit is what can fail.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(entry), 10000);
    report("autostart entry written after the services started", first.elapsedMs() - servicesAt);
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The command must hold the program's path with symbolic links resolved, in quotes so that a
    // space in it does not split it, then the argument. A program at /opt/a b/prog gives
    // Exec="/opt/a b/prog" /startup.
    QVERIFY2(text.contains(QStringLiteral("Exec=\"") +
                           QFileInfo(AppInstance::programPath()).canonicalFilePath() +
                           QStringLiteral("\" /startup\n")),
             qPrintable(text));
    first.terminate();

    // Switched off and started again: the entry goes.
    QFile settingsFile(first.homePath() +
                       QStringLiteral("/.local/share/Tarnwell/Vistafold/settings.json"));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    QByteArray json = settingsFile.readAll();
    settingsFile.close();
    // Both spellings, with and without a space after the colon, are covered, so the edit does not
    // depend on how the JSON was laid out. A pattern that is not found leaves the text as it is.
    json.replace("\"autostart\": true", "\"autostart\": false");
    json.replace("\"autostart\":true", "\"autostart\":false");
    QVERIFY(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settingsFile.write(json);
    settingsFile.close();
    InstanceSettings again = settings;
    again.home = first.homePath();
    AppInstance second(ns, again, identity_);
    QVERIFY(second.start());
    // No log line is awaited first, so these 20 s cover the whole start as well as the removal.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(entry), 20000);
}

// Three processes work together here: a bus daemon, the fake logind and the program, all in
// namespace a. The test writes commands to the logind's input, the logind signals the program over
// the bus, and the results are read from the output of both.
void TestNetnsDesktop::sleepAndWakeWithLogind() {
    NetNamespace a(QStringLiteral("dsl"));
    NetNamespace b(QStringLiteral("dslb"));
    QVERIFY(a.ok() && b.ok());
    QVERIFY(
        NetNamespace::link(a, QStringLiteral("10.231.7.1/24"), b, QStringLiteral("10.231.7.2/24")));

    // A system bus of the test's own, inside the namespace.
    const QString socket = dir_.filePath(QStringLiteral("system.bus"));
    const QString config = dir_.filePath(QStringLiteral("system-bus.conf"));
    {
        // The inner scope closes the file, and so flushes it, before the daemon reads it.
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PrivateBus::config(socket).toUtf8());
    }
    QProcess bus;
    bus.setProcessChannelMode(QProcess::MergedChannels);
    // With --nofork the daemon stays the process that QProcess started. Had it gone to the
    // background, the terminate at the end of the case would not reach it.
    bus.start(QStringLiteral("ip"),
              a.wrap({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config,
                      QStringLiteral("--nofork"), QStringLiteral("--nopidfile")}));
    QVERIFY(bus.waitForStarted(5000));
    // The socket is a path in the file system, which a network namespace does not separate, so the
    // test can watch for it from outside. Its appearance shows that the daemon has bound its
    // address.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    const QString address = QStringLiteral("unix:path=") + socket;

    QProcess logind;
    QByteArray logindOutput;
    logind.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before the start so that no output is missed. The QTRY macros run the event loop
    // while they wait, and that is when logindOutput grows.
    connect(&logind, &QProcess::readyRead, this, [&] { logindOutput += logind.readAll(); });
    logind.start(QStringLiteral("ip"), a.wrap({QCoreApplication::applicationFilePath(),
                                               QStringLiteral("--fake-logind"), address}));
    QVERIFY(logind.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(logindOutput.contains("fake logind ready"), 10000);

    InstanceSettings settings{QStringLiteral("Sleeper"), true, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    settings.systemBusAddress = address;
    AppInstance app(a, settings, identity_);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(QStringLiteral("Starting application services"), kStartMs) >= 0,
             qPrintable(app.output()));
    QTRY_VERIFY_WITH_TIMEOUT(logindOutput.contains("inhibitor taken 1 sleep delay"), 10000);
    // The services are up (the sleep handler is installed after them).
    QVERIFY2(app.waitFor(QStringLiteral("Application services started"), kStartMs) >= 0,
             qPrintable(app.output()));

    // Marks where the log stands before the signal, so that a failure prints only what the program
    // wrote after it.
    const qsizetype before = app.output().size();
    logind.write("sleep\n");
    // The program must let go of its delay lock, since a real logind holds the sleep back until
    // the lock is released or its time limit passes. The closing and the announcement are both
    // required, but their order is not checked.
    QTRY_VERIFY_WITH_TIMEOUT(logindOutput.contains("inhibitor closed 1"), 5000);
    QVERIFY2(app.waitFor(QStringLiteral("[UDP] Exit announcement to"), 2000) >= 0,
             qPrintable(app.output().mid(before)));

    logind.write("wake\n");
    // A fresh lock has to be taken after waking, otherwise the next sleep would not wait for the
    // program.
    QTRY_VERIFY_WITH_TIMEOUT(logindOutput.contains("inhibitor taken 2"), 5000);
    const qsizetype woke = app.output().size();
    QVERIFY2(app.waitFor(QStringLiteral("Network restart"), 5000) >= 0,
             qPrintable(app.output().mid(woke)));

    // Shutdown: the exit is announced and the program ends with 0.
    logind.write("shutdown\n");
    // QProcess buffers what is written to it; this pushes the command out before the test turns to
    // waiting for the other process.
    logind.waitForBytesWritten(2000);
    // The shows' ends, the exit announcement and the window's teardown:
    // well under a second on a quiet machine, seen past 5 s on a loaded one.
    const int code = app.waitForExit(15000);
    // Printed before the comparison because a failing QCOMPARE leaves the function at once, and
    // the logs would be lost with it.
    if (code != 0) {
        std::printf("%s\n%s\n", qPrintable(app.output().right(3000)), logindOutput.constData());
    }
    QCOMPARE(code, 0);
    // The count runs over the whole output, so it includes the announcement made before the sleep;
    // the shutdown has to add another.
    QVERIFY(app.output().count(QStringLiteral("[UDP] Exit announcement to")) >= 2);

    // The end of its input makes the fake logind quit by itself. It goes before the bus is
    // stopped, so it does not lose its connection while still running.
    logind.closeWriteChannel();
    logind.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    std::printf("%s", logindOutput.constData());
}

// No bus daemon is started here and systemBusAddress keeps its default. The program must start its
// services all the same, note the absence and still end properly on a signal.
void TestNetnsDesktop::withoutSystemBusTheRestWorks() {
    NetNamespace ns(QStringLiteral("dsk4"));
    QVERIFY(ns.ok());
    InstanceSettings settings{QStringLiteral("Busless"), false, false, std::nullopt};
    settings.arguments = {QStringLiteral("-v")};
    AppInstance app(ns, settings, identity_);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(QStringLiteral("Starting application services"), kStartMs) >= 0,
             qPrintable(app.output()));
    // The sleep notifier is set up after the first frame.
    QVERIFY2(app.waitFor(QStringLiteral("No logind on the system bus"), kStartMs) >= 0,
             qPrintable(app.output()));
    // Exactly one line up to this point: the absence is noted once and not repeated.
    QCOMPARE(app.output().count(QStringLiteral("No logind on the system bus")), 1);
    // SIGTERM still ends it in order.
    app.terminate();
    QCOMPARE(app.waitForExit(5000), 0);
    QVERIFY(app.output().contains(QStringLiteral("The application is being terminated")));
}

// ---- a foreign TLS server: another identity, answering 200 to everything ----

int runForeignServer(int port) {
    // Freshly made in this process, so its certificate differs from the one the tested instance
    // holds.
    const StoredSecurityContext other = createSecurityIdentity();
    Router router;
    // The route and the status are just what a hand-off hopes for, which leaves the certificate as
    // the reason for the second start to go on.
    router.post(apiRoutePath(ApiRoute::show), [](const HttpRequest&) -> QCoro::Task<HttpResponse> {
        say("foreign server was asked");
        co_return jsonResponse(200, QStringLiteral("OK"));
    });
    HttpServer server(std::move(router), other);
    // A port that cannot be had arrives as an exception. Returning 1 ends the helper, and the
    // parent sees a process that is no longer running.
    try {
        server.listen(QHostAddress::LocalHost, quint16(port));
    } catch (const std::exception& e) {
        say(QByteArray("foreign server could not listen: ") + e.what());
        return 1;
    }
    say("foreign server ready");
    return QCoreApplication::exec();
}

// One executable plays three parts. The helper modes are picked before QTest sees the arguments,
// since it would reject the unknown options. Each needs a value after its flag, hence argc > 2.
// The application object comes first because the helpers run its event loop and the cases ask it
// for the path of this program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--fake-logind") == 0) {
        return runFakeLogind(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && qstrcmp(argv[1], "--foreign-server") == 0) {
        return runForeignServer(QByteArray(argv[2]).toInt());
    }
    TestNetnsDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_desktop.moc"
