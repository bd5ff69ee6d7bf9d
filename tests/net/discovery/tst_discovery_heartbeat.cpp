/*
 * Drives the heartbeat on a fake clock, registry and prober, and checks when known devices are
 * probed, kept or removed. A test puts devices into the registry, then either calls the heartbeat
 * directly or starts its timer and advances the clock. Scheduled work runs inside those advances,
 * so timings are exact and no real time passes. Results are read back from the recorded probe
 * calls, the registry and the network log. Two kinds of work are covered, the periodic pass and
 * the recheck of known devices, and they must not overlap. Times are in milliseconds from 0, and a
 * probe takes 100 ms unless a test changes that.
 */
#include <QTest>

#include "app/net/discovery/heartbeat.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;

namespace {

constexpr qint64 kSecond = 1000;

// A heartbeat on the fakes; the registry cancels the recheck timer when its
// queue empties, as the real one does.
struct HeartbeatRig {
    // Declared before the heartbeat so that it is destroyed after it: the heartbeat is built on
    // the context of these fakes.
    DiscoveryFixture fx;
    std::unique_ptr<Heartbeat> heartbeat;
    LogCapture quiet{LogLevel::warning};

    HeartbeatRig() {
        heartbeat = std::make_unique<Heartbeat>(fx.context());
        // Reaches the heartbeat through the member at call time, so the callback still works after
        // a test replaces the heartbeat with a new one.
        fx.registry->onRecheckQueueEmptied = [this] { heartbeat->cancelRecheckTimer(); };
    }
    ~HeartbeatRig() {
        // Let every pending probe end before the heartbeat goes.
        fx.prober->answers.clear();
        heartbeat->cancelRecheckTimer();
        // 60 s outlast the slowest probe set up in these tests (5 s), so a coroutine waiting on
        // the clock resumes while the heartbeat it belongs to still exists.
        fx.clock->advance(60 * kSecond);
    }
    // Adding a device counts as contact at the current clock time, so its probe intervals run from
    // here. With answers false the prober has no reply for its address, and each probe of it fails
    // after the default latency.
    Device add(int n, bool answers = true) {
        const Device device = fakeDevice(n);
        fx.registry->addDevice(device);
        if (answers) {
            fx.prober->answerAt(device);
        }
        return device;
    }
    // Elapsed time of the first "[TCP] Removed" line for the address, or -1.
    qint64 removedAt = -1;
    // Call this before advancing the clock, since it notes the time at the moment the line is
    // logged. The address is looked for in the newest line alone, so an older line about the same
    // device cannot match. After the first hit removedAt stays as it is.
    void watchRemoval(const QString& ip) {
        QObject::connect(fx.log.get(), &NetworkLogNotifier::changed, fx.log.get(), [this, ip] {
            if (removedAt < 0 && fx.logHas(QStringLiteral("[TCP] Removed Peer"))) {
                const QStringList lines = fx.logLines();
                if (lines.last().contains(ip)) {
                    removedAt = fx.clock->elapsedMs();
                }
            }
        });
    }
};

}  // namespace

// A slot ending in _data supplies the rows for the test it is named after, which then runs once
// per row. Every test builds its own rig, so clock, registry and recorded calls start fresh each
// time.
class TestDiscoveryHeartbeat : public QObject {
    Q_OBJECT
  private slots:
    void dueRules_data();
    void dueRules();
    void removalThresholds();
    void successBetweenFailuresResetsTheCount();
    void tcpOnlyDeviceRemovedThirtyToFortyFiveSecondsAfterItsLastProbe_data();
    void tcpOnlyDeviceRemovedThirtyToFortyFiveSecondsAfterItsLastProbe();
    void deviceSightedByMulticastRemovedAboutFiveMinutesLater();
    void silentDeviceDroppedByThePruneWithoutAProbe();
    void passProbesQueuedFirstThenDueUpToTheBatch();
    void passMarksLastCheckWithThePoolStart();
    void queuedDeviceIsProbedWithinTheRecheckDelay();
    void nothingRunsWithoutServerOrDuringASmartScan();
    void showPeersAreNeverProbed();
    void unforcedRechecksAreSpacedTwentySeconds();
    void rechecksJoinARunningRecheck();
    void recheckWaitsForAPassAndAPassSkipsDuringARecheck();
    void recheckRemovesAtTheFirstFailure();
    void recheckFailureReachesTheCallerAfterItsTimeIsSet();
    void notDiscoverableStopsProbing();
};

