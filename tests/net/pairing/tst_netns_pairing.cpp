// Pairing between two devices that live in network namespaces of the test's
// own (10.231.8.x, one veth pair, nothing else). Each device is this
// program started again inside its namespace ("--pair-side"): a whole
// application instance (settings in memory, its own new identity, the real
// HTTPS server on its veth address) whose user answers as scripted, like
// the pairing-request page would. The asking side finds the other by
// address with an announcing info request and then asks to pair. Every
// side prints what the test checks ("READY", "LOG", "FAVORITES",
// "OUTCOME"). Needs root; skips otherwise.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/base/network_log.h"
#include "app/identity/security_identity.h"
#include "app/net/discovery/nearby_devices.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/pairing/pairing.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/settings/persistence_service.h"
#include "tests/support/discovery_child.h"
#include "tests/support/instance_harness.h"
#include "tests/support/netns.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr int kPort = 41287;
constexpr int kStepTimeoutMs = 20000;
constexpr int kSideLifetimeMs = 90000;

// --- One side, inside its namespace ------------------------------------------

QString favoritesLine(AppContainer& container) {
    Json list = Json::array();
    for (const FavoriteDevice& d : container.read(favoriteDevicesProvider).state()) {
        list.push_back(d.toJson());
    }
    return QStringLiteral("FAVORITES ") + QString::fromStdString(list.dump());
}

QString jsonList(const QStringList& texts) {
    Json list = Json::array();
    for (const QString& t : texts) {
        list.push_back(t.toStdString());
    }
    return QString::fromStdString(list.dump());
}

// Finds the target by address (announcing itself), or takes the target as
// given when `pinned` names the fingerprint to expect; then asks to pair.
QCoro::Task<> askToPair(Instance* self, QString ip, int port, std::optional<QString> pinned,
                        QString alias) {
    std::optional<Device> target;
    if (pinned) {
        target = Device{ip, port, *pinned, alias, std::nullopt, DeviceType::Unknown};
    } else {
        PeerProbeClient& probe = self->container.read(peerProbeClientProvider);
        target = co_await probe.fetchPeerInfo(true, ip, port, std::nullopt);
        if (target) {
            self->container.read(nearbyDevicesProvider).upsertDevice(*target);
        }
    }
    if (target) {
        co_await self->container.read(pairingProvider).requestPairing(*target);
    }
    child::printLine(QStringLiteral("OUTCOME found=%1 infos=%2 errors=%3")
                         .arg(target ? QStringLiteral("yes") : QStringLiteral("no"),
                              jsonList(self->screens->infos), jsonList(self->screens->errors)));
    child::printLine(favoritesLine(self->container));
}

