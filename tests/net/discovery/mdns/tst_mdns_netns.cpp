// DNS-SD discovery between two "devices" on real daemons. The test makes
// two network namespaces joined by a veth pair; each gets its own
// dbus-daemon (a socket in the test's temporary folder) and its own
// avahi-daemon (its own host name, only the veth, IPv4 only, a private
// /run), so nothing reaches the machine's own network or buses. In each
// namespace this program runs again as a peer ("--peer"): the discovery on
// the Avahi component, a plain TCP stand-in for the HTTPS greeting and a
// small in-memory registry. Two real programs (lumenhost) also run there:
// they meet through DNS-SD alone, and one killed outright is dropped by the
// other soon after its service is lost. Needs root; skips otherwise.
//
// Each namespace also holds a veth pair of its own with an address in a
// network both sides have (172.30.0.0/24), listed first: a peer ranks the
// other's address in that network first, its greeting finds nobody there,
// and the next address (on the shared link) answers.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#include "app/base/logging.h"
#include "app/base/network_log.h"
#include "app/base/signal_wait.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/discovery_timings.h"
#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_discovery.h"
#include "app/net/netstate/network_info_notifier.h"
#include "tests/support/app_instance.h"
#include "tests/support/netns.h"
#include "tests/support/private_bus.h"
#include "tests/support/skip_missing.h"

using namespace vf;

namespace {

constexpr int kStepTimeoutMs = 20000;
constexpr int kPeerLifetimeMs = 120000;
constexpr std::chrono::milliseconds kGreetingTimeout{1500};
constexpr int kPort = 41287;

void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString attributesText(const MdnsTextAttributes& attributes) {
    QStringList parts;
    for (const auto& [key, value] : attributes) {
        parts << key + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(' '));
}

// --- The peer, inside a namespace ---------------------------------------------

// Prints every resolved service with its attributes and ranked addresses.
class PrintingBackend : public MdnsBackend {
  public:
    PrintingBackend(std::shared_ptr<MdnsBackend> inner, std::function<QStringList()> localIps)
        : inner_(std::move(inner)), localIps_(std::move(localIps)) {}
    std::shared_ptr<MdnsAdvertisement> createAdvertisement(const MdnsServiceSpec& spec) override {
        return inner_->createAdvertisement(spec);
    }
    std::shared_ptr<MdnsBrowser> createBrowser(const QString& type) override {
        std::shared_ptr<MdnsBrowser> browser = inner_->createBrowser(type);
        QObject::connect(
            browser.get(), &MdnsBrowser::event, browser.get(), [this](const MdnsBrowseEvent& e) {
                if (e.kind != MdnsBrowseEventKind::Resolved) {
                    return;
                }
                const MdnsService& s = e.service;
                printLine(QStringLiteral("RESOLVED %1 host=%2 port=%3 %4")
                              .arg(s.name, s.hostAddresses.join(QLatin1Char(',')))
                              .arg(s.port)
                              .arg(attributesText(s.attributes)));
                const QStringList locals = localIps_();
                QStringList ranked;
                for (const QString& a : rankMdnsEndpoints(s, locals, std::nullopt)) {
                    ranked << QStringLiteral("%1(%2)").arg(a).arg(
                        endpointScore(a, locals, std::nullopt));
                }
                printLine(
                    QStringLiteral("RANKED %1 %2 local=%3")
                        .arg(s.name, ranked.join(QLatin1Char(',')), locals.join(QLatin1Char(','))));
            });
        return browser;
    }