// The rows pin both sides of each limit: 30 s between probes for a device known by TCP alone, 180
// s while a multicast sighting is at most 300 s old, and due regardless of the last probe once the
// device has been silent for more than 600 s.
void TestDiscoveryHeartbeat::dueRules_data() {
    QTest::addColumn<bool>("known");           // the registry has the device's presence
    QTest::addColumn<qint64>("tcpAgoMs");      // last TCP contact
    QTest::addColumn<qint64>("checkAgoMs");    // last probe; -1: never
    QTest::addColumn<qint64>("passiveAgoMs");  // last multicast sighting; -1: none
    QTest::addColumn<bool>("due");
    QTest::newRow("no presence") << false << qint64(0) << qint64(-1) << qint64(-1) << true;
    QTest::newRow("never checked") << true << qint64(10000) << qint64(-1) << qint64(-1) << true;
    QTest::newRow("tcp only, checked 29.999 s ago")
        << true << qint64(29999) << qint64(29999) << qint64(-1) << false;
    QTest::newRow("tcp only, checked 30 s ago")
        << true << qint64(30000) << qint64(30000) << qint64(-1) << true;
    QTest::newRow("sighted 100 s ago, checked 179 s ago")
        << true << qint64(179000) << qint64(179000) << qint64(100000) << false;
    QTest::newRow("sighted 100 s ago, checked 180 s ago")
        << true << qint64(180000) << qint64(180000) << qint64(100000) << true;
    // A last probe 100 s ago tells the two intervals apart: it is too recent for the 180 s one and
    // overdue for the 30 s one. So the result shows which interval the age of the sighting
    // selected.
    QTest::newRow("sighting exactly 300 s old still counts")
        << true << qint64(100000) << qint64(100000) << qint64(300000) << false;
    QTest::newRow("sighting 301 s old: back to 30 s")
        << true << qint64(100000) << qint64(100000) << qint64(301000) << true;
    // The probe 10 s ago would be too recent under either interval, so the silence alone makes
    // this device due. In the next row the sighting 100 s ago breaks the silence, and the recent
    // probe counts again.
    QTest::newRow("silent 601 s, checked 10 s ago")
        << true << qint64(601000) << qint64(10000) << qint64(-1) << true;
    QTest::newRow("tcp 700 s old but sighted 100 s ago")
        << true << qint64(700000) << qint64(10000) << qint64(100000) << false;
}

void TestDiscoveryHeartbeat::dueRules() {
    QFETCH(bool, known);
    QFETCH(qint64, tcpAgoMs);
    QFETCH(qint64, checkAgoMs);
    QFETCH(qint64, passiveAgoMs);
    QFETCH(bool, due);
    HeartbeatRig rig;
    const Device device = fakeDevice(1);
    if (known) {
        rig.fx.registry->addDevice(device);  // TCP contact at 0
    }
    // The device was added at 0, so advancing by tcpAgoMs makes its TCP contact exactly that old.
    // The other two ages are written into the presence by hand, because they may differ from it or
    // even lie before the start of the clock.
    rig.fx.clock->advance(tcpAgoMs);
    const DateTime now = rig.fx.clock->now();
    if (known) {
        DevicePresence& presence = rig.fx.registry->presenceFor(device.fingerprint);
        // Cleared first, so that a row with -1 really tests a device without a probe time,
        // whatever adding it recorded.
        presence.lastCheck.reset();
        if (checkAgoMs >= 0) {
            // Ages are in milliseconds and DateTime counts microseconds, hence the factor: 29999
            // ms become 29999000 µs before now.
            presence.lastCheck =
                DateTime::fromMicros(now.microsSinceEpoch - checkAgoMs * 1000, false);
        }
        if (passiveAgoMs >= 0) {
            presence.lastUdpSeen =
                DateTime::fromMicros(now.microsSinceEpoch - passiveAgoMs * 1000, false);
        }
    }
    QCOMPARE(rig.heartbeat->isHeartbeatDue(device, now), due);
}

