#pragma once

// The two sides of a multicast exchange as programs of their own, for tests
// and the benchmark that run them inside network namespaces: a listener
// that reports every greeting and exit it would act on, and an announcer.
// Real sockets, the real interface listing and the system clock; the
// server, registry and prober are small stand-ins that print what reaches
// them ("HELLO <ip> <port> <fingerprint> <ms>", "REMOVED <ip>", "LOG <line>").

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "app/base/network_log.h"
#include "app/net/discovery/multicast_discovery.h"
#include "tests/support/discovery_stand_ins.h"
#include "tests/support/netns.h"

namespace vf::test::child {

inline void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class PrintingServer : public ServerStatus {
  public:
    explicit PrintingServer(int port) : port_(port) {}
    std::optional<int> runningServerPort() const override { return port_; }

  private:
    int port_;
};

// Knows the devices given on the command line; removes them on a matching
// exit whose check finds them gone (the stand-in prober reaches no one).
class PrintingRegistry : public StandInRegistry {
  public:
    QHash<QString, QString> known;  // ip -> fingerprint
    QList<Device> devices() const override {
        QList<Device> list;
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            Device device;
            device.ip = it.key();
            device.fingerprint = it.value();
            list << device;
        }
        return list;
    }
    bool containsAddress(const QString& ip) const override { return known.contains(ip); }
    bool removeDevice(const QString& ip, const std::optional<QString>& fingerprint) override {
        if (!known.contains(ip) ||
            (fingerprint && known.value(ip).compare(*fingerprint, Qt::CaseInsensitive) != 0)) {
            return false;
        }
        known.remove(ip);
        printLine(QStringLiteral("REMOVED ") + ip);
        return true;
    }
};

class PrintingProber : public StandInProber {
  public:
    QElapsedTimer sinceStart;
    QCoro::Task<std::optional<Device>> helloCandidate(QString ip, int port,
                                                      std::optional<QString> expected) override {
        printLine(QStringLiteral("HELLO %1 %2 %3 %4")
                      .arg(ip)
                      .arg(port)
                      .arg(expected.value_or(QString()))
                      .arg(sinceStart.elapsed()));
        co_return std::nullopt;
    }
};

struct ChildSetup {
    QString fingerprint;
    int serverPort = 41287;
    std::shared_ptr<PrintingRegistry> registry = std::make_shared<PrintingRegistry>();
    std::shared_ptr<PrintingProber> prober = std::make_shared<PrintingProber>();

    DiscoveryContext context() {
        DiscoveryContext c;
        c.clock = std::make_shared<SystemClock>();
        c.limits = discoveryLimitsFor(true);
        c.settings = [] { return SettingsState{}; };
        const QString fp = fingerprint;
        c.ownFingerprint = [fp] { return fp; };
        c.legacyScanAddresses = [] { return QStringList(); };
        c.networkLog = std::make_shared<NetworkLogNotifier>();
        NetworkLogNotifier* log = c.networkLog.get();
        QObject::connect(log, &NetworkLogNotifier::changed, log,
                         [log] { printLine(QStringLiteral("LOG ") + log->state().last().log); });
        c.registry = registry;
        c.prober = prober;
        c.server = std::make_shared<PrintingServer>(serverPort);
        c.showPeers = std::make_shared<StandInShowPeers>();
        c.pairedDevices = std::make_shared<StandInPairedDevices>();
        c.mdns = std::make_shared<StandInMdns>();
        return c;
    }
};

inline QCoro::Task<> listen(MulticastDiscovery* multicast) {
    co_await multicast->startMulticastListener();
    printLine(multicast->listening() ? QStringLiteral("LISTENING")
                                     : QStringLiteral("NOT LISTENING"));
}

