/*
 * Drives a welcome gate and its pager without any view: the test plays the view by setting pages
 * and reporting finished animations. Completion runs from the pager through the gate into a store
 * callback supplied by the test, and the gate hides the welcome once that callback succeeds. A
 * pager without a gate signals its completion instead. Wheel handling and slide height are static
 * calculations, checked on plain numbers.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/base/async_completion.h"
#include "app/ui/welcome/welcome_view_model.h"

using namespace vf;

// Registers the decision as a meta-type, which is how the data table of wheel() stores and fetches
// its cells.
Q_DECLARE_METATYPE(WelcomePager::WheelDecision)

namespace {

// Builds a gate whose callbacks record into the rig's own fields. They capture this, so a rig must
// stay where it was constructed. The gate is declared last and so destroyed first, while the
// fields its callbacks use still exist.
struct GateRig {
    int stores = 0;
    bool failStore = false;
    std::optional<int> localeSetting;
    QList<int> changes;
    std::unique_ptr<WelcomeViewModel> gate;

    explicit GateRig(bool completed = false) {
        WelcomeViewModel::Parts parts;
        parts.completed = completed;
        parts.storeCompleted = [this]() -> QCoro::Task<> {
            // Counted before the throw, so a failed attempt shows up in the total too.
            ++stores;
            if (failStore) {
                throw std::runtime_error("disk full");
            }
            co_return;
        };
        // Reads the field at call time, so a test can change the setting after the gate is built.
        parts.localeSetting = [this] { return localeSetting; };
        parts.currentLocale = [] { return 7; };
        parts.changeLocale = [this](int locale) -> QCoro::Task<> {
            changes << locale;
            co_return;
        };
        gate = std::make_unique<WelcomeViewModel>(std::move(parts));
    }
};

}  // namespace

class TestWelcomeViewModel : public QObject {
    Q_OBJECT
  private slots:
    void gateShowsTheWelcomeUntilCompleted();
    void failedCompletionKeepsTheWelcome();
    void completionIsGuarded();
    void routeFormReportsWithoutStoring();
    void pageChangesAreSerialised();
    void wheel_data();
    void wheel();
    void slideHeight();
    void languageHintWithTheSystemLanguage();
};

void TestWelcomeViewModel::gateShowsTheWelcomeUntilCompleted() {
    QVERIFY(!GateRig(true).gate->showWelcome());
    GateRig rig;
    QVERIFY(rig.gate->showWelcome());
    WelcomePager pager;
    pager.setGate(rig.gate.get());
    pager.setCurrentPage(0);
    // The close button on slide 1 completes like "Get started".
    QCoro::waitFor(pager.completeTask());
    QCOMPARE(rig.stores, 1);
    QVERIFY(!rig.gate->showWelcome());
    QVERIFY(!pager.completing());
}

void TestWelcomeViewModel::failedCompletionKeepsTheWelcome() {
    GateRig rig;
    rig.failStore = true;
    WelcomePager pager;
    pager.setGate(rig.gate.get());
    QCoro::waitFor(pager.completeTask());
    QVERIFY(rig.gate->showWelcome());
    QVERIFY(!pager.completing());  // the buttons work again
    rig.failStore = false;
    QCoro::waitFor(pager.completeTask());
    QVERIFY(!rig.gate->showWelcome());
    // One failed attempt and one successful one.
    QCOMPARE(rig.stores, 2);
}

void TestWelcomeViewModel::completionIsGuarded() {
    int stores = 0;
    // Keeps the store pending until finish(), so the second complete() arrives while the first is
    // still running.
    auto release = AsyncCompletion::create();
    WelcomeViewModel::Parts parts;
    parts.storeCompleted = [&stores, release]() -> QCoro::Task<> {
        ++stores;
        co_await release->wait();
    };
    WelcomeViewModel gate(std::move(parts));
    WelcomePager pager;
    pager.setGate(&gate);
    pager.complete();
    QVERIFY(pager.completing());
    pager.complete();
    release->finish();
    QTRY_VERIFY(!pager.completing());
    QCOMPARE(stores, 1);
}

void TestWelcomeViewModel::routeFormReportsWithoutStoring() {
    // No gate is set, so completion has nothing to store through and comes out as a signal.
    WelcomePager pager;
    QSignalSpy done(&pager, &WelcomePager::routeCompleted);
    QCoro::waitFor(pager.completeTask());
    QCOMPARE(done.count(), 1);
}

void TestWelcomeViewModel::pageChangesAreSerialised() {
    WelcomePager pager;
    QSignalSpy requests(&pager, &WelcomePager::pageRequested);
    pager.next();
    pager.next();  // while the first animates
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), 1);
    QCOMPARE(requests.at(0).at(1).toBool(), true);
    // The pager only asks for a page; the new current page and the end of the animation must both
    // be reported before the next step here.
    pager.setCurrentPage(1);
    pager.pageAnimationFinished();
    pager.next();
    pager.setCurrentPage(2);
    pager.pageAnimationFinished();
    QVERIFY(pager.lastPage());
    pager.next();  // no slide after the last
    QCOMPARE(requests.count(), 2);
    QVERIFY(!pager.requestPage(2));   // the current one
    QVERIFY(!pager.requestPage(-1));  // outside
    QVERIFY(!pager.animating());
}

// A positive amount goes forward, a negative one back. A target of -1 means no page change,
// whether or not the wheel is claimed.
void TestWelcomeViewModel::wheel_data() {
    QTest::addColumn<bool>("over");
    QTest::addColumn<bool>("scrollable");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("animating");
    QTest::addColumn<int>("page");
    QTest::addColumn<WelcomePager::WheelDecision>("decision");
    using D = WelcomePager::WheelDecision;
    QTest::newRow("elsewhere, page scrolls")
        << false << true << 0.0 << 120.0 << false << 0 << D{false, -1};
    QTest::newRow("elsewhere, page cannot scroll")
        << false << false << 0.0 << 120.0 << false << 0 << D{true, 1};
    QTest::newRow("over the slides") << true << true << 0.0 << 120.0 << false << 0 << D{true, 1};
    QTest::newRow("back") << true << true << 0.0 << -120.0 << false << 1 << D{true, 0};
    // The larger magnitude decides: -50 beats 20, so page 1 goes back to 0.
    QTest::newRow("horizontal wins") << true << true << -50.0 << 20.0 << false << 1 << D{true, 0};
    QTest::newRow("equal: vertical") << true << true << -30.0 << 30.0 << false << 1 << D{true, 2};
    QTest::newRow("no amount") << true << true << 0.0 << 0.0 << false << 1 << D{false, -1};
    QTest::newRow("past the last") << true << true << 0.0 << 120.0 << false << 2 << D{false, -1};
    // Differs from the row above only in the running animation: the wheel is still claimed, though
    // there is no page to go to.
    QTest::newRow("past the last, animating")
        << true << true << 0.0 << 120.0 << true << 2 << D{true, -1};
    QTest::newRow("before the first")
        << true << false << 0.0 << -120.0 << false << 0 << D{false, -1};
}

void TestWelcomeViewModel::wheel() {
    QFETCH(bool, over);
    QFETCH(bool, scrollable);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, animating);
    QFETCH(int, page);
    QFETCH(WelcomePager::WheelDecision, decision);
    // With 3 pages the last index is 2.
    const WelcomePager::WheelDecision got =
        WelcomePager::decideWheel(over, scrollable, dx, dy, animating, page, 3);
    QCOMPARE(got.claim, decision.claim);
    QCOMPARE(got.target, decision.target);
}

void TestWelcomeViewModel::slideHeight() {
    QCOMPARE(WelcomePager::slideHeight(0, 0), 176);
    // 176 + 31.2 + 70.1 = 277.3.
    QCOMPARE(WelcomePager::slideHeight(31.2, 70.1), 278);  // 277.3, rounded up
}

void TestWelcomeViewModel::languageHintWithTheSystemLanguage() {
    GateRig rig;
    QCOMPARE(rig.gate->selectedLocale(), -1);
    // With no setting stored, the hint falls back to the current locale.
    QCOMPARE(rig.gate->hintLocale(), 7);
    rig.localeSetting = 3;
    QCOMPARE(rig.gate->selectedLocale(), 3);
    rig.gate->changeLanguage(5);
    QTRY_COMPARE(rig.changes, QList<int>{5});
}

// Needs no GUI application, but still provides the event loop that the waiting checks rely on.
QTEST_GUILESS_MAIN(TestWelcomeViewModel)
#include "tst_welcome_view_model.moc"