// Feeds failed results straight to the handler, without probes or clock. A device known by TCP
// alone goes at its first failure, while one with a recent multicast sighting survives the first
// and goes at the second.
void TestDiscoveryHeartbeat::removalThresholds() {
    HeartbeatRig rig;
    const Device tcpOnly = rig.add(1, false);
    const Device sighted = rig.add(2, false);
    rig.fx.registry->recordUdpSighting(sighted.fingerprint);

    rig.heartbeat->handleHeartbeatResult(tcpOnly, tcpOnly.ip, std::nullopt);
    QVERIFY(!rig.fx.registry->containsAddress(tcpOnly.ip));
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[TCP] Removed Peer 1, 10.231.0.1 after 1 failed heartbeat checks")));

    rig.heartbeat->handleHeartbeatResult(sighted, sighted.ip, std::nullopt);
    QVERIFY(rig.fx.registry->containsAddress(sighted.ip));
    // The count has to be read between the two failures, while the device still has a presence in
    // the registry.
    QCOMPARE(rig.fx.registry->presence(sighted.fingerprint)->failedChecks, 1);
    rig.heartbeat->handleHeartbeatResult(sighted, sighted.ip, std::nullopt);
    QVERIFY(!rig.fx.registry->containsAddress(sighted.ip));
    QVERIFY(rig.fx.logHas(
        QStringLiteral("[TCP] Removed Peer 2, 10.231.0.2 after 2 failed heartbeat checks")));
}

// The sequence is failure, success, failure. Without the reset the last failure would be the
// second and reach the limit of 2 for a sighted device; with it the count is back at 1 and the
// device stays.
void TestDiscoveryHeartbeat::successBetweenFailuresResetsTheCount() {
    HeartbeatRig rig;
    const Device device = rig.add(1, false);
    rig.fx.registry->recordUdpSighting(device.fingerprint);
    rig.heartbeat->handleHeartbeatResult(device, device.ip, std::nullopt);
    rig.heartbeat->handleHeartbeatResult(device, device.ip, device);
    QCOMPARE(rig.fx.registry->presence(device.fingerprint)->failedChecks, 0);
    rig.heartbeat->handleHeartbeatResult(device, device.ip, std::nullopt);
    QVERIFY(rig.fx.registry->containsAddress(device.ip));
}

// The offsets place the last contact at different points between two ticks, which are 15 s apart,
// because the wait for the next tick is what makes the delay vary.
void TestDiscoveryHeartbeat::tcpOnlyDeviceRemovedThirtyToFortyFiveSecondsAfterItsLastProbe_data() {
    QTest::addColumn<qint64>(
        "offsetMs");  // when the device was last reached, after the timer start
    QTest::newRow("with a tick") << qint64(0);
    QTest::newRow("1 s after a tick") << qint64(1000);
    QTest::newRow("7.5 s after a tick") << qint64(7500);
    QTest::newRow("just before a tick") << qint64(14900);
}