  private:
    std::shared_ptr<MdnsBackend> inner_;
    std::function<QStringList()> localIps_;
};

// The greeting stand-in: the server answers every connection with its
// fingerprint and port; the client checks the fingerprint it expects.
QCoro::Task<std::optional<MdnsPeer>> greet(QString ip, int port, std::optional<QString> expected) {
    QTcpSocket socket;
    socket.connectToHost(ip, static_cast<quint16>(port));
    const bool connected =
        socket.state() == QAbstractSocket::ConnectedState ||
        co_await waitForSignal(&socket, &QAbstractSocket::connected, kGreetingTimeout);
    QByteArray line;
    if (connected) {
        QDeadlineTimer deadline(kGreetingTimeout);
        while (!socket.canReadLine() && socket.state() == QAbstractSocket::ConnectedState &&
               !deadline.hasExpired()) {
            co_await waitForSignal(&socket, &QIODevice::readyRead,
                                   std::chrono::milliseconds(deadline.remainingTime()));
        }
        line = socket.readLine(200);
    }
    const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
    if (fields.size() != 2 ||
        (expected && expected->compare(fields[0], Qt::CaseInsensitive) != 0)) {
        printLine(QStringLiteral("HELLO %1:%2 failed").arg(ip).arg(port));
        co_return std::nullopt;
    }
    printLine(QStringLiteral("HELLO %1:%2 answered %3").arg(ip).arg(port).arg(fields[1]));
    co_return MdnsPeer{ip, fields[1].toInt(), fields[0]};
}

// A greeting that answered registers the device, as the registry's hello does.
QCoro::Task<std::optional<MdnsPeer>> greetAndRegister(std::map<QString, MdnsPeer>& devices,
                                                      QString ip, int port,
                                                      std::optional<QString> expected) {
    std::optional<MdnsPeer> answer = co_await greet(ip, port, expected);
    if (answer) {
        devices[answer->fingerprint.toLower()] = *answer;
    }
    co_return answer;
}

int runPeer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString name = args.value(2);
    const QString fingerprint = args.value(3);
    logging::setListener(&logging::printLogRecord);

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            s->write((fingerprint + QStringLiteral(" %1\n").arg(kPort)).toUtf8());
            s->disconnectFromHost();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (!server.listen(QHostAddress::AnyIPv4, kPort)) {
        printLine(QStringLiteral("LISTEN failed"));
        return 2;
    }

    NetworkLogNotifier networkLog;
    NetworkInfoNotifier network(std::make_shared<SystemNetworkStatePlatform>());
    const auto localIps = [&] { return network.state().localIps; };
    std::map<QString, MdnsPeer> devices;  // the registry, by fingerprint
    MdnsRegistryHooks registry{
        [&](QString ip, int port, std::optional<QString> fp) {
            return greetAndRegister(devices, ip, port, fp);
        },
        [&](const QString& fp) -> std::optional<MdnsPeer> {
            const auto found = devices.find(fp.toLower());
            if (found == devices.end()) {
                return std::nullopt;
            }
            return found->second;
        },
        [&](const QString& ip, int port) -> std::optional<MdnsPeer> {
            for (const auto& [key, device] : devices) {
                if (device.ip == ip && device.port == port) {
                    return device;
                }
            }
            return std::nullopt;
        },
        [](const QString& fp) { printLine(QStringLiteral("SIGHTING ") + fp); },
        [](const QString& fp) { printLine(QStringLiteral("CLEARED ") + fp); },
        [](const QString& fp) { printLine(QStringLiteral("RECHECK ") + fp); }};
    MdnsDiscovery discovery(
        std::make_shared<PrintingBackend>(std::make_shared<AvahiMdnsBackend>(), localIps),
        networkLog, MdnsLocalHooks{[&] { return name; }, [&] { return fingerprint; }, localIps},
        registry);

    auto start = [&]() -> QCoro::Task<> {
        co_await network.initNetworkState();
        printLine(QStringLiteral("LOCAL ") + localIps().join(QLatin1Char(',')));
        co_await discovery.startMdnsAdvertising(kPort);
        co_await discovery.startMdnsBrowse();
        printLine(QStringLiteral("STARTED"));
    };
    auto stop = [&]() -> QCoro::Task<> {
        co_await discovery.stopMdnsAdvertising();
        co_await discovery.stopMdnsBrowse();
        printLine(QStringLiteral("STOPPED"));
        QCoreApplication::quit();
    };
    QCoro::Task<> started = start();
    std::optional<QCoro::Task<>> stopped;