// "--pair-side approve|decline|block <alias>" serves and answers (block:
// requests of unpaired devices are refused);
// "--pair-side ask <alias> <ip> <port> [<fingerprint> <alias>]"
// serves too and asks the device at ip:port. Ends by itself.
int runSide(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const QString role = args.value(0);
    QMap<QString, StoreValue> seed{
        {keys::multicastScan, false}, {keys::mdnsScan, false}, {keys::fullNetScan, false}};
    if (role == QLatin1String("block")) {
        seed.insert(keys::blockUnpaired, true);
    }
    // Every address of the namespace, as the application serves.
    Instance self(createSecurityIdentity(), seed, QHostAddress(QHostAddress::AnyIPv4));
    self.screens->answer = role == QLatin1String("decline") ? ScriptedScreens::Answer::Decline
                                                            : ScriptedScreens::Answer::Approve;
    NetworkLogNotifier* log = &self.container.read(networkLogProvider);
    QObject::connect(log, &NetworkLogNotifier::changed, log,
                     [log] { child::printLine(QStringLiteral("LOG ") + log->state().last().log); });
    FavoriteDevicesNotifier* favorites = &self.container.read(favoriteDevicesProvider);
    QObject::connect(favorites, &FavoriteDevicesNotifier::changed, favorites,
                     [&self] { child::printLine(favoritesLine(self.container)); });
    const int port = self.start(args.value(1), kPort);
    if (port < 0) {
        child::printLine(QStringLiteral("NOT SERVING"));
        return 1;
    }
    child::printLine(QStringLiteral("READY %1 %2").arg(self.identity().certificateHash).arg(port));
    std::optional<QCoro::Task<>> asking;
    if (role == QLatin1String("ask")) {
        std::optional<QString> pinned;
        if (args.size() > 4) {
            pinned = args.value(4);
        }
        asking.emplace(
            askToPair(&self, args.value(2), args.value(3).toInt(), pinned, args.value(5)));
    }
    QTimer::singleShot(kSideLifetimeMs, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

bool isSideInvocation(int argc, char** argv) {
    return argc > 3 && qstrcmp(argv[1], "--pair-side") == 0;
}

// --- The test, in the machine's namespace ------------------------------------

// The text after `prefix` on the last line that starts with it.
QString lastLine(const child::ChildSide& side, const QString& prefix) {
    QString found;
    for (const QString& line : side.output().split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            found = line.mid(prefix.size());
        }
    }
    return found;
}

QList<FavoriteDevice> favoritesOf(const child::ChildSide& side) {
    QList<FavoriteDevice> result;
    const QString text = lastLine(side, QStringLiteral("FAVORITES "));
    if (text.isEmpty()) {
        return result;
    }
    for (const Json& value : Json::parse(text.toStdString())) {
        result << FavoriteDevice::fromJson(value);
    }
    return result;
}

// The fingerprint a side printed when it was ready.
QString readyFingerprint(const child::ChildSide& side) {
    return lastLine(side, QStringLiteral("READY ")).section(QLatin1Char(' '), 0, 0);
}

}  // namespace

class TestNetnsPairing : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void approvedRequestPairsBothSides();
    void refusedRequestStoresNothing_data();
    void refusedRequestStoresNothing();
    void anotherCertificateAtThePinnedAddressFails();

  private:
    QStringList side(const QString& role, const QString& alias) const {
        return {QStringLiteral("--pair-side"), role, alias};
    }
    std::unique_ptr<NetNamespace> a_, b_;
    const QString ipA_ = QStringLiteral("10.231.8.1");
    const QString ipB_ = QStringLiteral("10.231.8.2");
};

void TestNetnsPairing::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
}

void TestNetnsPairing::init() {
    a_ = std::make_unique<NetNamespace>(QStringLiteral("pra"));
    b_ = std::make_unique<NetNamespace>(QStringLiteral("prb"));
    QVERIFY(a_->ok() && b_->ok());
    QVERIFY(
        NetNamespace::link(*a_, ipA_ + QStringLiteral("/24"), *b_, ipB_ + QStringLiteral("/24")));
}

void TestNetnsPairing::cleanup() {
    b_.reset();
    a_.reset();
}

void TestNetnsPairing::approvedRequestPairsBothSides() {
    child::ChildSide den(*a_, side(QStringLiteral("approve"), QStringLiteral("Den")));
    QVERIFY2(den.waitFor(QStringLiteral("READY "), kStepTimeoutMs) >= 0, qPrintable(den.output()));
    child::ChildSide attic(*b_, side(QStringLiteral("ask"), QStringLiteral("Attic")) +
                                    QStringList{ipA_, QString::number(kPort)});
    QVERIFY2(attic.waitFor(QStringLiteral("OUTCOME "), kStepTimeoutMs) >= 0,
             qPrintable(attic.output()));
    den.waitFor(QStringLiteral("FAVORITES "), kStepTimeoutMs);

    // Found by address: each side registered the other from its own view
    // (the announced side probes the asking one back, beside its reply).
    QVERIFY2(attic.output().contains(QStringLiteral("[TCP] Discovered Den, ") + ipA_),
             qPrintable(attic.output()));
    QVERIFY2(den.waitFor(QStringLiteral("[TCP] Discovered Attic, ") + ipB_, kStepTimeoutMs) >= 0,
             qPrintable(den.output()));

    QCOMPARE(lastLine(attic, QStringLiteral("OUTCOME ")),
             QStringLiteral("found=yes infos=[\"Pairing request sent to Den\",\"Paired with "
                            "Den\"] errors=[]"));
    const QList<FavoriteDevice> denStored = favoritesOf(den);
    const QList<FavoriteDevice> atticStored = favoritesOf(attic);
    QCOMPARE(denStored.size(), 1);
    QCOMPARE(atticStored.size(), 1);
    const FavoriteDevice& atticAtDen = denStored.first();
    const FavoriteDevice& denAtAttic = atticStored.first();
    QCOMPARE(atticAtDen.fingerprint, readyFingerprint(attic));
    QCOMPARE(atticAtDen.ip, ipB_);
    QCOMPARE(atticAtDen.alias, QStringLiteral("Attic"));
    QCOMPARE(denAtAttic.fingerprint, readyFingerprint(den));
    QCOMPARE(denAtAttic.ip, ipA_);
    QCOMPARE(denAtAttic.port, kPort);
    // Each side's pairId is the other side's own id for it.
    QCOMPARE(atticAtDen.pairId, std::optional<QString>(denAtAttic.id));
    QCOMPARE(denAtAttic.pairId, std::optional<QString>(atticAtDen.id));
}