// The device is due 30 s after its last contact but is probed at the next tick. With offset 1000
// it is due at 31 s, probed at 45 s and removed at 45.1 s, a delay of 44.1 s. With offset 14900 it
// is due at 44.9 s and removed at 45.1 s, a delay of 30.2 s.
void TestDiscoveryHeartbeat::tcpOnlyDeviceRemovedThirtyToFortyFiveSecondsAfterItsLastProbe() {
    QFETCH(qint64, offsetMs);
    HeartbeatRig rig;
    rig.heartbeat->startHeartbeatTimer();
    rig.fx.clock->advance(offsetMs);
    const Device device = rig.add(1, false);  // last reached now, silent from now on
    rig.watchRemoval(device.ip);
    rig.fx.clock->advance(60 * kSecond);
    QVERIFY(rig.removedAt >= 0);
    const qint64 delay = rig.removedAt - offsetMs;
    // The upper bound is the 30 s interval plus one full tick of 15 s, plus the time the failed
    // probe itself takes.
    QVERIFY2(delay >= 30 * kSecond && delay <= 45 * kSecond + rig.fx.prober->defaultLatencyMs,
             qPrintable(QString::number(delay)));
    QCOMPARE(rig.fx.prober->calls.size(), 1);  // removed at that first failed probe
}

void TestDiscoveryHeartbeat::deviceSightedByMulticastRemovedAboutFiveMinutesLater() {
    HeartbeatRig rig;
    rig.heartbeat->startHeartbeatTimer();
    const Device device = rig.add(1, false);
    rig.fx.registry->recordUdpSighting(device.fingerprint);  // killed right after announcing
    rig.watchRemoval(device.ip);
    rig.fx.clock->advance(400 * kSecond);
    // Probed at 180 s (kept: one failure, sighting recent), then at the first
    // tick after the sighting turned 300 s old, and removed there.
    QCOMPARE(rig.fx.prober->calledIps(), (QStringList{device.ip, device.ip}));
    // At 300 s the sighting still counts, so the interval is 180 s and the probe at 180 s is
    // recent enough. At 315 s the sighting is too old, the interval falls to 30 s, and the last
    // probe is 135 s back.
    QCOMPARE(rig.fx.prober->calls.at(0).atMs, 180 * kSecond);
    QCOMPARE(rig.fx.prober->calls.at(1).atMs, 315 * kSecond);
    QCOMPARE(rig.removedAt, 315 * kSecond + rig.fx.prober->defaultLatencyMs);
    QVERIFY(rig.fx.logHas(QStringLiteral("after 2 failed heartbeat checks")));
}

// A pass first drops devices that have been silent for more than 600 s and so does not spend a
// probe on them. The server is kept down so that no earlier pass can probe the device and remove
// it for a failure instead.
void TestDiscoveryHeartbeat::silentDeviceDroppedByThePruneWithoutAProbe() {
    HeartbeatRig rig;
    const Device device = rig.add(1, false);
    rig.fx.server->port.reset();  // no passes run while the server is down
    rig.heartbeat->startHeartbeatTimer();
    rig.fx.clock->advance(601 * kSecond);
    // Still present after 601 s: the dropping happens inside a pass, and none has run yet.
    QVERIFY(rig.fx.registry->containsAddress(device.ip));
    rig.fx.server->port = 41287;
    // The ticks are at multiples of 15 s, so this advance from 601 s to 616 s contains exactly
    // one, at 615 s.
    rig.fx.clock->advance(15 * kSecond);
    QVERIFY(!rig.fx.registry->containsAddress(device.ip));
    QVERIFY(rig.fx.prober->calls.isEmpty());
    // A prune does not write the line that a removal after failed probes writes, so its absence
    // shows which path dropped the device.
    QVERIFY(!rig.fx.logHas(QStringLiteral("[TCP] Removed")));
}

