// The wake lock against a screen saver on a D-Bus of the test's own (a
// dbus-daemon inside a namespace of the test, reached through its socket):
// Inhibit at the start, UnInhibit with its cookie at the end, and a screen
// saver that never answers holding up neither the lock nor a show's accept.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QStandardPaths>
#include <QTest>

#include "app/session/wake_lock.h"
#include "tests/session/display_fixture.h"
#include "tests/support/private_bus.h"
#include "tests/support/skip_missing.h"

using namespace vf;

namespace {

// org.freedesktop.ScreenSaver as a desktop offers it; silent, it keeps
// every call unanswered.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    bool silent = false;
    QStringList inhibited;  // "application|reason"
    QList<uint> uninhibited;
    uint nextCookie = 41;

  public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        inhibited << application + QLatin1Char('|') + reason;
        if (silent) {
            setDelayedReply(true);  // and never reply
            held_ << message();
            return 0;
        }
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { uninhibited << cookie; }

  private:
    QList<QDBusMessage> held_;
};

}  // namespace

class TestNetnsWakeLock : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void inhibitThenUnInhibitWithCookie();
    void silentScreenSaverDoesNotHoldTheCreate();
    void noBusLogsAndGoesOn();

  private:
    std::unique_ptr<test::NetNamespace> ns_;
    std::unique_ptr<test::PrivateBus> bus_;
    std::optional<QDBusConnection> service_;
    std::optional<QDBusConnection> client_;
    FakeScreenSaver saver_;
};

void TestNetnsWakeLock::initTestCase() {
    if (!test::NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for a namespace of its own");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        VF_SKIP_MISSING("needs dbus-daemon");
    }
    ns_ = std::make_unique<test::NetNamespace>(QStringLiteral("wake"));
    QVERIFY(ns_->ok());
    bus_ = std::make_unique<test::PrivateBus>(*ns_);
    QVERIFY(bus_->ok());
    service_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("vft-saver"));
    QVERIFY(service_->isConnected());
    QVERIFY(service_->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    QVERIFY(service_->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver_,
                                     QDBusConnection::ExportAllSlots));
    client_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("vft-display"));
    QVERIFY(client_->isConnected());
    test::identities();
}

void TestNetnsWakeLock::cleanupTestCase() {
    client_.reset();
    service_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("vft-display"));
    QDBusConnection::disconnectFromBus(QStringLiteral("vft-saver"));
    bus_.reset();
    ns_.reset();
}

void TestNetnsWakeLock::inhibitThenUnInhibitWithCookie() {
    saver_.silent = false;
    saver_.inhibited.clear();
    saver_.uninhibited.clear();
    ScreenSaverWakeLock lock(*client_);
    test::runTask(lock.acquire());
    QCOMPARE(saver_.inhibited, QStringList{QStringLiteral("Vistafold|Slideshow")});
    QVERIFY(lock.isHeld());
    test::runTask(lock.acquire());  // held already: no second inhibit
    QCOMPARE(saver_.inhibited.size(), 1);
    test::runTask(lock.release());
    QTRY_COMPARE(saver_.uninhibited, QList<uint>{saver_.nextCookie});
    QVERIFY(!lock.isHeld());
}

void TestNetnsWakeLock::silentScreenSaverDoesNotHoldTheCreate() {
    saver_.silent = true;
    saver_.inhibited.clear();
    test::DisplayRig display;
    auto lock = std::make_shared<ScreenSaverWakeLock>(*client_);
    display.app->container.override(wakeLockProvider, std::shared_ptr<WakeLock>(lock));
    test::LogCapture log;
    // The show's clock is faked: only the bus's own limit can end the wait.
    const GallerySessionAcceptDto reply =
        test::runTask(display.shows->acceptIncomingSession(
                          test::pairedSource(),
                          readCreateSessionRequest(createBodyToJson(test::createBody(10, 10))),
                          QStringLiteral("127.0.0.1")),
                      10000);
    QCOMPARE(reply.sessionId, test::kSessionId);
    QCOMPARE(saver_.inhibited.size(), 1);
    QVERIFY(!lock->isHeld());
    QVERIFY(log.contains(QStringLiteral("Keeping the screen on failed")));
    saver_.silent = false;
}

void TestNetnsWakeLock::noBusLogsAndGoesOn() {
    test::LogCapture log;
    ScreenSaverWakeLock lock(QDBusConnection(QStringLiteral("vft-nowhere")));
    test::runTask(lock.acquire(), 1000);
    QVERIFY(!lock.isHeld());
    QVERIFY(log.contains(QStringLiteral("No session bus")));
}

QTEST_MAIN(TestNetnsWakeLock)
#include "tst_netns_wake_lock.moc"
