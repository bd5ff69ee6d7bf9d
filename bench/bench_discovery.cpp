// How long discovery takes between two hosts, each a network namespace of
// this program's own joined by a veth pair (10.231.6.0/24 and 10.231.7.0/24;
// nothing reaches the machine's network). Needs root.
//
//   multicast   a listener in one namespace, an announcer in the other:
//               milliseconds from starting the announcer process to the
//               listener's greeting of it (runs 10 times), and the floor:
//               one exchange between the two running processes, from asking
//               the running announcer for one announcement to the
//               listener's greeting of it (20 times).
//   app         two instances of the real program with their TLS identities
//               seeded (no key is made at start), multicast on, scans off:
//               milliseconds from starting the second to "[TCP] Discovered"
//               in each log, with the second's steps on the way (its
//               home page shown, its server started) and the ratio of the
//               time after its server started to the floor of the same run
//               (the live exchange's median). Should be under 1500 ms. Reports why
//               when no server answers in this build.
//   --sigkill   then SIGKILL the first and measure until the second's
//               heartbeat removes it (after a multicast sighting: about five
//               minutes).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/identity/security_identity.h"
#include "tests/support/app_instance.h"
#include "tests/support/discovery_child.h"
#include "tests/support/netns.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kRuns = 10;
constexpr qint64 kTargetMs = 1500;

void printf_line(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString summary(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return QStringLiteral("min %1 ms, median %2 ms, max %3 ms (%4 runs)")
        .arg(values.front())
        .arg(values[values.size() / 2])
        .arg(values.back())
        .arg(values.size());
}

QString summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return QStringLiteral("min %1 ms, median %2 ms, max %3 ms (%4 runs)")
        .arg(values.front(), 0, 'f', 2)
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(values.back(), 0, 'f', 2)
        .arg(values.size());
}