// One pass takes at most 8 devices, queued ones before those merely due. The 3 queued devices
// leave room for 5 more, which are 1, 2, 3, 4 and 6, since 5 is already in the batch.
void TestDiscoveryHeartbeat::passProbesQueuedFirstThenDueUpToTheBatch() {
    HeartbeatRig rig;
    for (int n = 1; n <= 20; ++n) {
        rig.add(n);
    }
    rig.fx.clock->advance(31 * kSecond);  // every device due
    // Queued out of order on purpose: the pass probes them as 5, 12, 19, so the order of queueing
    // does not decide the order of probing.
    for (int n : {19, 5, 12}) {
        rig.fx.registry->enqueueRecheck(fakeFingerprint(n));
    }
    rig.heartbeat->heartbeatTick();
    QCOMPARE(rig.fx.prober->calledIps(),
             (QStringList{QStringLiteral("10.231.0.5"), QStringLiteral("10.231.0.12"),
                          QStringLiteral("10.231.0.19"), QStringLiteral("10.231.0.1"),
                          QStringLiteral("10.231.0.2"), QStringLiteral("10.231.0.3"),
                          QStringLiteral("10.231.0.4"), QStringLiteral("10.231.0.6")}));
    QCOMPARE(rig.fx.prober->maxInFlight, 8);
    rig.fx.clock->advance(kSecond);
    QVERIFY(rig.fx.registry->recheckQueue().isEmpty());  // the answers dequeued them
    QVERIFY(!rig.heartbeat->passRunning());
}

void TestDiscoveryHeartbeat::passMarksLastCheckWithThePoolStart() {
    DiscoveryLimits limits = discoveryLimitsFor(false);  // 4 at once on a phone
    HeartbeatRig rig;
    rig.fx.limits = limits;
    // Built again because the first heartbeat was constructed in the rig before the limits were
    // changed.
    rig.heartbeat = std::make_unique<Heartbeat>(rig.fx.context());
    for (int n = 1; n <= 4; ++n) {
        rig.add(n, false);
        rig.fx.registry->recordUdpSighting(fakeFingerprint(n));  // kept after one failure
    }
    // Probes this slow separate the start of the pass at 180 s from their end at 185 s, so the
    // test can tell which of the two times is stored.
    rig.fx.prober->defaultLatencyMs = 5000;
    rig.fx.clock->advance(180 * kSecond);
    const DateTime start = rig.fx.clock->now();
    rig.heartbeat->heartbeatTick();
    QCOMPARE(rig.fx.prober->maxInFlight, 4);
    rig.fx.clock->advance(6 * kSecond);
    for (int n = 1; n <= 4; ++n) {
        const std::optional<DevicePresence> presence =
            rig.fx.registry->presence(fakeFingerprint(n));
        QVERIFY(presence);
        // The stored time is the start of the pass, not the moment the probe failed, so slow
        // probes do not push back the next one.
        QCOMPARE(*presence->lastCheck, start);
        QCOMPARE(presence->failedChecks, 1);
    }
}

