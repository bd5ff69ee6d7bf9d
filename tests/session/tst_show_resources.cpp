#include <QSignalSpy>
#include <QTest>

#include "app/base/network_log.h"
#include "app/net/peers/peer_http_client.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/show_resources.h"
#include "app/session/wake_lock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

class CountingWakeLock final : public WakeLock {
  public:
    int released = 0;
    QCoro::Task<> acquire() override { co_return; }
    QCoro::Task<> release() override {
        ++released;
        co_return;
    }
};

// The shared resources over a faked clock, with each side's way out of
// an unreachable show recorded instead of run.
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<GallerySessionNotifier> sessions =
        std::make_shared<GallerySessionNotifier>(std::make_shared<test::SeededRandom>(5), clock);
    std::shared_ptr<CountingWakeLock> wakeLock = std::make_shared<CountingWakeLock>();
    QStringList ended;
    ShowResources resources{
        ShowResources::Parts{sessions,
                             std::make_shared<NetworkLogNotifier>(),
                             [this]() -> std::shared_ptr<WakeLock> { return wakeLock; },
                             recordedEnds(),
                             {}}};

    ShowResources::PeerLossEnds recordedEnds() {
        ShowResources::PeerLossEnds ends;
        ends.outgoing = [this]() -> QCoro::Task<> {
            ended << QStringLiteral("outgoing");
            co_return;
        };
        ends.incoming = [this]() -> QCoro::Task<> {
            ended << QStringLiteral("incoming");
            co_return;
        };
        return ends;
    }
};

OutgoingGallerySession outgoingShow(bool reachable) {
    OutgoingGallerySession show;
    show.sessionId = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    show.items = test::galleryItems(3);
    show.preparing = false;
    show.peerReachable = reachable;
    return show;
}

}  // namespace

class TestShowResources : public QObject {
    Q_OBJECT
  private slots:
    void peerLossEndsTheUnreachableSide_data();
    void peerLossEndsTheUnreachableSide();
    void releaseWaitsForTheLastShow();
};

void TestShowResources::peerLossEndsTheUnreachableSide_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("reachableAgain");
    QTest::addColumn<QStringList>("ended");
    QTest::newRow("outgoing show") << false << false << QStringList{QStringLiteral("outgoing")};
    QTest::newRow("incoming show") << true << false << QStringList{QStringLiteral("incoming")};
    QTest::newRow("outgoing show back in time") << false << true << QStringList{};
    QTest::newRow("incoming show back in time") << true << true << QStringList{};
}

void TestShowResources::peerLossEndsTheUnreachableSide() {
    QFETCH(bool, incoming);
    QFETCH(bool, reachableAgain);
    QFETCH(QStringList, ended);
    Rig rig;
    GallerySessionState state;
    if (incoming) {
        state.incoming = test::incomingShow(4, 4);
        state.incoming->peerReachable = false;
    } else {
        state.outgoing = outgoingShow(false);
    }
    test::publishSessions(*rig.sessions, state);
    rig.resources.armPeerLossTimer();
    QVERIFY(rig.resources.isPeerLossTimerRunning());
    // Arming again does not restart it.
    rig.clock->advance(kPeerLossMs - 1);
    rig.resources.armPeerLossTimer();
    if (reachableAgain) {
        if (incoming) {
            rig.sessions->updateIncoming(state.incoming->sessionId,
                                         [](auto& show) { show.peerReachable = true; });
        } else {
            rig.sessions->updateOutgoing(state.outgoing->sessionId,
                                         [](auto& show) { show.peerReachable = true; });
        }
        rig.resources.cancelPeerLossTimerIfAllReachable();
        QVERIFY(!rig.resources.isPeerLossTimerRunning());
    }
    rig.clock->advance(1);
    QCOMPARE(rig.ended, ended);
    QVERIFY(!rig.resources.isPeerLossTimerRunning());
}

void TestShowResources::releaseWaitsForTheLastShow() {
    Rig rig;
    QSignalSpy released(&rig.resources, &ShowResources::resourcesReleased);
    rig.resources.renewSessionCancel();
    const std::shared_ptr<CancelToken> cancel = rig.resources.sessionCancel();
    test::publishSessions(*rig.sessions, GallerySessionState{.outgoing = outgoingShow(false)});
    rig.resources.armPeerLossTimer();

    // A show is left: only its timers stop.
    test::runTask(rig.resources.releaseSessionResources());
    QVERIFY(!rig.resources.isPeerLossTimerRunning());
    QCOMPARE(released.count(), 0);
    QVERIFY(!cancel->isCancelled());
    QCOMPARE(rig.wakeLock->released, 0);

    rig.sessions->removeOutgoing();
    test::runTask(rig.resources.releaseSessionResources());
    QCOMPARE(released.count(), 1);
    QVERIFY(cancel->isCancelled());
    QVERIFY(!rig.resources.sessionCancel());
    QCOMPARE(rig.wakeLock->released, 1);
}

QTEST_GUILESS_MAIN(TestShowResources)
#include "tst_show_resources.moc"