inline QCoro::Task<> announce(MulticastDiscovery* multicast, bool exit) {
    AnnouncementFlags flags;
    flags.exit = exit;
    flags.burst = true;
    co_await multicast->sendMulticastAnnouncement(flags);
    printLine(QStringLiteral("SENT"));
    // Possibly before the event loop runs: queue the quit.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// A live announcer: "READY" once running, then one announcement (no burst,
// past the throttle) for every line read on its input, each followed by
// "SENT".
inline void announceEachLine(MulticastDiscovery* multicast, QSocketNotifier* input) {
    QObject::connect(input, &QSocketNotifier::activated, input, [multicast, input] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                continue;
            }
            [[maybe_unused]] auto sending = [](MulticastDiscovery* m) -> QCoro::Task<> {
                AnnouncementFlags flags;
                flags.burst = false;
                flags.force = true;  // each request is answered, however soon
                co_await m->sendMulticastAnnouncement(flags);
                printLine(QStringLiteral("SENT"));
            }(multicast);
        }
    });
    printLine(QStringLiteral("READY"));
}

// "--listen <fingerprint> [<known ip> <known fingerprint>]…",
// "--announce <fingerprint> <server port> [exit]" or "--announce-each-line
// <fingerprint> <server port>". Ends by itself after 30 s (the live
// announcer after 120 s).
inline int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    ChildSetup setup;
    setup.prober->sinceStart.start();
    setup.fingerprint = args.value(1);
    const bool listening = args.value(0) == QLatin1String("--listen");
    if (listening) {
        for (int i = 2; i + 1 < args.size(); i += 2) {
            setup.registry->known.insert(args.at(i), args.at(i + 1));
        }
    } else {
        setup.serverPort = args.value(2).toInt();
    }
    MulticastDiscovery multicast(setup.context(), std::make_shared<SystemMulticastSocketFactory>(),
                                 std::make_shared<SystemNetworkInterfaceLister>());
    if (args.value(0) == QLatin1String("--announce-each-line")) {
        QTimer::singleShot(120000, &app, &QCoreApplication::quit);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        announceEachLine(&multicast, &input);
        return QCoreApplication::exec();
    }
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    auto running = listening ? listen(&multicast)
                             : announce(&multicast, args.value(3) == QLatin1String("exit"));
    return QCoreApplication::exec();
}

// One side started inside a namespace (this program with the side's
// arguments); its output is read as it comes.
class ChildSide {
  public:
    ChildSide(const NetNamespace& ns, const QStringList& args) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        started_.start();
        process_.start(QStringLiteral("ip"),
                       ns.wrap(QStringList{QCoreApplication::applicationFilePath()} + args));
    }
    ~ChildSide() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    ChildSide(const ChildSide&) = delete;
    ChildSide& operator=(const ChildSide&) = delete;

    // Writes to the side's input.
    void write(const QByteArray& bytes) { process_.write(bytes); }

    // Milliseconds from the start until the fragment was read (the
    // `occurrences`-th time), waiting at most `timeoutMs`; -1 when it did
    // not come.
    qint64 waitFor(const QString& fragment, int timeoutMs = 15000, int occurrences = 1) {
        const auto seen = [&] { return output_.count(fragment) >= occurrences; };
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, [&] {
            read();
            if (seen()) {
                loop.quit();
            }
        });
        QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
        read();
        if (!seen() && process_.state() != QProcess::NotRunning) {
            deadline.start(timeoutMs);
            loop.exec();
        }
        read();
        return seen() ? (seenAt_ >= 0 ? seenAt_ : started_.elapsed()) : -1;
    }
    int count(const QString& fragment) const { return static_cast<int>(output_.count(fragment)); }
    const QString& output() const { return output_; }

  private:
    void read() {
        const QByteArray more = process_.readAllStandardOutput();
        if (!more.isEmpty()) {
            output_ += QString::fromUtf8(more);
            seenAt_ = started_.elapsed();
        }
    }
    QProcess process_;
    QElapsedTimer started_;
    QString output_;
    qint64 seenAt_ = -1;  // when output last arrived
};

inline bool isChildInvocation(int argc, char** argv) {
    return argc > 1 && (qstrcmp(argv[1], "--listen") == 0 || qstrcmp(argv[1], "--announce") == 0 ||
                        qstrcmp(argv[1], "--announce-each-line") == 0);
}

}  // namespace vf::test::child