// A tick that finds a pass running cannot probe the queued device, so it leaves the work to a
// recheck timer that tries again every 2 s. Here the tick is at 181 s and the pass ends at 185 s,
// so the device is probed no later than 187 s.
void TestDiscoveryHeartbeat::queuedDeviceIsProbedWithinTheRecheckDelay() {
    HeartbeatRig rig;
    const Device slow = rig.add(1, false);
    const Device lost = rig.add(2);
    // Both sighted by multicast: probed every 180 s.
    rig.fx.registry->recordUdpSighting(slow.fingerprint);
    rig.fx.registry->recordUdpSighting(lost.fingerprint);
    // Replaces the default silence with a failure that takes 5 s. The sighting keeps this device
    // after that single failure.
    rig.fx.prober->answers.insert(slow.ip, FakePeerProber::Answer{std::nullopt, 5000});
    rig.heartbeat->startHeartbeatTimer();
    rig.fx.clock->advance(181 * kSecond);
    // The pass of 180 s probed both; the slow probe holds it until 185 s.
    QCOMPARE(rig.fx.prober->calledIps(), (QStringList{slow.ip, lost.ip}));
    QVERIFY(rig.heartbeat->passRunning());
    // DNS-SD reports the other one lost: queued, then a tick.
    rig.fx.registry->enqueueRecheck(lost.fingerprint);
    const qint64 lostAt = rig.fx.clock->elapsedMs();
    rig.heartbeat->heartbeatTick();
    QVERIFY(rig.heartbeat->recheckTimerPending());
    rig.fx.clock->advance(10 * kSecond);
    QCOMPARE(rig.fx.prober->calledIps(), (QStringList{slow.ip, lost.ip, lost.ip}));
    // Probed once the running pass ended (at 185 s), within the 2 s recheck delay.
    const qint64 probedAt = rig.fx.prober->calls.at(2).atMs;
    QVERIFY2(probedAt >= 185 * kSecond && probedAt - lostAt <= 6 * kSecond,
             qPrintable(QString::number(probedAt)));
    // The successful answer took the device off the queue, and the emptied queue cancelled the
    // timer through the rig's callback.
    QVERIFY(!rig.heartbeat->recheckTimerPending());

    // With no pass running the tick probes at once, however recent the last probe.
    rig.fx.prober->calls.clear();
    rig.fx.registry->enqueueRecheck(lost.fingerprint);
    const qint64 again = rig.fx.clock->elapsedMs();
    rig.heartbeat->heartbeatTick();
    QCOMPARE(rig.fx.prober->calledIps(), QStringList{lost.ip});
    QCOMPARE(rig.fx.prober->calls.at(0).atMs, again);
}

// While a scan is running or the server has no port, ticks start no probes. The queue survives the
// scan, and its work is picked up by the 2 s retry rather than by the next regular tick.
void TestDiscoveryHeartbeat::nothingRunsWithoutServerOrDuringASmartScan() {
    HeartbeatRig rig;
    const Device device = rig.add(1);
    rig.fx.registry->enqueueRecheck(device.fingerprint);
    rig.fx.registry->setScanningNow(true);
    rig.heartbeat->startHeartbeatTimer();
    rig.fx.clock->advance(20 * kSecond);
    QVERIFY(rig.fx.prober->calls.isEmpty());
    // The queued work is retried every 2 s meanwhile.
    QVERIFY(rig.heartbeat->recheckTimerPending());
    rig.fx.registry->setScanningNow(false);
    // The clock goes from 20 s to 22 s here and the next regular tick is at 30 s, so this probe
    // can come from the retry timer alone.
    rig.fx.clock->advance(2 * kSecond);
    QCOMPARE(rig.fx.prober->calledIps(), QStringList{device.ip});

    rig.fx.prober->calls.clear();
    rig.fx.server->port.reset();
    // Long enough for several ticks with the device past its 30 s interval, so the missing port is
    // what holds the probes back.
    rig.fx.clock->advance(60 * kSecond);
    QVERIFY(rig.fx.prober->calls.isEmpty());
}

// A show peer is left out of passes, of the queue's pending work and of forced rechecks, and it is
// not pruned for silence either. It has no answer set, so a single probe of it would fail and
// could remove it.
void TestDiscoveryHeartbeat::showPeersAreNeverProbed() {
    HeartbeatRig rig;
    const Device peer = rig.add(1, false);
    const Device other = rig.add(2);
    rig.fx.showPeers->fingerprints.insert(peer.fingerprint);
    rig.fx.registry->enqueueRecheck(peer.fingerprint);
    rig.heartbeat->startHeartbeatTimer();
    rig.heartbeat->heartbeatTick();
    // A queued show peer is no pending work for the recheck timer.
    QVERIFY(!rig.heartbeat->recheckTimerPending());
    // 700 s exceed the 600 s of silence after which an ordinary device is dropped, which makes the
    // final check on the registry meaningful.
    rig.fx.clock->advance(700 * kSecond);
    auto recheck = watch(rig.heartbeat->recheckKnownDevices(true));
    rig.fx.clock->advance(kSecond);
    QVERIFY(recheck->done);
    QVERIFY(!rig.fx.prober->calledIps().contains(peer.ip));
    QVERIFY(rig.fx.prober->calledIps().contains(other.ip));
    QVERIFY(rig.fx.registry->containsAddress(peer.ip));
}