    // "quit" on standard input stops the discovery and ends the peer.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if ((n <= 0 || QByteArray(buffer, n).contains("quit")) && !stopped) {
            input.setEnabled(false);
            stopped.emplace(stop());
        }
    });
    QTimer::singleShot(kPeerLifetimeMs, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// --- The test, in the machine's namespace --------------------------------------

struct Side {
    QString hint;
    QString hostName;
    QString link;     // its end of the shared veth pair
    QString address;  // on the link
    QString innerAddress;
    QString fingerprint;
    std::unique_ptr<test::NetNamespace> ns;
    QString busSocket;
    QProcess bus, avahi, peer;
    QByteArray peerOutput, avahiOutput;
};

// A real program with multicast and scans off: only DNS-SD advertising and
// browsing (started with the server) can make it meet another.
test::InstanceSettings dnsSdOnly(const Side& side, const QString& alias) {
    test::InstanceSettings settings;
    settings.alias = alias;
    settings.multicastScan = false;
    settings.fullNetScan = false;
    settings.mdnsScan = true;
    settings.systemBusAddress = QStringLiteral("unix:path=") + side.busSocket;
    return settings;
}

QString avahiConfig(const Side& side) {
    return QStringLiteral(
               "[server]\nhost-name=%1\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=%2\n"
               "enable-dbus=yes\n"
               "[wide-area]\nenable-wide-area=no\n"
               "[publish]\npublish-workstation=no\npublish-hinfo=no\n")
        .arg(side.hostName, side.link);
}

}  // namespace

class TestMdnsNetns : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void twoPeersFindEachOtherThroughDnsSdAlone();
    void twoInstancesFindEachOtherThroughDnsSdAlone();
    void aKilledInstanceIsDroppedSoonAfterItsServiceIsLost();
    void cleanupTestCase();

  private:
    bool ip(const QStringList& args);
    bool inNs(const Side& side, const QStringList& args) {
        return ip(QStringList{QStringLiteral("-n"), side.ns->name()} + args);
    }
    QProcessEnvironment busEnvironment(const Side& side) const;
    bool startBus(Side& side);
    bool startAvahi(Side& side);
    void startPeer(Side& side, const QString& name);
    bool waitFor(Side& side, const QString& fragment, int from = 0);
    qsizetype outputSize(Side& side);
    QString lineWith(Side& side, const QString& fragment);
    QString avahiBrowse(Side& side);
    void stopProcess(QProcess& process);
    void killLeftovers(const Side& side);

    QTemporaryDir dir_;
    Side a_, b_;
    bool ready_ = false;
};

bool TestMdnsNetns::ip(const QStringList& args) {
    return test::NetNamespace::ip(args);
}

QProcessEnvironment TestMdnsNetns::busEnvironment(const Side& side) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + side.busSocket);
    return env;
}

