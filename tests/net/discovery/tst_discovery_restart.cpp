/*
 * Tests how network services are restarted, in two layers. The first three tests run
 * RestartCoalescer alone with a counted pass of 1 s, to show how overlapping requests merge and
 * how failures travel. The others run the scan controller on fakes and check what one restart does
 * to the multicast listener, mDNS, the recheck of known devices and the announcements under
 * different settings. Requests are started through watch(), which records completion and error,
 * and they progress as the fake clock is advanced.
 */
#include <QTest>
#include <stdexcept>

#include "app/net/discovery/heartbeat.h"
#include "app/net/discovery/multicast_discovery.h"
#include "app/net/discovery/nearby_scans.h"
#include "app/net/discovery/network_restart.h"
#include "app/net/discovery/scan_controller.h"
#include "tests/support/fake_discovery.h"
#include "tests/support/scan_controller_fixture.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using namespace vf::test;

namespace {

// A pass that takes 1 s of the fake clock and can be made to fail.
struct CountedPass {
    // Held by reference, so the clock has to be declared before the pass and outlive it.
    FakeClock& clock;
    int passes = 0;
    QList<int> failing;  // pass numbers (1-based) that throw

    // Static with a pointer argument, so the coroutine keeps its own copy of the pointer and does
    // not depend on the lambda that called it. The pass itself must outlive the run.
    static QCoro::Task<> run(CountedPass* self) {
        // Counted at the start, so passes includes one that is still running. The number is kept
        // locally because the check for failure comes after the wait.
        const int number = ++self->passes;
        co_await delayMilliseconds(self->clock, 1000);
        if (self->failing.contains(number)) {
            throw std::runtime_error("pass failed");
        }
    }
};

// The scan controller on the fakes with one known device that answers.
struct RestartRig : ScanControllerFixture {
    RestartRig() {
        const Device known = fakeDevice(50);
        fx.registry->addDevice(known);
        fx.prober->answerAt(known);
    }

    // For a single restart. The 5 s give its recheck time to finish, yet two calls in a row stay
    // within the 20 s spacing of unforced rechecks.
    std::shared_ptr<Watched> restart() {
        auto watched = watch(controller->restartNetworkServices());
        fx.clock->advance(5000);
        return watched;
    }
    // There is one known device and it answers, so a recheck shows up as exactly one "info" call.
    int rechecks() const {
        return static_cast<int>(fx.prober->calledIps(QStringLiteral("info")).size());
    }
};

}  // namespace

class TestDiscoveryRestart : public QObject {
    Q_OBJECT
  private slots:
    void requestsDuringAPassCauseExactlyOneMorePass();
    void requestAfterTheLoopStartsANewOne();
    void failingPassFailsTheLoopOnlyWithoutNewRequests();
    void multicastOffStopsTheListenerAndRechecksUnforced();
    void multicastOnWithServerRestartsListenerRechecksAndAnnounces();
    void serverStoppedDoesNotAdvertiseOrBrowse();
    void notDiscoverableStopsTheListenerAndDoesNotAdvertise();
    void restartsThroughTheControllerAreCoalesced();
    void ownServerReachableOnlyOn412_data();
    void ownServerReachableOnlyOn412();
};

// The first pass runs from 0 to 1 s. The three requests at 0.3 s arrive too late for it and share
// one further pass from 1 s to 2 s, so four requests cost two passes.
void TestDiscoveryRestart::requestsDuringAPassCauseExactlyOneMorePass() {
    FakeClock clock;
    CountedPass pass{clock};
    RestartCoalescer restarts([&pass] { return CountedPass::run(&pass); });
    auto first = watch(restarts.request());
    clock.advance(300);
    auto second = watch(restarts.request());
    auto third = watch(restarts.request());
    auto fourth = watch(restarts.request());
    clock.advance(700);  // the first pass ends; one more for the three
    QCOMPARE(pass.passes, 2);
    // The first caller waits for the whole loop, not just for the pass it started, so it is still
    // pending at 1 s.
    QVERIFY(!first->done);
    clock.advance(1000);
    QCOMPARE(pass.passes, 2);
    QVERIFY(first->done && second->done && third->done && fourth->done);
    QVERIFY(!first->error && !fourth->error);
    QVERIFY(!restarts.running());
    QCOMPARE(restarts.requestCount(), quint64(4));
}