// An unforced recheck returns without probing if the previous one ended less than 20 s ago; a
// forced one ignores that. With two devices, each recheck that really runs adds 2 calls.
void TestDiscoveryHeartbeat::unforcedRechecksAreSpacedTwentySeconds() {
    HeartbeatRig rig;
    rig.add(1);
    rig.add(2);
    auto first = watch(rig.heartbeat->recheckKnownDevices());
    rig.fx.clock->advance(kSecond);
    QVERIFY(first->done);
    QCOMPARE(rig.fx.prober->calls.size(), 2);
    const qint64 endedAt = 100;  // the probes' latency
    // The spacing is measured from the end of a recheck, at 100 ms, not from its start at 0.
    QCOMPARE(*rig.heartbeat->lastRecheckAt(), rig.fx.clock->at(endedAt));

    rig.fx.clock->advance(18 * kSecond);  // 19 s after the end
    auto early = watch(rig.heartbeat->recheckKnownDevices());
    // Finished without moving the clock, so the call was turned down at once rather than put off.
    QVERIFY(early->done);
    QCOMPARE(rig.fx.prober->calls.size(), 2);

    auto forced = watch(rig.heartbeat->recheckKnownDevices(true));
    rig.fx.clock->advance(kSecond);
    QVERIFY(forced->done);
    QCOMPARE(rig.fx.prober->calls.size(), 4);

    // The forced recheck ended at 19.1 s and the next call comes at 40 s, so 20.9 s have passed
    // and it is allowed to run.
    rig.fx.clock->advance(20 * kSecond);
    auto later = watch(rig.heartbeat->recheckKnownDevices());
    rig.fx.clock->advance(kSecond);
    QVERIFY(later->done);
    QCOMPARE(rig.fx.prober->calls.size(), 6);
}

// Calls made during a recheck wait for that one and start no probes, even when forced. The probes
// run from 0 to 3 s and the later two callers join at 1 s, so all three finish together at 3 s.
void TestDiscoveryHeartbeat::rechecksJoinARunningRecheck() {
    HeartbeatRig rig;
    rig.add(1);
    rig.add(2);
    rig.fx.prober->defaultLatencyMs = 3000;
    auto first = watch(rig.heartbeat->recheckKnownDevices());
    rig.fx.clock->advance(kSecond);
    auto forced = watch(rig.heartbeat->recheckKnownDevices(true));
    auto unforced = watch(rig.heartbeat->recheckKnownDevices());
    QVERIFY(rig.heartbeat->recheckRunning());
    // Stops at 2.999 s, one millisecond before the probes end, to show that nobody is released
    // early.
    rig.fx.clock->advance(1999);
    QVERIFY(!first->done && !forced->done && !unforced->done);
    rig.fx.clock->advance(1);
    QVERIFY(first->done && forced->done && unforced->done);
    QCOMPARE(rig.fx.prober->calls.size(), 2);  // one set of probes for all three
}

