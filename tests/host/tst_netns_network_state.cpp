// An address added inside a network namespace reaches the network state of
// a process running in that namespace: the rtnetlink watcher, the 400 ms
// debounce, the host channel's address list and the notifier, all real.
// The test makes its own namespace with a veth pair whose two ends both stay
// inside it, so nothing leaves the namespace; it needs root and skips
// otherwise. Started with "--probe", this program is that process.
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "app/base/host_environment.h"
#include "app/net/netstate/network_info_notifier.h"
#include "host/host_channel_impl.h"

#include "tests/support/skip_missing.h"

using namespace vf;

namespace {

constexpr int kStepTimeoutMs = 15000;
constexpr int kProbeLifetimeMs = 60000;

int runProbe(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    host::HostChannelImpl channel(nullptr);
    hostEnvironment().channel = &channel;
    NetworkInfoNotifier notifier(std::make_shared<SystemNetworkStatePlatform>());
    QObject::connect(&notifier, &NetworkInfoNotifier::changed, [&] {
        std::printf("STATE %s\n", addressListText(notifier.state().localIps).toUtf8().constData());
        std::fflush(stdout);
    });
    notifier.initNetworkState();
    // Never outlive the test by much, whatever happens to it.
    QTimer::singleShot(kProbeLifetimeMs, &app, &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    hostEnvironment().channel = nullptr;
    return code;
}

struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
};

}  // namespace

class TestNetnsNetworkState : public QObject {
    Q_OBJECT
  private slots:
    void addressAddedInANamespaceReachesTheState();

  private:
    bool ip(const QStringList& arguments);
    // Waits for one of the lines (bounded).
    bool waitForLine(QProcess& probe, const QStringList& lines);
    QString ip_;
    QByteArray probeOutput_;
};

bool TestNetnsNetworkState::ip(const QStringList& arguments) {
    QProcess process;
    process.start(ip_, arguments);
    if (!process.waitForFinished(kStepTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("ip %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return true;
}

bool TestNetnsNetworkState::waitForLine(QProcess& probe, const QStringList& lines) {
    return QTest::qWaitFor(
        [&] {
            probeOutput_ += probe.readAllStandardOutput();
            for (const QString& line : lines) {
                if (probeOutput_.contains(line.toUtf8() + '\n')) {
                    return true;
                }
            }
            return false;
        },
        kStepTimeoutMs);
}

void TestNetnsNetworkState::addressAddedInANamespaceReachesTheState() {
    if (::geteuid() != 0) {
        VF_SKIP_MISSING("needs root to create a network namespace");
    }
    ip_ = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip_.isEmpty()) {
        VF_SKIP_MISSING("the ip tool is not installed");
    }
    const QString ns = QStringLiteral("vfnetstate%1").arg(::getpid());
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), ns})) {
        VF_SKIP_MISSING("network namespaces cannot be created here");
    }
    QProcess probe;
    Cleanup cleanup{[&] {
        if (probe.state() != QProcess::NotRunning) {
            probe.terminate();
            if (!probe.waitForFinished(5000)) {
                probe.kill();
                probe.waitForFinished(5000);
            }
        }
        ip({QStringLiteral("netns"), QStringLiteral("delete"), ns});
    }};

    const QStringList inNs = {QStringLiteral("-n"), ns};
    QVERIFY(ip(inNs + QStringList{QStringLiteral("link"), QStringLiteral("set"),
                                  QStringLiteral("lo"), QStringLiteral("up")}));
    // Both ends of the pair stay in the namespace.
    QVERIFY(ip(inNs + QStringList{QStringLiteral("link"), QStringLiteral("add"),
                                  QStringLiteral("vf0"), QStringLiteral("type"),
                                  QStringLiteral("veth"), QStringLiteral("peer"),
                                  QStringLiteral("name"), QStringLiteral("vf1")}));
    for (const QString& end : {QStringLiteral("vf0"), QStringLiteral("vf1")}) {
        QVERIFY(ip(inNs + QStringList{QStringLiteral("link"), QStringLiteral("set"), end,
                                      QStringLiteral("up")}));
    }

    probe.start(ip_, {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                      QCoreApplication::applicationFilePath(), QStringLiteral("--probe")});
    QVERIFY(probe.waitForStarted(kStepTimeoutMs));
    QVERIFY2(waitForLine(probe, {QStringLiteral("STATE []")}), probeOutput_.constData());

    QVERIFY(ip(inNs + QStringList{QStringLiteral("address"), QStringLiteral("add"),
                                  QStringLiteral("10.201.7.5/24"), QStringLiteral("dev"),
                                  QStringLiteral("vf0")}));
    QVERIFY2(waitForLine(probe, {QStringLiteral("STATE [10.201.7.5]")}), probeOutput_.constData());

    QVERIFY(ip(inNs + QStringList{QStringLiteral("address"), QStringLiteral("add"),
                                  QStringLiteral("192.168.77.9/24"), QStringLiteral("dev"),
                                  QStringLiteral("vf1")}));
    // The two interfaces come in the system's order.
    QVERIFY2(waitForLine(probe, {QStringLiteral("STATE [10.201.7.5, 192.168.77.9]"),
                                 QStringLiteral("STATE [192.168.77.9, 10.201.7.5]")}),
             probeOutput_.constData());
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--probe") == 0) {
        return runProbe(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsNetworkState test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_network_state.moc"