void TestNetnsPairing::refusedRequestStoresNothing_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("error");
    QTest::newRow("declined") << "decline"
                              << "Den: Pairing request declined";
    QTest::newRow("unpaired devices blocked") << "block"
                                              << "Den: Pairing failed (error #404)";
}

void TestNetnsPairing::refusedRequestStoresNothing() {
    QFETCH(QString, role);
    QFETCH(QString, error);
    child::ChildSide den(*a_, side(role, QStringLiteral("Den")));
    QVERIFY2(den.waitFor(QStringLiteral("READY "), kStepTimeoutMs) >= 0, qPrintable(den.output()));
    child::ChildSide attic(*b_, side(QStringLiteral("ask"), QStringLiteral("Attic")) +
                                    QStringList{ipA_, QString::number(kPort)});
    QVERIFY2(attic.waitFor(QStringLiteral("OUTCOME "), kStepTimeoutMs) >= 0,
             qPrintable(attic.output()));
    QCOMPARE(lastLine(attic, QStringLiteral("OUTCOME ")),
             QStringLiteral("found=yes infos=[\"Pairing request sent to Den\"] errors=[\"") +
                 error + QStringLiteral("\"]"));
    QVERIFY(favoritesOf(attic).isEmpty());
    // The page stores the requester only when the user says yes.
    QVERIFY2(!den.output().contains(QStringLiteral("FAVORITES ")), qPrintable(den.output()));
}

// The asking side expects another certificate than the one served at the
// address: the TLS pin refuses the connection, so the peer counts as away
// and neither side stores anything.
void TestNetnsPairing::anotherCertificateAtThePinnedAddressFails() {
    child::ChildSide den(*a_, side(QStringLiteral("approve"), QStringLiteral("Den")));
    QVERIFY2(den.waitFor(QStringLiteral("READY "), kStepTimeoutMs) >= 0, qPrintable(den.output()));
    const QString expected = createSecurityIdentity().certificateHash;
    QVERIFY(expected != readyFingerprint(den));
    child::ChildSide attic(
        *b_, side(QStringLiteral("ask"), QStringLiteral("Attic")) +
                 QStringList{ipA_, QString::number(kPort), expected, QStringLiteral("Den")});
    QVERIFY2(attic.waitFor(QStringLiteral("OUTCOME "), kStepTimeoutMs) >= 0,
             qPrintable(attic.output()));
    QCOMPARE(lastLine(attic, QStringLiteral("OUTCOME ")),
             QStringLiteral("found=yes infos=[\"Pairing request sent to Den\"] "
                            "errors=[\"Den is offline\"]"));
    QVERIFY(favoritesOf(attic).isEmpty());
    QVERIFY2(!den.output().contains(QStringLiteral("FAVORITES ")), qPrintable(den.output()));
}

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runSide(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsPairing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_pairing.moc"