// One announcement between two running processes, in milliseconds: from
// writing the request to the announcer to reading the listener's greeting.
// The median of the runs; -1 when it failed.
double measureLiveExchange(const NetNamespace& a, const NetNamespace& b) {
    const QString greeting = QStringLiteral("HELLO 10.231.6.2 41288");
    child::ChildSide listener(a, {QStringLiteral("--listen"), QString(40, QLatin1Char('a'))});
    child::ChildSide announcer(b, {QStringLiteral("--announce-each-line"),
                                   QString(40, QLatin1Char('b')), QStringLiteral("41288")});
    if (listener.waitFor(QStringLiteral("LISTENING")) < 0 ||
        announcer.waitFor(QStringLiteral("READY")) < 0) {
        printf_line(QStringLiteral("multicast: the live sides did not start: ") +
                    listener.output() + announcer.output());
        return -1;
    }
    // The first exchange warms both sides (sockets, routes, the logs).
    announcer.write("\n");
    if (listener.waitFor(greeting, 15000, 1) < 0) {
        printf_line(QStringLiteral("multicast: no live greeting: ") + listener.output());
        return -1;
    }
    std::vector<double> times;
    for (int run = 0; run < 2 * kRuns; ++run) {
        QElapsedTimer exchange;
        exchange.start();
        announcer.write("\n");
        if (listener.waitFor(greeting, 15000, run + 2) < 0) {
            printf_line(QStringLiteral("multicast: no live greeting: ") + listener.output());
            return -1;
        }
        times.push_back(double(exchange.nsecsElapsed()) / 1e6);
    }
    printf_line(QStringLiteral("multicast: one exchange between running processes (the floor): ") +
                summary(times));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The floor, the live exchange's median in milliseconds; -1 when it failed.
double measureMulticast() {
    NetNamespace a(QStringLiteral("bma"));
    NetNamespace b(QStringLiteral("bmb"));
    if (!a.ok() || !b.ok() ||
        !NetNamespace::link(a, QStringLiteral("10.231.6.1/24"), b,
                            QStringLiteral("10.231.6.2/24"))) {
        printf_line(QStringLiteral("multicast: the namespaces could not be set up"));
        return -1;
    }
    const QString fpA(40, QLatin1Char('a'));
    const QString fpB(40, QLatin1Char('b'));
    std::vector<qint64> times;
    for (int run = 0; run < kRuns; ++run) {
        child::ChildSide listener(a, {QStringLiteral("--listen"), fpA});
        if (listener.waitFor(QStringLiteral("LISTENING")) < 0) {
            printf_line(QStringLiteral("multicast: the listener did not start: ") +
                        listener.output());
            return -1;
        }
        child::ChildSide announcer(b, {QStringLiteral("--announce"), fpB, QStringLiteral("41288")});
        QElapsedTimer sinceAnnouncerStart;
        sinceAnnouncerStart.start();
        if (listener.waitFor(QStringLiteral("HELLO 10.231.6.2 41288")) < 0) {
            printf_line(QStringLiteral("multicast: no greeting: ") + listener.output());
            return -1;
        }
        times.push_back(sinceAnnouncerStart.elapsed());
    }
    printf_line(QStringLiteral("multicast: announcer start to greeting at the listener: ") +
                summary(times));
    return measureLiveExchange(a, b);
}

// The second instance's steps from its start, in milliseconds, and the
// ratio of what follows its server's start to the exchange's floor.
void printSteps(const AppInstance& second, qint64 discovered, double floorMs) {
    const qint64 shown = second.seenAt(QStringLiteral("Home page shown"));
    const qint64 listening = second.seenAt(QStringLiteral("Server started."));
    printf_line(QStringLiteral("app: second instance steps from its start: home page shown %1 ms, "
                               "server started %2 ms")
                    .arg(shown)
                    .arg(listening));
    if (listening < 0 || floorMs <= 0) {
        return;
    }
    const qint64 afterListening = discovered - listening;
    printf_line(QStringLiteral("app: server started to discovered %1 ms; floor (one live multicast "
                               "exchange, median) %2 ms, ratio %3")
                    .arg(afterListening)
                    .arg(floorMs, 0, 'f', 2)
                    .arg(static_cast<double>(afterListening) / floorMs, 0, 'f', 1));
}

int measureApp(bool sigkill, double floorMs) {
    NetNamespace a(QStringLiteral("baa"));
    NetNamespace b(QStringLiteral("bab"));
    if (!a.ok() || !b.ok() ||
        !NetNamespace::link(a, QStringLiteral("10.231.7.1/24"), b,
                            QStringLiteral("10.231.7.2/24"))) {
        printf_line(QStringLiteral("app: the namespaces could not be set up"));
        return 1;
    }
    const StoredSecurityContext identityA = createSecurityIdentity();
    const StoredSecurityContext identityB = createSecurityIdentity();
    AppInstance first(a, {QStringLiteral("Host A"), true, false, std::nullopt}, identityA);
    AppInstance second(b, {QStringLiteral("Host B"), true, false, std::nullopt}, identityB);
    if (!first.start() || first.waitFor(QStringLiteral("Network state: "), 15000) < 0) {
        printf_line(QStringLiteral("app: the first instance did not start: ") + first.output());
        return 1;
    }
    bool serving = false;
    for (int attempt = 0; attempt < 6 && !serving; ++attempt) {
        serving = tcpReachableFrom(b, QStringLiteral("10.231.7.1"), 41287, 2000);
    }
    if (!serving) {
        printf_line(
            QStringLiteral("app: skipped: no HTTPS server answers in this build (the server "
                           "and the nearby-devices registry are not part of it yet)"));
        return 0;
    }
    if (!second.start()) {
        printf_line(QStringLiteral("app: the second instance did not start"));
        return 1;
    }
    const qint64 secondFound =
        second.waitFor(QStringLiteral("[TCP] Discovered Host A, 10.231.7.1"), 15000);
    const qint64 firstFoundAt =
        first.waitFor(QStringLiteral("[TCP] Discovered Host B, 10.231.7.2"), 15000);
    if (secondFound < 0 || firstFoundAt < 0) {
        printf_line(QStringLiteral("app: not discovered within 15 s\n--- first\n") +
                    first.output() + QStringLiteral("\n--- second\n") + second.output());
        return 1;
    }
    // The first instance's clock started earlier: count from the second's start.
    const qint64 firstFound = firstFoundAt - (first.elapsedMs() - second.elapsedMs());
    printf_line(QStringLiteral("app: second instance start to it discovering the first: %1 ms")
                    .arg(secondFound));
    printf_line(QStringLiteral("app: second instance start to the first discovering it: %1 ms")
                    .arg(firstFound));
    printSteps(second, std::max(secondFound, firstFound), floorMs);
    const bool fast = std::max(secondFound, firstFound) < kTargetMs;
    printf_line(QStringLiteral("app: %1 the %2 ms target")
                    .arg(fast ? QStringLiteral("within") : QStringLiteral("over"))
                    .arg(kTargetMs));
    if (sigkill) {
        first.kill();
        const qint64 killedAt = second.elapsedMs();
        const qint64 removedAt = second.waitFor(QStringLiteral("[TCP] Removed Host A"), 420000);
        if (removedAt < 0) {
            printf_line(QStringLiteral("sigkill: not removed within 420 s"));
            return 1;
        }
        printf_line(QStringLiteral("sigkill: SIGKILL to heartbeat removal: %1 ms")
                        .arg(removedAt - killedAt));
    }
    return fast ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (child::isChildInvocation(argc, argv)) {
        return child::run(argc, argv);
    }
    if (isTcpProbeInvocation(argc, argv)) {
        return runTcpProbe(argc, argv);
    }
    QCoreApplication app(argc, argv);
    if (!NetNamespace::available()) {
        printf_line(
            QStringLiteral("bench_discovery: needs root and the ip tool; nothing measured"));
        return 0;
    }
    const bool sigkill = app.arguments().contains(QStringLiteral("--sigkill"));
    const double floorMs = measureMulticast();
    if (floorMs < 0) {
        return 1;
    }
    return measureApp(sigkill, floorMs);
}