void TestDiscoveryRestart::requestAfterTheLoopStartsANewOne() {
    FakeClock clock;
    CountedPass pass{clock};
    RestartCoalescer restarts([&pass] { return CountedPass::run(&pass); });
    auto first = watch(restarts.request());
    clock.advance(1000);
    QVERIFY(first->done);
    QVERIFY(!restarts.running());
    auto second = watch(restarts.request());
    QVERIFY(restarts.running());
    // The pass begins inside request() itself, before the clock moves.
    QCOMPARE(pass.passes, 2);
    clock.advance(1000);
    QVERIFY(second->done);
    QCOMPARE(pass.passes, 2);
}

// A failure matters to callers only if no later pass makes up for it. The pass that fails at 1 s
// is followed by a good one for the request at 0.5 s, so both callers succeed. The third pass has
// no successor, and its error reaches the caller.
void TestDiscoveryRestart::failingPassFailsTheLoopOnlyWithoutNewRequests() {
    FakeClock clock;
    CountedPass pass{clock};
    pass.failing = {1, 3};
    RestartCoalescer restarts([&pass] { return CountedPass::run(&pass); });
    // Pass 1 fails while a request is pending: dropped, pass 2 runs and succeeds.
    auto a = watch(restarts.request());
    clock.advance(500);
    auto b = watch(restarts.request());
    clock.advance(2000);
    QCOMPARE(pass.passes, 2);
    QVERIFY(a->done && b->done);
    QVERIFY(!a->error && !b->error);
    // Pass 3 fails with nothing pending: everyone waiting gets the failure.
    auto c = watch(restarts.request());
    clock.advance(1000);
    QVERIFY(c->done);
    QVERIFY(c->error);
    QVERIFY(!restarts.running());
    // And the next request starts afresh.
    auto d = watch(restarts.request());
    // The error of the third pass must not stick: the fourth runs normally and its caller sees
    // success.
    clock.advance(1000);
    QVERIFY(d->done && !d->error);
    QCOMPARE(pass.passes, 4);
}

void TestDiscoveryRestart::multicastOffStopsTheListenerAndRechecksUnforced() {
    RestartRig rig;
    // The result is not kept: the listener is already on when the call returns, as the next line
    // confirms.
    watch(rig.multicast->startMulticastListener());
    QVERIFY(rig.multicast->listening());
    rig.fx.settings.multicastScan = false;
    QVERIFY(rig.restart()->done);
    QVERIFY(!rig.multicast->listening());
    QCOMPARE(rig.rechecks(), 1);
    QVERIFY(rig.net.sent.isEmpty());
    // Both stops come before both starts, so the old advertisement and browse are gone before new
    // ones begin.
    QCOMPARE(rig.fx.mdnsJournal,
             (QStringList{QStringLiteral("stopMdnsAdvertising"), QStringLiteral("stopMdnsBrowse"),
                          QStringLiteral("startMdnsAdvertising 41287"),
                          QStringLiteral("startMdnsBrowse")}));
    // Unforced: a second restart within 20 s does not recheck again.
    QVERIFY(rig.restart()->done);
    QCOMPARE(rig.rechecks(), 1);
}

// With multicast on and the server running, a restart is forced throughout: it makes a new
// listener, rechecks in spite of the 20 s spacing and announces in spite of the throttle.
void TestDiscoveryRestart::multicastOnWithServerRestartsListenerRechecksAndAnnounces() {
    RestartRig rig;
    rig.multicast->sendMulticastAnnouncement({});  // the throttle is set
    rig.fx.clock->advance(100);
    // Drops the announcement that set the throttle, so the count further down covers the restart
    // alone.
    rig.net.sent.clear();
    watch(rig.multicast->startMulticastListener());
    // Read after the listener has started, so the increase by one belongs to the restart.
    const int listenersBefore = rig.net.listenersMade;
    QVERIFY(rig.restart()->done);
    QVERIFY(rig.multicast->listening());
    QCOMPARE(rig.net.listenersMade, listenersBefore + 1);
    QVERIFY(rig.fx.logHas(QStringLiteral("[UDP] Restarting multicast listener")));
    QCOMPARE(rig.rechecks(), 1);
    QCOMPARE(rig.net.sent.size(), 1);  // one forced pass
    QCOMPARE(rig.lister->calls, 2);    // the cached listing was forgotten
    QCOMPARE(rig.fx.mdnsJournal.last(), QStringLiteral("startMdnsBrowse"));

    // Forced: a second restart rechecks and announces again at once.
    QVERIFY(rig.restart()->done);
    QCOMPARE(rig.rechecks(), 2);
    QCOMPARE(rig.net.sent.size(), 2);

    rig.fx.settings.mdnsScan = false;
    // Cleared so that the last restart is seen on its own: with mDNS scanning off, both stops
    // still happen but nothing is started again.
    rig.fx.mdnsJournal.clear();
    QVERIFY(rig.restart()->done);
    QCOMPARE(rig.fx.mdnsJournal, (QStringList{QStringLiteral("stopMdnsAdvertising"),
                                              QStringLiteral("stopMdnsBrowse")}));
}

