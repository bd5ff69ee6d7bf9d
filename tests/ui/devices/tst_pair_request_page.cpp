#include <QSignalSpy>
#include <QTest>

#include "app/ui/devices/edit_device_form.h"
#include "app/ui/devices/pair_request_page_model.h"
#include "app/ui/showtab/show_targets.h"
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
    void impostorNamesShowOnOneLine_data();
    void impostorNamesShowOnOneLine();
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

void TestPairRequestPage::impostorNamesShowOnOneLine_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("shown");
    const QString honest = u"Honest peer"_qs;
    QTest::newRow("plain") << honest << honest;
    QTest::newRow("zero-width space") << u"Honest\u200B pe\u200Ber"_qs << honest;
    QTest::newRow("line break and a made-up address")
        << u"Honest peer\n10.33.0.3"_qs << u"Honest peer10.33.0.3"_qs;
    QTest::newRow("CR, tab, NUL, ESC, NEL")
        << QString::fromUtf16(u"Hon\rest\t p\u0000e\u001b\u0085er", 16) << honest;
    QTest::newRow("right-to-left override")
        << u"\u202E3.0.33.01\u202C Honest peer"_qs << u"3.0.33.01 Honest peer"_qs;
    QTest::newRow("isolates and marks") << u"\u2066Honest\u2069 \u200Fpeer\u200E"_qs << honest;
    QTest::newRow("line and paragraph separators") << u"Honest \u2028peer\u2029"_qs << honest;
    QTest::newRow("byte-order mark and soft hyphen") << u"\uFEFFHon\u00ADest peer"_qs << honest;
    QTest::newRow("tag characters") << u"Honest peer\U000E0041\U000E007F"_qs << honest;
    // The joiners and a flag's tags join what stands beside them; they stay.
    QTest::newRow("Persian non-joiner")
        << u"\u0644\u067E\u200C\u062A\u0627\u067E"_qs << u"\u0644\u067E\u200C\u062A\u0627\u067E"_qs;
    QTest::newRow("emoji with joiner")
        << u"Desk \U0001F468\u200D\U0001F4BB"_qs << u"Desk \U0001F468\u200D\U0001F4BB"_qs;
    QTest::newRow("subdivision flag")
        << u"TV \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F"_qs
        << u"TV \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F"_qs;
    // Look-alike letters stay: the real address is shown beside the name.
    QTest::newRow("Cyrillic look-alikes")
        << u"Hon\u0435st \u0440eer"_qs << u"Hon\u0435st \u0440eer"_qs;
    QTest::newRow("accents and emoji")
        << u"Salle à manger \U0001F4FA"_qs << u"Salle à manger \U0001F4FA"_qs;
    QTest::newRow("nothing but controls") << u"\u202E\u200B\n"_qs << QString();
}

// A name a peer gives itself is shown on one line, without the characters
// that draw lines or turn text around: on the pairing page, in its
// "Paired with" note, on the show tab's tile and in the edit dialog.
void TestPairRequestPage::impostorNamesShowOnOneLine() {
    QFETCH(QString, alias);
    QFETCH(QString, shown);
    FavoriteDevice pending = PageRig::requester();
    pending.alias = alias;
    PageRig rig(pending);
    QCOMPARE(rig.page->name(), shown);
    QCOMPARE(rig.page->ip(), pending.ip);

    EditDeviceForm form;
    form.setDevice(pending);
    QCOMPARE(form.name(), shown);
    QCOMPARE(form.fieldText(), shown);

    ShowTarget tile;
    tile.device.alias = alias;
    QCOMPARE(tile.name(), shown);
    tile.paired = pending;
    QCOMPARE(tile.name(), shown);

    rig.page->approve();
    QTRY_COMPARE(rig.delivered, QList<bool>{true});
    QTRY_COMPARE(rig.screens->infos, QStringList{u"Paired with "_qs + shown});
    // Stored as it came: only what is shown is cleaned.
    QCOMPARE(rig.data.paired->findByFingerprint(pending.fingerprint)->alias, alias);
}

QTEST_GUILESS_MAIN(TestPairRequestPage)
#include "tst_pair_request_page.moc"
