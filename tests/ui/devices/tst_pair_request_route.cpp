#include <QTest>

#include "app/identity/security_identity.h"
#include "app/net/api/remote_api_routes.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/startup/screen_wiring.h"
#include "app/ui/devices/pair_request_page_model.h"
#include "tests/support/https_test_client.h"
#include "tests/support/instance_harness.h"
#include "tests/support/test_helpers.h"

using namespace vf;
using test::Instance;

namespace {

QUrl routeUrl(ApiRoute route, int port) {
    return QUrl(apiRouteUrl(route, QStringLiteral("127.0.0.1"), port));
}

Json pairBody(Instance& sender) {
    PairDto dto;
    dto.info = sender.container.read(peerProbeClientProvider).ownRegisterDto();
    dto.pairId = QStringLiteral("0123456789abcdef0123456789abcdef");
    return dto.toJson();
}

}  // namespace

// The pairing page's model as start-up makes it, against the real pair route
// on 127.0.0.1: its answer reaches the request that opened it and no later
// one, and it closes once that request stops waiting.
class TestPairRequestRoute : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void approveReachesTheRequester();
    void expiredPageClosesAndAnswersNoLaterRequest();

  private:
    StoredSecurityContext a_, b_, c_;
};

void TestPairRequestRoute::initTestCase() {
    a_ = createSecurityIdentity();
    b_ = createSecurityIdentity();
    c_ = createSecurityIdentity();
}

void TestPairRequestRoute::approveReachesTheRequester() {
    Instance answering(a_);
    Instance asking(b_);
    answering.screens->answer = test::ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    auto client = asking.client();
    auto wait = client->postJson(routeUrl(ApiRoute::pair, port), pairBody(asking));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
    std::unique_ptr<PairRequestPageModel> page(
        makePairRequestPage(answering.container, answering.screens->requests.first()));
    QVERIFY(!page->closed());
    page->approve();
    QCOMPARE(test::fetchReply(std::move(wait)).status, 200);
    QVERIFY(
        answering.container.read(favoriteDevicesProvider).findByFingerprint(b_.certificateHash));
    QTRY_VERIFY(page->closed());
    QCOMPARE(answering.screens->infos.size(), 1);
}

void TestPairRequestRoute::expiredPageClosesAndAnswersNoLaterRequest() {
    Instance answering(a_, {}, QHostAddress(QHostAddress::LocalHost), 300);
    Instance first(b_);
    Instance second(c_);
    // Both requesters share 127.0.0.1: the first one's unanswered request
    // does not hold back the second.
    answering.container.read(pairRouteTimingProvider).cooldown = std::chrono::milliseconds(0);
    answering.screens->answer = test::ScriptedScreens::Answer::Silent;
    const int port = answering.start(QStringLiteral("Den"));
    auto firstClient = first.client();
    auto firstWait = firstClient->postJson(routeUrl(ApiRoute::pair, port), pairBody(first));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 1, 5000);
    std::unique_ptr<PairRequestPageModel> old(
        makePairRequestPage(answering.container, answering.screens->requests.first()));
    QCOMPARE(test::fetchReply(std::move(firstWait)).status, 403);
    QTRY_VERIFY(old->closed());

    auto secondClient = second.client();
    auto secondWait = secondClient->postJson(routeUrl(ApiRoute::pair, port), pairBody(second));
    QTRY_VERIFY_WITH_TIMEOUT(answering.screens->requests.size() == 2, 5000);
    std::unique_ptr<PairRequestPageModel> next(
        makePairRequestPage(answering.container, answering.screens->requests.last()));
    // The old page goes (its leave) and tries to approve: neither reaches
    // the newer request.
    old->leave();
    test::runTask(old->approveTask());
    QVERIFY(answering.server().state()->pairResponseHandler);
    next->approve();
    QCOMPARE(test::fetchReply(std::move(secondWait)).status, 200);
    const auto& paired = answering.container.read(favoriteDevicesProvider);
    QVERIFY(!paired.findByFingerprint(b_.certificateHash));
    QVERIFY(paired.findByFingerprint(c_.certificateHash));
}

QTEST_GUILESS_MAIN(TestPairRequestRoute)
#include "tst_pair_request_route.moc"