// Without a server port there is nothing to advertise, so mDNS is stopped and left off, and
// neither a recheck nor an announcement is made.
void TestDiscoveryRestart::serverStoppedDoesNotAdvertiseOrBrowse() {
    RestartRig rig;
    rig.fx.server->port.reset();
    QVERIFY(rig.restart()->done);
    QCOMPARE(rig.fx.mdnsJournal, (QStringList{QStringLiteral("stopMdnsAdvertising"),
                                              QStringLiteral("stopMdnsBrowse")}));
    QVERIFY(rig.multicast->listening());  // the listener follows the setting alone
    QCOMPARE(rig.rechecks(), 0);
    QVERIFY(rig.net.sent.isEmpty());
}

// Differs from the case of a stopped server in the listener: here it is running beforehand and
// must be off afterwards, although the multicast setting has not changed.
void TestDiscoveryRestart::notDiscoverableStopsTheListenerAndDoesNotAdvertise() {
    RestartRig rig;
    watch(rig.multicast->startMulticastListener());
    rig.fx.registry->discoverableFlag = false;
    QVERIFY(rig.restart()->done);
    QVERIFY(!rig.multicast->listening());
    QCOMPARE(rig.fx.mdnsJournal, (QStringList{QStringLiteral("stopMdnsAdvertising"),
                                              QStringLiteral("stopMdnsBrowse")}));
    QCOMPARE(rig.rechecks(), 0);
}

// The same merging as in the coalescer tests, now through the controller. The first pass lasts
// until 1 s because of the slow probe, and the three requests at 0.2 s share the second.
void TestDiscoveryRestart::restartsThroughTheControllerAreCoalesced() {
    RestartRig rig;
    rig.fx.prober->defaultLatencyMs = 1000;  // the forced recheck holds each pass 1 s
    auto first = watch(rig.controller->requestNetworkRestart());
    rig.fx.clock->advance(200);
    auto second = watch(rig.controller->requestNetworkRestart());
    auto third = watch(rig.controller->requestNetworkRestart());
    auto fourth = watch(rig.controller->requestNetworkRestart());
    rig.fx.clock->advance(5000);
    QVERIFY(first->done && second->done && third->done && fourth->done);
    // A pass stops advertising once, so this count is the number of passes. Without merging it
    // would be 4.
    QCOMPARE(rig.fx.mdnsJournal.count(QStringLiteral("stopMdnsAdvertising")), 2);
    QCOMPARE(rig.fx.logCount(QStringLiteral("multicast listener on")), 2);

    // A failing pass reaches the callers when nothing else is pending.
    rig.fx.mdns->failStopBrowse = true;
    auto failing = watch(rig.controller->requestNetworkRestart());
    rig.fx.clock->advance(5000);
    QVERIFY(failing->done && failing->error);
    rig.fx.mdns->failStopBrowse = false;
}

// A reply alone is not enough, since another program could be listening on the port. Status 412 is
// the one that counts as this device's own server.
void TestDiscoveryRestart::ownServerReachableOnlyOn412_data() {
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("412: this device's own server") << std::optional<int>(412) << true;
    QTest::newRow("200: another program") << std::optional<int>(200) << false;
    QTest::newRow("404") << std::optional<int>(404) << false;
    QTest::newRow("no reply") << std::optional<int>() << false;
}

void TestDiscoveryRestart::ownServerReachableOnlyOn412() {
    QFETCH(std::optional<int>, status);
    QFETCH(bool, reachable);
    RestartRig rig;
    rig.fx.prober->ownStatus = status;
    // Starts as the opposite of the expected value, so the test fails if the coroutine does not
    // assign a result.
    bool result = !reachable;
    // The lambda is a coroutine that captures by reference, so it is kept in a named variable: its
    // captures must stay alive for as long as the coroutine runs.
    auto asking = [&]() -> QCoro::Task<> {
        result = co_await rig.controller->isOwnServerReachable(41287);
    };
    auto asked = watch(asking());
    QVERIFY(asked->done);
    QCOMPARE(result, reachable);
    // The request has to go to the port that was asked about.
    QCOMPARE(rig.fx.prober->calls.last().port, 41287);
}

QTEST_GUILESS_MAIN(TestDiscoveryRestart)
#include "tst_discovery_restart.moc"