void TestMdnsNetns::initTestCase() {
    if (!test::NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool to create network namespaces");
    }
    for (const char* tool : {"avahi-daemon", "dbus-daemon", "avahi-browse", "unshare"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/sbin/") + QString::fromLatin1(tool))) {
            VF_SKIP_MISSING(
                qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
    }
    QVERIFY(dir_.isValid());
    a_.hint = QStringLiteral("mdA");
    a_.hostName = QStringLiteral("vf-peer-a");
    a_.link = QStringLiteral("vma");
    a_.address = QStringLiteral("10.77.0.10");
    a_.innerAddress = QStringLiteral("172.30.0.10");
    a_.fingerprint = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    b_.hint = QStringLiteral("mdB");
    b_.hostName = QStringLiteral("vf-peer-b");
    b_.link = QStringLiteral("vmb");
    b_.address = QStringLiteral("10.77.0.20");
    b_.innerAddress = QStringLiteral("172.30.0.20");
    b_.fingerprint = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

    for (Side* side : {&a_, &b_}) {
        side->ns = std::make_unique<test::NetNamespace>(side->hint);
        QVERIFY(side->ns->ok());
        // The inner pair first, so that its address comes first in the
        // side's own address list.
        const QString inner = side->hint + QStringLiteral("i0");
        QVERIFY(inNs(*side, {QStringLiteral("link"), QStringLiteral("add"), inner,
                             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                             QStringLiteral("name"), side->hint + QStringLiteral("i1")}));
        for (const QString& end : {inner, side->hint + QStringLiteral("i1")}) {
            QVERIFY(inNs(
                *side, {QStringLiteral("link"), QStringLiteral("set"), end, QStringLiteral("up")}));
        }
        QVERIFY(inNs(*side,
                     {QStringLiteral("address"), QStringLiteral("add"),
                      side->innerAddress + QStringLiteral("/24"), QStringLiteral("dev"), inner}));
    }
    // The shared link, made inside the namespaces (nothing in the machine's own).
    QVERIFY(inNs(a_, {QStringLiteral("link"), QStringLiteral("add"), a_.link,
                      QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                      QStringLiteral("name"), b_.link, QStringLiteral("netns"), b_.ns->name()}));
    for (Side* side : {&a_, &b_}) {
        QVERIFY(inNs(*side,
                     {QStringLiteral("address"), QStringLiteral("add"),
                      side->address + QStringLiteral("/24"), QStringLiteral("dev"), side->link}));
        QVERIFY(inNs(*side, {QStringLiteral("link"), QStringLiteral("set"), side->link,
                             QStringLiteral("up")}));
    }
    for (Side* side : {&a_, &b_}) {
        QVERIFY(startBus(*side));
        QVERIFY2(startAvahi(*side), side->avahiOutput.constData());
    }
    ready_ = true;
}

bool TestMdnsNetns::startBus(Side& side) {
    side.busSocket = dir_.filePath(side.hint + QStringLiteral(".bus"));
    const QString config = dir_.filePath(side.hint + QStringLiteral("-bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(test::PrivateBus::config(side.busSocket).toUtf8()) < 0) {
        return false;
    }
    file.close();
    side.bus.setProcessChannelMode(QProcess::MergedChannels);
    side.bus.start(
        QStringLiteral("ip"),
        side.ns->wrap({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config,
                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile")}));
    return side.bus.waitForStarted(kStepTimeoutMs) &&
           QTest::qWaitFor([&] { return QFile::exists(side.busSocket); }, kStepTimeoutMs);
}

bool TestMdnsNetns::startAvahi(Side& side) {
    const QString config = dir_.filePath(side.hint + QStringLiteral("-avahi.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(avahiConfig(side).toUtf8()) < 0) {
        return false;
    }
    file.close();
    side.avahiOutput.clear();
    side.avahi.setProcessChannelMode(QProcess::MergedChannels);
    side.avahi.setProcessEnvironment(busEnvironment(side));
    // A private /run of its own: the daemons do not share a pid file.
    const QString script =
        QStringLiteral(
            "mount -t tmpfs tmpfs /run && mkdir -p /run/avahi-daemon && "
            "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f %1")
            .arg(config);
    side.avahi.start(QStringLiteral("ip"),
                     side.ns->wrap({QStringLiteral("unshare"), QStringLiteral("-m"),
                                    QStringLiteral("sh"), QStringLiteral("-c"), script}));
    if (!side.avahi.waitForStarted(kStepTimeoutMs)) {
        return false;
    }
    return QTest::qWaitFor(
               [&] {
                   side.avahiOutput += side.avahi.readAll();
                   return side.avahiOutput.contains("Server startup complete") ||
                          side.avahi.state() == QProcess::NotRunning;
               },
               kStepTimeoutMs) &&
           side.avahiOutput.contains("Server startup complete");
}

void TestMdnsNetns::startPeer(Side& side, const QString& name) {
    side.peer.setProcessChannelMode(QProcess::MergedChannels);
    side.peer.setProcessEnvironment(busEnvironment(side));
    side.peer.start(QStringLiteral("ip"),
                    side.ns->wrap({QCoreApplication::applicationFilePath(),
                                   QStringLiteral("--peer"), name, side.fingerprint}));
    QVERIFY(side.peer.waitForStarted(kStepTimeoutMs));
}

qsizetype TestMdnsNetns::outputSize(Side& side) {
    side.peerOutput += side.peer.readAll();
    return side.peerOutput.size();
}

bool TestMdnsNetns::waitFor(Side& side, const QString& fragment, int from) {
    return QTest::qWaitFor(
        [&] {
            side.peerOutput += side.peer.readAll();
            return side.peerOutput.indexOf(fragment.toUtf8(), from) >= 0;
        },
        kStepTimeoutMs);
}

// Each case starts from an empty view: the services of the previous case's
// programs linger in the daemons' caches for about a second after they
// went, and a greeting to such a stale record (same address and port,
// another fingerprint) would be joined by the new program's greeting.
void TestMdnsNetns::init() {
    if (!ready_) {
        return;
    }
    const bool empty = QTest::qWaitFor(
        [&] {
            return !avahiBrowse(a_).contains(QStringLiteral("+;")) &&
                   !avahiBrowse(b_).contains(QStringLiteral("+;"));
        },
        kStepTimeoutMs);
    QVERIFY2(empty, qPrintable(avahiBrowse(a_) + avahiBrowse(b_)));
}

QString TestMdnsNetns::avahiBrowse(Side& side) {
    QProcess browse;
    browse.setProcessEnvironment(busEnvironment(side));
    browse.start(QStringLiteral("ip"), side.ns->wrap({QStringLiteral("avahi-browse"),
                                                      QStringLiteral("-rtp"), kMdnsServiceType}));
    if (!browse.waitForFinished(kStepTimeoutMs)) {
        browse.kill();
        browse.waitForFinished(5000);
    }
    return QString::fromUtf8(browse.readAllStandardOutput());
}

// Two real programs, multicast and scans off: only DNS-SD advertising and
// browsing (started with the server) can make them meet.
void TestMdnsNetns::twoInstancesFindEachOtherThroughDnsSdAlone() {
    QVERIFY(ready_);
    if (!QFile::exists(test::AppInstance::programPath())) {
        VF_SKIP_MISSING("lumenhost is not built");
    }
    test::AppInstance first(*a_.ns, dnsSdOnly(a_, QStringLiteral("Dnssd First")),
                            createSecurityIdentity());
    test::AppInstance second(*b_.ns, dnsSdOnly(b_, QStringLiteral("Dnssd Second")),
                             createSecurityIdentity());
    QVERIFY(first.start());
    QVERIFY(second.start());
    const QString firstFound = QStringLiteral("[TCP] Discovered Dnssd First, ") + a_.address;
    const QString secondFound = QStringLiteral("[TCP] Discovered Dnssd Second, ") + b_.address;
    QVERIFY2(second.waitFor(firstFound, kStepTimeoutMs) >= 0, qPrintable(second.output()));
    QVERIFY2(first.waitFor(secondFound, kStepTimeoutMs) >= 0, qPrintable(first.output()));
    std::printf(
        "DNS-SD only: second instance start to it discovering the first: %lld ms, "
        "the first discovering it: %lld ms\n",
        static_cast<long long>(second.seenAt(firstFound)),
        static_cast<long long>(second.elapsedMs() - first.elapsedMs() + first.seenAt(secondFound)));
    first.kill();
    second.kill();
}

// A program killed outright says no goodbye itself, but its own avahi-daemon
// sees its bus client vanish and withdraws the service. The other program
// loses the service, probes the peer at once and drops it at that first
// failed probe, long before its heartbeat would have probed the peer again.
void TestMdnsNetns::aKilledInstanceIsDroppedSoonAfterItsServiceIsLost() {
    QVERIFY(ready_);
    if (!QFile::exists(test::AppInstance::programPath())) {
        VF_SKIP_MISSING("lumenhost is not built");
    }
    test::InstanceSettings watcherSettings = dnsSdOnly(b_, QStringLiteral("Dnssd Watcher"));
    // Everything logged: each probe shows as a FINE line "Checking <ip>".
    watcherSettings.arguments = QStringList{QStringLiteral("-v")};
    test::AppInstance doomed(*a_.ns, dnsSdOnly(a_, QStringLiteral("Dnssd Doomed")),
                             createSecurityIdentity());
    test::AppInstance watcher(*b_.ns, watcherSettings, createSecurityIdentity());
    QVERIFY(doomed.start());
    QVERIFY(watcher.start());
    QVERIFY2(watcher.waitFor(QStringLiteral("[TCP] Discovered Dnssd Doomed, ") + a_.address,
                             kStepTimeoutMs) >= 0,
             qPrintable(watcher.output()));
    QVERIFY2(doomed.waitFor(QStringLiteral("[TCP] Discovered Dnssd Watcher, ") + b_.address,
                            kStepTimeoutMs) >= 0,
             qPrintable(doomed.output()));
    // Only a service the watcher holds an endpoint of can be lost
    // ("[mDNS] Verified …" or "[mDNS] Using known endpoint …").
    QVERIFY2(watcher.waitFor(QStringLiteral("Dnssd Doomed at %1:%2").arg(a_.address).arg(kPort),
                             kStepTimeoutMs) >= 0,
             qPrintable(watcher.output()));

    const qsizetype mark = watcher.output().size();
    const qint64 killedAt = watcher.elapsedMs();
    doomed.kill();
    QVERIFY(!doomed.running());
    QCOMPARE(a_.avahi.state(), QProcess::Running);

    const QString lost = QStringLiteral("[mDNS] Lost Dnssd Doomed at ") + a_.address;
    const QString checking = QStringLiteral("[NearbyDevices] Checking ") + a_.address;
    const QString removed = QStringLiteral("[TCP] Removed Dnssd Doomed, ") + a_.address +
                            QStringLiteral(" after 1 failed heartbeat checks");
    const qint64 lostAt = watcher.waitFor(lost, kStepTimeoutMs);
    QVERIFY2(lostAt >= 0, qPrintable(watcher.output().mid(mark)));
    const qint64 removedAt = watcher.waitFor(removed, kStepTimeoutMs);
    QVERIFY2(removedAt >= 0, qPrintable(watcher.output().mid(mark)));

    // In this order: the loss, the probe it queued, the removal.
    const QString& out = watcher.output();
    const qsizetype lostPos = out.indexOf(lost, mark);
    const qsizetype checkPos = out.indexOf(checking, lostPos);
    const qsizetype removedPos = out.indexOf(removed, mark);
    QVERIFY2(lostPos >= 0 && checkPos > lostPos && removedPos > checkPos,
             qPrintable(out.mid(mark)));
    QVERIFY(watcher.running());
    qInfo("the watcher after the kill:\n%s", qPrintable(out.mid(mark)));

    const DiscoveryTimings timings;
    std::printf(
        "SIGKILL of one instance: the other lost its service %lld ms after the kill and "
        "removed it %lld ms after the kill (%lld ms after the loss); the heartbeat alone "
        "probes a device with a DNS-SD sighting again only %lld ms after its last probe "
        "(%lld ms without a sighting)\n",
        static_cast<long long>(lostAt - killedAt), static_cast<long long>(removedAt - killedAt),
        static_cast<long long>(removedAt - lostAt),
        static_cast<long long>(timings.passiveProbeIntervalMs),
        static_cast<long long>(timings.probeIntervalMs));
    watcher.kill();
}

void TestMdnsNetns::twoPeersFindEachOtherThroughDnsSdAlone() {
    QVERIFY(ready_);
    // The same name on both: one of them meets a collision (which one
    // depends on the timing of their probes) and advertises again as
    // "Vistafold test #2".
    startPeer(a_, QStringLiteral("Vistafold test"));
    QVERIFY2(waitFor(a_, QStringLiteral("STARTED")), a_.peerOutput);
    startPeer(b_, QStringLiteral("Vistafold test"));
    const QString collision =
        QStringLiteral("[mDNS] Advertise name already exists: Vistafold test");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return outputSize(a_) && outputSize(b_) &&
                   (a_.peerOutput.contains(collision.toUtf8()) ||
                    b_.peerOutput.contains(collision.toUtf8()));
        },
        kStepTimeoutMs));
    Side& renamed = a_.peerOutput.contains(collision.toUtf8()) ? a_ : b_;
    Side& kept = &renamed == &a_ ? b_ : a_;
    const QString renamedName = QStringLiteral("Vistafold test #2");
    const QString keptName = QStringLiteral("Vistafold test");
    QVERIFY2(waitFor(renamed, QStringLiteral("[mDNS] Advertising \"Vistafold test #2\"")),
             renamed.peerOutput);

    // Each side resolves the other's service with its three attributes,
    // tries the best-ranked address (the unreachable inner network) first
    // and verifies the other on the shared link.
    for (auto [self, other, otherName] :
         {std::tuple<Side*, Side*, QString>{&kept, &renamed, renamedName},
          std::tuple<Side*, Side*, QString>{&renamed, &kept, keptName}}) {
        const QString resolved =
            QStringLiteral("RESOLVED %1 host=%2 port=41287").arg(otherName, other->address);
        QVERIFY2(waitFor(*self, resolved), self->peerOutput);
        const QString line = lineWith(*self, resolved);
        QVERIFY2(line.contains(QStringLiteral(" v=K10")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral(" fp=") + other->fingerprint), qPrintable(line));
        QVERIFY2(
            line.contains(QStringLiteral(" ip4=%1,%2").arg(other->innerAddress, other->address)),
            qPrintable(line));
        QVERIFY2(waitFor(*self, QStringLiteral("RANKED %1 %2(900),%3(899)")
                                    .arg(otherName, other->innerAddress, other->address)),
                 self->peerOutput);
        QVERIFY2(waitFor(*self, QStringLiteral("HELLO %1:41287 failed").arg(other->innerAddress)),
                 self->peerOutput);
        QVERIFY2(
            waitFor(
                *self,
                QStringLiteral("[mDNS] Verified %1 at %2:41287").arg(otherName, other->address)),
            self->peerOutput);
        QVERIFY2(waitFor(*self, QStringLiteral("SIGHTING ") + other->fingerprint),
                 self->peerOutput);
        // Its own service is never greeted.
        QVERIFY(
            !self->peerOutput.contains(QStringLiteral("HELLO %1:").arg(self->address).toUtf8()));
    }

    // The command-line browser sees the same attributes.
    const QString browsed = avahiBrowse(b_);
    qInfo("avahi-browse -rtp %s in %s:\n%s", qPrintable(kMdnsServiceType),
          qPrintable(b_.ns->name()), qPrintable(browsed));
    int seen = 0;
    for (const QString& line : browsed.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("=;"))) {
            continue;
        }
        for (const Side* side : {&a_, &b_}) {
            if (line.contains(QStringLiteral(";%1;").arg(side->address))) {
                QVERIFY2(line.contains(QStringLiteral("\"v=K10\"")), qPrintable(line));
                QVERIFY2(line.contains(QStringLiteral("\"fp=%1\"").arg(side->fingerprint)),
                         qPrintable(line));
                QVERIFY2(
                    line.contains(
                        QStringLiteral("\"ip4=%1,%2\"").arg(side->innerAddress, side->address)),
                    qPrintable(line));
                ++seen;
            }
        }
    }
    QVERIFY2(seen == 2, qPrintable(browsed));

    // B's daemon goes away: B's browse fails and recovers once the daemon is
    // back; A loses B's service and queues B for a recheck.
    const QString bName = &b_ == &renamed ? renamedName : keptName;
    const QString aName = &a_ == &renamed ? renamedName : keptName;
    const int bMark = static_cast<int>(outputSize(b_));
    const int aMark = static_cast<int>(outputSize(a_));
    stopProcess(b_.avahi);
    QVERIFY2(
        waitFor(b_, QStringLiteral("[mDNS] Browse failed: Avahi daemon connection failed"), bMark),
        b_.peerOutput);
    QVERIFY2(waitFor(b_, QStringLiteral("[mDNS] Advertise failed: Avahi daemon connection failed"),
                     bMark),
             b_.peerOutput);
    QVERIFY2(waitFor(a_, QStringLiteral("[mDNS] Lost %1 at %2").arg(bName, b_.address), aMark),
             a_.peerOutput);
    QVERIFY2(waitFor(a_, QStringLiteral("CLEARED ") + b_.fingerprint, aMark), a_.peerOutput);
    QVERIFY2(waitFor(a_, QStringLiteral("RECHECK ") + b_.fingerprint, aMark), a_.peerOutput);
    QVERIFY2(startAvahi(b_), b_.avahiOutput.constData());
    QVERIFY2(waitFor(b_, QStringLiteral("[mDNS] Browsing _tarnwell-lumenhost._tcp"), bMark),
             b_.peerOutput);
    QVERIFY2(
        waitFor(b_,
                QStringLiteral("[mDNS] Using known endpoint %1 at %2:41287").arg(aName, a_.address),
                bMark),
        b_.peerOutput);

    // A stop withdraws the service and ends the browse.
    for (Side* side : {&a_, &b_}) {
        side->peer.write("quit\n");
        QVERIFY2(waitFor(*side, QStringLiteral("STOPPED")), side->peerOutput);
        QVERIFY(side->peer.state() == QProcess::NotRunning ||
                side->peer.waitForFinished(kStepTimeoutMs));
        QCOMPARE(side->peer.exitCode(), 0);
    }
    QVERIFY(a_.peerOutput.contains(
        QStringLiteral("[mDNS] Stopped advertising \"%1\"").arg(aName).toUtf8()));
    QVERIFY(a_.peerOutput.contains("[mDNS] Stopped browsing _tarnwell-lumenhost._tcp"));
    qInfo("peer A (%s):\n%s", qPrintable(a_.ns->name()), a_.peerOutput.constData());
    qInfo("peer B (%s):\n%s", qPrintable(b_.ns->name()), b_.peerOutput.constData());
}

QString TestMdnsNetns::lineWith(Side& side, const QString& fragment) {
    outputSize(side);
    for (const QByteArray& line : side.peerOutput.split('\n')) {
        if (line.contains(fragment.toUtf8())) {
            return QString::fromUtf8(line);
        }
    }
    return {};
}

void TestMdnsNetns::stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Anything still running in a namespace was started by this test.
void TestMdnsNetns::killLeftovers(const Side& side) {
    if (!side.ns) {
        return;
    }
    QProcess pids;
    pids.start(QStringLiteral("ip"),
               {QStringLiteral("netns"), QStringLiteral("pids"), side.ns->name()});
    pids.waitForFinished(5000);
    for (const QByteArray& line : pids.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(line.trimmed().toLongLong(&ok));
        if (ok && pid > 1) {
            ::kill(pid, SIGKILL);
        }
    }
}

void TestMdnsNetns::cleanupTestCase() {
    for (Side* side : {&a_, &b_}) {
        if (side->peer.state() != QProcess::NotRunning) {
            side->peerOutput += side->peer.readAll();
            qInfo("peer %s output:\n%s", qPrintable(side->hint), side->peerOutput.constData());
        }
        stopProcess(side->peer);
        stopProcess(side->avahi);
        stopProcess(side->bus);
        killLeftovers(*side);
        side->ns.reset();
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--peer") == 0) {
        return runPeer(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestMdnsNetns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mdns_netns.moc"