// Both directions of the exclusion are checked. The pass holds the prober from 30 s to 34 s, the
// recheck waits and then probes from 34 s to 38 s, and a tick at 35 s gives way to it.
void TestDiscoveryHeartbeat::recheckWaitsForAPassAndAPassSkipsDuringARecheck() {
    HeartbeatRig rig;
    const Device device = rig.add(1);
    rig.fx.prober->defaultLatencyMs = 4000;
    rig.fx.clock->advance(30 * kSecond);
    rig.heartbeat->heartbeatTick();  // a pass probing the device until 34 s
    QVERIFY(rig.heartbeat->passRunning());
    auto recheck = watch(rig.heartbeat->recheckKnownDevices(true));
    // The recheck has been requested but is still waiting, so the one call is that of the pass.
    QCOMPARE(rig.fx.prober->calls.size(), 1);
    rig.fx.clock->advance(4000);
    QVERIFY(!rig.heartbeat->passRunning());
    QVERIFY(rig.heartbeat->recheckRunning());
    QCOMPARE(rig.fx.prober->calls.size(), 2);
    QCOMPARE(rig.fx.prober->calls.at(1).atMs, 34 * kSecond);

    // A tick while the recheck runs probes nothing, not even a queued device.
    rig.fx.clock->advance(kSecond);
    rig.fx.registry->enqueueRecheck(device.fingerprint);
    rig.heartbeat->heartbeatTick();
    QCOMPARE(rig.fx.prober->calls.size(), 2);
    rig.fx.clock->advance(3 * kSecond);
    QVERIFY(recheck->done);
    QCOMPARE(rig.fx.prober->calls.size(), 2);
}

// A recheck is stricter than a pass: one failure removes a device even with a fresh sighting,
// where a pass would allow it a second try. An answer also updates the stored device, as the new
// alias shows.
void TestDiscoveryHeartbeat::recheckRemovesAtTheFirstFailure() {
    HeartbeatRig rig;
    const Device gone = rig.add(1, false);
    const Device moved = rig.add(2);
    rig.fx.registry->recordUdpSighting(gone.fingerprint);  // a recent sighting does not save it
    Device renamed = moved;
    renamed.alias = QStringLiteral("Renamed");
    // Overrides the answer that add() stored, because the renamed device has the same address.
    rig.fx.prober->answerAt(renamed);
    auto recheck = watch(rig.heartbeat->recheckKnownDevices(true));
    rig.fx.clock->advance(kSecond);
    QVERIFY(recheck->done);
    QVERIFY(!rig.fx.registry->containsAddress(gone.ip));
    QCOMPARE(rig.fx.registry->deviceAt(moved.ip)->alias, QStringLiteral("Renamed"));
}

// The prune comes before the probes, so its failure ends the recheck with the clock still at 0.
// The end time must be stored and the running state cleared on this path too, or later rechecks
// would go on waiting for one that is over.
void TestDiscoveryHeartbeat::recheckFailureReachesTheCallerAfterItsTimeIsSet() {
    HeartbeatRig rig;
    rig.add(1);
    rig.fx.registry->failPrune = true;
    auto recheck = watch(rig.heartbeat->recheckKnownDevices(true));
    QVERIFY(recheck->done);
    QVERIFY(recheck->error);
    QVERIFY(rig.heartbeat->lastRecheckAt().has_value());
    QVERIFY(!rig.heartbeat->recheckRunning());
    rig.fx.registry->failPrune = false;
}

// With discovery switched off, a forced recheck still completes normally but sends nothing, and
// the timer's ticks are silent as well. 60 s are twice the interval after which this device would
// be due.
void TestDiscoveryHeartbeat::notDiscoverableStopsProbing() {
    HeartbeatRig rig;
    rig.add(1);
    rig.fx.registry->discoverableFlag = false;
    auto recheck = watch(rig.heartbeat->recheckKnownDevices(true));
    rig.heartbeat->startHeartbeatTimer();
    rig.fx.clock->advance(60 * kSecond);
    QVERIFY(recheck->done);
    QVERIFY(rig.fx.prober->calls.isEmpty());
    // checkDevice answers none without a request.
    auto check = rig.heartbeat->checkDevice(fakeDevice(1));
    QVERIFY(rig.fx.prober->calls.isEmpty());
    Q_UNUSED(check);
}

// Runs on QCoreApplication, so the tests need no display. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDiscoveryHeartbeat)
#include "tst_discovery_heartbeat.moc"
