/*
 * Checks the arithmetic behind a change of slides and the switcher that applies it. The free
 * functions are tested with tables: interval to duration, view size to shift factor, progress to
 * two layers, and reveal to a visible strip. The switcher tests then feed slides in by key and
 * move the progress by hand, so no animation or timer is involved. They follow which of two slots
 * holds which key, and when a change starts, ends or is replaced by the next one.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/ui/showcontrols/slide_switcher_logic.h"
#include "app/ui/showcontrols/slide_transitions.h"

using namespace vf;

// The enum travels through a QtTest column, and a column's type has to be a known metatype.
Q_DECLARE_METATYPE(vf::SlideshowTransitionType)

namespace {

// The defaults describe an incoming layer that is drawn and fully revealed, so a table row names
// just the values its transition alters.
SlideTransitionLayer layer(double opacity, double offsetX, double scale, double reveal = 1,
                           bool revealForward = true, bool outgoing = false, bool shown = true) {
    SlideTransitionLayer l;
    l.opacity = opacity;
    l.offsetX = offsetX;
    l.scale = scale;
    l.reveal = reveal;
    l.revealForward = revealForward;
    l.outgoing = outgoing;
    l.shown = shown;
    return l;
}

// The outgoing layer stays fully revealed with revealForward true, even in the backward wipe rows:
// the direction of a wipe is carried by the incoming layer.
SlideTransitionLayer out(double opacity, double offsetX, double scale) {
    return layer(opacity, offsetX, scale, 1, true, true);
}

// Numbers are compared with an absolute tolerance because the expected offsets are often 0, where
// the relative comparison of QCOMPARE leaves no room for rounding. A failed check returns from
// this helper and marks the test as failed, but the calling test function goes on.
void compareLayer(const SlideTransitionLayer& actual, const SlideTransitionLayer& expected) {
    QCOMPARE(actual.shown, expected.shown);
    QCOMPARE(actual.outgoing, expected.outgoing);
    QVERIFY2(qAbs(actual.opacity - expected.opacity) < 1e-9,
             qPrintable(QString::number(actual.opacity)));
    QVERIFY2(qAbs(actual.offsetX - expected.offsetX) < 1e-9,
             qPrintable(QString::number(actual.offsetX)));
    QVERIFY2(qAbs(actual.scale - expected.scale) < 1e-9, qPrintable(QString::number(actual.scale)));
    QVERIFY2(qAbs(actual.reveal - expected.reveal) < 1e-9,
             qPrintable(QString::number(actual.reveal)));
    QCOMPARE(actual.revealForward, expected.revealForward);
}

}  // namespace

// The rules that draw a change of slides: how long it takes, where its two
// layers stand at a given progress, and which slide the switcher keeps.
class TestSlideTransitions : public QObject {
    Q_OBJECT
  private slots:
    void durationFollowsIntervalWhilePlaying_data();
    void durationFollowsIntervalWhilePlaying();
    void shiftFactorCarriesTheGapOfTheView_data();
    void shiftFactorCarriesTheGapOfTheView();
    void layersAtProgress_data();
    void layersAtProgress();
    void wipeShowsTheEdgeOfItsDirection_data();
    void wipeShowsTheEdgeOfItsDirection();
    void easingKeepsItsEnds();
    void switcherKeepsTheSlideOfTheSameKey();
    void switcherNoneSwapsAtOnce();
    void switcherRestartMidChangeDropsTheOldOutgoingSlide();
};

void TestSlideTransitions::durationFollowsIntervalWhilePlaying_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("ms");
    // While playing, a change takes 150 ms per second of interval, held between 500 and 1200. So 3
    // s gives 450 and is raised to 500, 5 s gives 750, and 8 s gives 1200, which is already the
    // cap.
    QTest::newRow("3 s raised to 500") << 3 << true << 500;
    QTest::newRow("4 s") << 4 << true << 600;
    QTest::newRow("5 s") << 5 << true << 750;
    QTest::newRow("6 s") << 6 << true << 900;
    QTest::newRow("7 s") << 7 << true << 1050;
    QTest::newRow("8 s capped") << 8 << true << 1200;
    QTest::newRow("60 s capped") << 60 << true << 1200;
    // When paused the interval has no influence: 3 s and 60 s both give 800.
    QTest::newRow("paused 3 s") << 3 << false << 800;
    QTest::newRow("paused 60 s") << 60 << false << 800;
}

void TestSlideTransitions::durationFollowsIntervalWhilePlaying() {
    QFETCH(int, interval);
    QFETCH(bool, playing);
    QFETCH(int, ms);
    QCOMPARE(transitionDurationMs(interval, playing), ms);
}

void TestSlideTransitions::shiftFactorCarriesTheGapOfTheView_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("shorterSide");
    QTest::addColumn<double>("k");
    // The factor is 1 plus the gap divided by the width: 1 + 16 / 800 = 1.02, and 1 + 32 / 800 =
    // 1.04. The gap doubles at a shorter side of exactly 400, hence the pair 399 and 400.
    QTest::newRow("shorter side 399: 16 apart") << 800.0 << 399.0 << 1.02;
    QTest::newRow("shorter side 400: 32 apart") << 800.0 << 400.0 << 1.04;
    // With no width the gap cannot be divided by it, so the factor falls back to a plain 1.
    QTest::newRow("no width") << 0.0 << 400.0 << 1.0;
}

void TestSlideTransitions::shiftFactorCarriesTheGapOfTheView() {
    QFETCH(double, width);
    QFETCH(double, shorterSide);
    QFETCH(double, k);
    QCOMPARE(transitionShiftFactor(width, shorterSide), k);
}

void TestSlideTransitions::layersAtProgress_data() {
    QTest::addColumn<SlideshowTransitionType>("type");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("a");
    QTest::addColumn<SlideTransitionLayer>("outgoing");
    QTest::addColumn<SlideTransitionLayer>("incoming");
    using T = SlideshowTransitionType;
    // This has to equal the factor that layersAtProgress() passes to buildTransitionLayers(), or
    // the slide rows no longer match.
    const double k = 1.04;
    QTest::newRow("slide forward 0: new one width and gap right")
        << T::slide << true << 0.0 << out(1, 0, 1) << layer(1, k, 1);
    // Going forward, the old slide stands at -a * k and the new one at (1 - a) * k. At 0.25 that
    // is -0.26 and 0.78, still k = 1.04 apart, so the gap between them keeps its size during the
    // move.
    QTest::newRow("slide forward 0.25")
        << T::slide << true << 0.25 << out(1, -0.25 * k, 1) << layer(1, 0.75 * k, 1);
    QTest::newRow("slide forward 1: old one width and gap left")
        << T::slide << true << 1.0 << out(1, -k, 1) << layer(1, 0, 1);
    QTest::newRow("slide backward 0")
        << T::slide << false << 0.0 << out(1, 0, 1) << layer(1, -k, 1);
    QTest::newRow("slide backward 0.25")
        << T::slide << false << 0.25 << out(1, 0.25 * k, 1) << layer(1, -0.75 * k, 1);
    QTest::newRow("slide backward 1") << T::slide << false << 1.0 << out(1, k, 1) << layer(1, 0, 1);
    QTest::newRow("fade 0") << T::fade << true << 0.0 << out(1, 0, 1) << layer(0, 0, 1);
    QTest::newRow("fade 0.25 backward")
        << T::fade << false << 0.25 << out(0.75, 0, 1) << layer(0.25, 0, 1);
    QTest::newRow("fade 1") << T::fade << true << 1.0 << out(0, 0, 1) << layer(1, 0, 1);
    QTest::newRow("zoom 0") << T::zoom << true << 0.0 << out(1, 0, 1) << layer(0, 0, 0.82);
    // The new slide grows from 0.82 to 1 and the old one shrinks the other way, each by 0.18 * a.
    // At 0.25 the scales are 0.82 + 0.045 = 0.865 and 1 - 0.045 = 0.955.
    QTest::newRow("zoom 0.25") << T::zoom << false << 0.25 << out(0.75, 0, 1 - 0.18 * 0.25)
                               << layer(0.25, 0, 0.865);
    QTest::newRow("zoom 1") << T::zoom << true << 1.0 << out(0, 0, 0.82) << layer(1, 0, 1);
    // In a wipe the old slide stays opaque and in place. The change shows just in how much of the
    // new one is revealed.
    QTest::newRow("wipe forward 0.25")
        << T::wipe << true << 0.25 << out(1, 0, 1) << layer(1, 0, 1, 0.25, true);
    QTest::newRow("wipe backward 0.25")
        << T::wipe << false << 0.25 << out(1, 0, 1) << layer(1, 0, 1, 0.25, false);
    QTest::newRow("wipe backward 1")
        << T::wipe << false << 1.0 << out(1, 0, 1) << layer(1, 0, 1, 1, false);
    // The outgoing layer still exists here, but with shown off, and the incoming one already has
    // its final values at progress 0.25.
    QTest::newRow("none: the old one is not drawn")
        << T::none << true << 0.25 << layer(1, 0, 1, 1, true, true, false) << layer(1, 0, 1);
}

void TestSlideTransitions::layersAtProgress() {
    QFETCH(SlideshowTransitionType, type);
    QFETCH(bool, forward);
    QFETCH(double, a);
    QFETCH(SlideTransitionLayer, outgoing);
    QFETCH(SlideTransitionLayer, incoming);
    const TransitionLayers layers = buildTransitionLayers(true, a, 1.04, type, forward);
    // The outgoing layer is optional and is dereferenced on the next line, so its presence is
    // checked first.
    QVERIFY(layers.outgoing);
    compareLayer(*layers.outgoing, outgoing);
    compareLayer(layers.incoming, incoming);

    // Without an outgoing slide there is one untouched layer, whatever the change.
    const TransitionLayers single = buildTransitionLayers(false, a, 1.04, type, forward);
    QVERIFY(!single.outgoing);
    compareLayer(single.incoming, layer(1, 0, 1));
}

void TestSlideTransitions::wipeShowsTheEdgeOfItsDirection_data() {
    QTest::addColumn<double>("reveal");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    // Forward, the strip begins at (1 - reveal) * 1000 and reaches the right edge: 0.25 gives x
    // 750 and width 250. Backward it begins at 0 with the same width.
    QTest::newRow("forward quarter: the right quarter") << 0.25 << true << 750.0 << 250.0;
    QTest::newRow("backward quarter: the left quarter") << 0.25 << false << 0.0 << 250.0;
    QTest::newRow("forward whole") << 1.0 << true << 0.0 << 1000.0;
    // A strip of no width still has a position, the right edge from which a forward wipe starts.
    QTest::newRow("nothing yet") << 0.0 << true << 1000.0 << 0.0;
}

void TestSlideTransitions::wipeShowsTheEdgeOfItsDirection() {
    QFETCH(double, reveal);
    QFETCH(bool, forward);
    QFETCH(double, x);
    QFETCH(double, width);
    QCOMPARE(wipeSpan(reveal, forward, 1000), (WipeSpan{x, width}));
}

void TestSlideTransitions::easingKeepsItsEnds() {
    // Against an expected 0.0 the fuzzy comparison of QCOMPARE has no tolerance, so the start must
    // be exactly 0.
    QCOMPARE(easeTransition(0), 0.0);
    QCOMPARE(easeTransition(1), 1.0);
    // An ease-in-out: slow at first, near its end early on the way out.
    QVERIFY(easeTransition(0.25) < 0.25);
    QVERIFY(easeTransition(0.75) > 0.75);
    QVERIFY(easeTransition(0.4) < easeTransition(0.6));
}

void TestSlideTransitions::switcherKeepsTheSlideOfTheSameKey() {
    SlideSwitcherLogic logic;
    // Both sizes feed the shift factor. A shorter side of 600 gives the 32 gap, so the factor is 1
    // + 32 / 1000 = 1.032.
    logic.setViewWidth(1000);
    logic.setShorterSide(600);
    // The spy is attached before the first slide, so that a change wrongly started by it would be
    // counted.
    QSignalSpy started(&logic, &SlideSwitcherLogic::changeStarted);
    // The first slide has nothing to replace: it takes slot 0 and appears without a change.
    logic.present(QStringLiteral("0"), QStringLiteral("slide"), true, true, 5);
    QCOMPARE(logic.key0(), QStringLiteral("0"));
    QVERIFY(!logic.changing());
    QCOMPARE(started.count(), 0);

    logic.present(QStringLiteral("1"), QStringLiteral("slide"), true, true, 5);
    QCOMPARE(started.count(), 1);
    // Playing at 5 s per slide gives 5 * 150 = 750 ms.
    QCOMPARE(logic.durationMs(), 750);
    QVERIFY(logic.changing());
    logic.setProgress(0.5);

    // A refresh of the slide coming in neither restarts nor ends the change.
    logic.present(QStringLiteral("1"), QStringLiteral("fade"), false, false, 3);
    QCOMPARE(started.count(), 1);
    QCOMPARE(logic.progress(), 0.5);
    QVERIFY(logic.changing());
    // The refresh above named "fade", which would leave the offset at 0. The offset still being
    // that of a slide shows that the running change kept its type. It follows the eased progress,
    // while progress() reports the raw 0.5.
    QCOMPARE(logic.layerOf(logic.currentSlot()).offsetX,
             (1 - easeTransition(0.5)) * transitionShiftFactor(1000, 600));

    // At its end only the new slide remains, in the slot it came in with.
    const int slot = logic.currentSlot();
    // Reaching 1 is what ends the change: the outgoing key is emptied and its layer is no longer
    // shown, with no further call needed.
    logic.setProgress(1);
    QVERIFY(!logic.changing());
    QCOMPARE(logic.currentSlot(), slot);
    QCOMPARE(slot == 0 ? logic.key0() : logic.key1(), QStringLiteral("1"));
    QCOMPARE(slot == 0 ? logic.key1() : logic.key0(), QString());
    QVERIFY(!logic.layerOf(1 - slot).shown);
}

void TestSlideTransitions::switcherNoneSwapsAtOnce() {
    SlideSwitcherLogic logic;
    QSignalSpy started(&logic, &SlideSwitcherLogic::changeStarted);
    logic.present(QStringLiteral("0"), QStringLiteral("none"), true, true, 5);
    logic.present(QStringLiteral("1"), QStringLiteral("none"), true, true, 5);
    QCOMPARE(started.count(), 0);
    QVERIFY(!logic.changing());
    // With "none" the progress stands at its end straight away, so the new slide does not wait for
    // an animation to report progress.
    QCOMPARE(logic.progress(), 1.0);
    const int slot = logic.currentSlot();
    QCOMPARE(slot == 0 ? logic.key0() : logic.key1(), QStringLiteral("1"));
    QVERIFY(logic.layerOf(slot).shown);
    QVERIFY(!logic.layerOf(1 - slot).shown);
}

void TestSlideTransitions::switcherRestartMidChangeDropsTheOldOutgoingSlide() {
    SlideSwitcherLogic logic;
    QSignalSpy started(&logic, &SlideSwitcherLogic::changeStarted);
    logic.present(QStringLiteral("a"), QStringLiteral("slide"), true, false, 5);
    logic.present(QStringLiteral("b"), QStringLiteral("slide"), true, false, 5);
    // The slot is noted before c arrives, since currentSlot() will then mean the slot of c.
    const int slotOfB = logic.currentSlot();
    logic.setProgress(0.4);

    // "Next" again: b goes out from where it is (its slot, so its view
    // stays), c comes in, a is gone at once, and the change starts from 0.
    logic.present(QStringLiteral("c"), QStringLiteral("slide"), true, false, 5);
    QCOMPARE(started.count(), 2);
    QCOMPARE(logic.progress(), 0.0);
    QVERIFY(logic.currentSlot() != slotOfB);
    QCOMPARE(slotOfB == 0 ? logic.key0() : logic.key1(), QStringLiteral("b"));
    // There are two slots, and b keeps its own, so c takes the one that a held.
    QCOMPARE(slotOfB == 0 ? logic.key1() : logic.key0(), QStringLiteral("c"));
    QVERIFY(logic.layerOf(slotOfB).outgoing);
    QVERIFY(!logic.layerOf(logic.currentSlot()).outgoing);
    // These slides were presented as not playing, so the duration is the fixed 800 and not the 750
    // that 5 s would give.
    QCOMPARE(logic.durationMs(), 800);
}

// The tested code needs no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestSlideTransitions)
#include "tst_slide_transitions.moc"
