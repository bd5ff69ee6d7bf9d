#include <QSignalSpy>
#include <QTest>

#include "app/ui/devices/pair_request_page_model.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// A pairing page over a real paired-device list in memory and a waiting
// request that takes one answer, as the pair route's channel does.
struct PageRig {
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    bool waiting = true;  // the requester still waits
    QList<bool> delivered;
    // What the paired list held when each answer was sent.
    QList<QStringList> listAtAnswer;
    std::optional<FavoriteDevice> editAnswer;
    std::unique_ptr<PairRequestPageModel> page;

    explicit PageRig(const FavoriteDevice& pending = requester()) {
        PairRequestPageModel::Parts parts;
        parts.screens = screens;
        parts.paired = data.paired;
        parts.answer = [this](bool approved) {
            if (!waiting) {
                return false;
            }
            waiting = false;
            delivered << approved;
            listAtAnswer << data.names();
            return true;
        };
        parts.editDevice = [this](FavoriteDevice) -> QCoro::Task<std::optional<FavoriteDevice>> {
            co_return editAnswer;
        };
        page = std::make_unique<PairRequestPageModel>(std::move(parts), pending);
    }

    static FavoriteDevice requester() {
        FavoriteDevice d = test::PairedStore::device(u"Eve"_qs);
        d.alias = u"<b>Eve</b> <i>x</i>"_qs;
        return d;
    }
};

}  // namespace

class TestPairRequestPage : public QObject {
    Q_OBJECT
  private slots:
    void approveStoresBeforeAnswering();
    void advancedCopyIsStoredAndNamed();
    void declineAndLeaveAnswerNoOnce_data();
    void declineAndLeaveAnswerNoOnce();
    void expiryClosesThePage();
    void refusedWhileStoringUndoesTheStore_data();
    void refusedWhileStoringUndoesTheStore();
    void failedStoreSendsNoAnswer();
};

void TestPairRequestPage::approveStoresBeforeAnswering() {
    PageRig rig;
    rig.data.add({u"A"_qs});
    rig.data.store->holdWrites = true;
    QSignalSpy closed(rig.page.get(), &PairRequestPageModel::closedChanged);
    rig.page->approve();
    rig.page->approve();  // a second press while storing does nothing more
    QVERIFY(rig.delivered.isEmpty());
    QVERIFY(!rig.page->closed());
    rig.data.store->release();
    QTRY_COMPARE(rig.delivered, QList<bool>{true});
    QCOMPARE(rig.listAtAnswer.first(), (QStringList{u"A"_qs, u"<b>Eve</b> <i>x</i>"_qs}));
    QTRY_VERIFY(rig.page->closed());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(rig.screens->infos, QStringList{u"Paired with <b>Eve</b> <i>x</i>"_qs});
    // Closing pops the page: leaving answers nothing more.
    rig.page->leave();
    QCOMPARE(rig.delivered, QList<bool>{true});
}

void TestPairRequestPage::advancedCopyIsStoredAndNamed() {
    PageRig rig;
    FavoriteDevice copy = rig.page->pending();
    copy.editedAlias = u"Tablet"_qs;
    copy.allowStartShow = false;
    rig.editAnswer = copy;
    QSignalSpy changed(rig.page.get(), &PairRequestPageModel::nameChanged);
    test::runTask(rig.page->editPendingTask());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rig.page->name(), u"Tablet"_qs);
    rig.editAnswer.reset();  // cancelled: the record stays as edited
    test::runTask(rig.page->editPendingTask());
    QCOMPARE(rig.page->name(), u"Tablet"_qs);

    test::runTask(rig.page->approveTask());
    QCOMPARE(rig.data.paired->state(), QList<FavoriteDevice>{copy});
    QCOMPARE(rig.screens->infos, QStringList{u"Paired with Tablet"_qs});
}

void TestPairRequestPage::declineAndLeaveAnswerNoOnce_data() {
    QTest::addColumn<bool>("decline");  // else leave
    QTest::newRow("decline") << true;
    QTest::newRow("leave") << false;
}

void TestPairRequestPage::declineAndLeaveAnswerNoOnce() {
    QFETCH(bool, decline);
    PageRig rig;
    if (decline) {
        rig.page->decline();
    } else {
        rig.page->leave();
    }
    QCOMPARE(rig.delivered, QList<bool>{false});
    QVERIFY(rig.page->closed());
    // Whatever follows sends nothing more and stores nothing.
    rig.waiting = true;
    rig.page->leave();
    rig.page->decline();
    test::runTask(rig.page->approveTask());
    QCOMPARE(rig.delivered, QList<bool>{false});
    QVERIFY(rig.data.paired->state().isEmpty());
    QVERIFY(rig.screens->infos.isEmpty());
}

void TestPairRequestPage::expiryClosesThePage() {
    PageRig rig;
    QSignalSpy closed(rig.page.get(), &PairRequestPageModel::closedChanged);
    rig.waiting = false;
    rig.page->requestEnded();
    QCOMPARE(closed.size(), 1);
    QVERIFY(rig.page->closed());
    // A later request is waiting now: this page's leave must not answer it.
    rig.waiting = true;
    rig.page->leave();
    test::runTask(rig.page->approveTask());
    QVERIFY(rig.delivered.isEmpty());
    QVERIFY(rig.data.paired->state().isEmpty());
}

void TestPairRequestPage::refusedWhileStoringUndoesTheStore_data() {
    QTest::addColumn<bool>("knownBefore");
    QTest::addColumn<bool>("byLeaving");  // else the wait ran out
    QTest::newRow("new device, page left") << false << true;
    QTest::newRow("new device, wait ended") << false << false;
    QTest::newRow("replaced entry, page left") << true << true;
    QTest::newRow("replaced entry, wait ended") << true << false;
}

void TestPairRequestPage::refusedWhileStoringUndoesTheStore() {
    QFETCH(bool, knownBefore);
    QFETCH(bool, byLeaving);
    FavoriteDevice pending = PageRig::requester();
    pending.id = u"new-id"_qs;
    PageRig rig(pending);
    rig.data.add({u"A"_qs});
    FavoriteDevice old = PageRig::requester();
    old.editedAlias = u"Old name"_qs;
    if (knownBefore) {
        test::runTask(rig.data.paired->addFavoriteDevice(old));
        rig.data.add({u"C"_qs});
    }
    const QList<FavoriteDevice> before = rig.data.paired->state();

    rig.data.store->holdWrites = true;
    QCoro::Task<> approving = rig.page->approveTask();
    if (byLeaving) {
        rig.page->leave();
    } else {
        rig.waiting = false;
        rig.page->requestEnded();
    }
    rig.data.store->holdWrites = false;
    rig.data.store->release();
    test::runTask(std::move(approving));
    QCOMPARE(rig.data.paired->state(), before);
    QCOMPARE(rig.delivered, byLeaving ? QList<bool>{false} : QList<bool>{});
    QVERIFY(rig.screens->infos.isEmpty());
}

void TestPairRequestPage::failedStoreSendsNoAnswer() {
    PageRig rig;
    rig.data.store->failWrites = true;
    test::runTask(rig.page->approveTask());
    QVERIFY(rig.delivered.isEmpty());
    QVERIFY(!rig.page->closed());
    // Leaving then declines.
    rig.page->leave();
    QCOMPARE(rig.delivered, QList<bool>{false});
}

QTEST_GUILESS_MAIN(TestPairRequestPage)
#include "tst_pair_request_page.moc"
