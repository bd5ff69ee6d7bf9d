/*
 * Checks the logic behind the show controls as plain objects, without a window or QML. Most tests
 * are tables that set inputs on a model or call a free function and compare the results. The strip
 * and the countdown also remember earlier input, so their tests make a sequence of calls in which
 * each result depends on the ones before it.
 */
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "app/ui/showcontrols/interval_choice.h"
#include "app/ui/showcontrols/show_controls_model.h"
#include "app/ui/showcontrols/thumbnail_strip_logic.h"

using namespace vf;

// Needed for the column with the previous position, which is empty on a first layout.
Q_DECLARE_METATYPE(std::optional<int>)

// The decisions of the show controls shared by the slideshow screen and
// the remote control: the interval choice, the strip's scrolling and
// centring, what acts from how many photos, and the countdown ring.
class TestShowControls : public QObject {
    Q_OBJECT
  private slots:
    void intervalChoice_data();
    void intervalChoice();
    void stripCentresWhatFits_data();
    void stripCentresWhatFits();
    void stripScrollsIntoView_data();
    void stripScrollsIntoView();
    void stripRemembersItsLayout();
    void controlsActFromTwoPhotos_data();
    void controlsActFromTwoPhotos();
    void countdownRestartsOnEachInput();
    void transitionTypesInPickerOrder();
};

// The choice runs from 3 to 60 seconds. Values outside are pulled to the nearer end, and the
// button that would leave the range is switched off there.
void TestShowControls::intervalChoice_data() {
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("steps");  // "-" minus, "+" plus, a number: the slider
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("canDecrease");
    QTest::addColumn<bool>("canIncrease");
    QTest::newRow("2 opens as 3, minus off") << 2 << QString() << 3 << false << true;
    QTest::newRow("75 opens as 60, plus off") << 75 << QString() << 60 << true << false;
    QTest::newRow("4 minus brings 3") << 4 << QStringLiteral("-") << 3 << false << true;
    QTest::newRow("59 plus brings 60") << 59 << QStringLiteral("+") << 60 << true << false;
    QTest::newRow("minus at 3 stays") << 3 << QStringLiteral("-") << 3 << false << true;
    QTest::newRow("slider 10.4 is 10") << 5 << QStringLiteral("10.4") << 10 << true << true;
    // Halves round up, so 10.5 becomes 11 while 10.4 becomes 10.
    QTest::newRow("slider 10.5 is 11") << 5 << QStringLiteral("10.5") << 11 << true << true;
    QTest::newRow("slider past the end") << 5 << QStringLiteral("61") << 60 << true << false;
    // The slider's 20.4 is rounded to 20 before the plus is applied, giving 21 and not 21.4.
    QTest::newRow("slider then plus") << 5 << QStringLiteral("20.4 +") << 21 << true << true;
}

void TestShowControls::intervalChoice() {
    QFETCH(int, initial);
    QFETCH(QString, steps);
    QFETCH(int, shown);
    QFETCH(bool, canDecrease);
    QFETCH(bool, canIncrease);
    IntervalChoice choice;
    choice.setInitialSeconds(initial);
    // Steps are separated by spaces and applied in order. An empty string gives no steps, which
    // tests the initial value alone.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("-")) {
            choice.decrease();
        } else if (step == QLatin1String("+")) {
            choice.increase();
        } else {
            choice.slideTo(step.toDouble());
        }
    }
    // What "Set" returns is what is shown.
    QCOMPARE(choice.seconds(), shown);
    QCOMPARE(choice.canDecrease(), canDecrease);
    QCOMPARE(choice.canIncrease(), canIncrease);
    // The slider moves in whole seconds, so the range 3 to 60 has 60 − 3 = 57 steps, whatever was
    // chosen.
    QCOMPARE(choice.steps(), 57);
}

// Each thumbnail takes 128, its width of 120 and a gap of 8. Ten need 1280 of the 1400 − 16 = 1384
// between the insets, which leaves 104, or 52 on each side. Eleven need 1408, which no longer
// fits, so the space is 0.
void TestShowControls::stripCentresWhatFits_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("space");
    QTest::newRow("ten on 1,400 with insets 8: 52 each side") << 1400.0 << 10 << 52.0;
    QTest::newRow("too many: scrolls from the inset") << 1400.0 << 11 << 0.0;
    QTest::newRow("no width") << 0.0 << 3 << 0.0;
    // With nothing to place, the whole 400 − 16 = 384 is split into two halves of 192.
    QTest::newRow("no items") << 400.0 << 0 << 192.0;
}

void TestShowControls::stripCentresWhatFits() {
    QFETCH(double, width);
    QFETCH(int, count);
    QFETCH(double, space);
    QCOMPARE(stripEdgeSpace(width, 8, 8, count), space);
}

// The strip keeps the neighbour in the direction of travel visible, not just the current
// thumbnail. Where no move is expected, the target and animate columns are not compared and carry
// no meaning.
void TestShowControls::stripScrollsIntoView_data() {
    QTest::addColumn<std::optional<int>>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("move");
    QTest::addColumn<double>("target");
    QTest::addColumn<bool>("animate");
    // 50 thumbnails, a viewport 600 wide, insets 8: the range is 0..5808.
    QTest::newRow("first layout, already visible")
        << std::optional<int>() << 0 << 0.0 << false << 0.0 << false;
    // One step forward to 4: thumbnail 5 must end inside: 5 × 128 + 8 + 120 + 8 − 600.
    QTest::newRow("one step forward shows the next at the end")
        << std::optional<int>(3) << 4 << 0.0 << true << 176.0 << true;
    // One step back to 9 from far right: thumbnail 8 must start inside: 8 × 128.
    QTest::newRow("one step back shows the previous at the start")
        << std::optional<int>(10) << 9 << 1200.0 << true << 1024.0 << true;
    // The target follows the forward rule for thumbnail 41: 41 × 128 + 8 + 120 + 8 − 600 = 4784.
    // Only the animation is left out, as the strip would race past dozens of thumbnails.
    QTest::newRow("a long jump jumps")
        << std::optional<int>(0) << 40 << 0.0 << true << 4784.0 << false;
    // Thumbnail 4 needs an offset of at least 4 × 128 + 136 − 600 = 48, and 100 already satisfies
    // that, so the strip stays where it is.
    QTest::newRow("visible within the window")
        << std::optional<int>(2) << 3 << 100.0 << false << 0.0 << false;
    // There is no thumbnail after 49. Its own end, 49 × 128 + 136 − 600, is exactly 5808, the
    // furthest the strip can scroll.
    QTest::newRow("the end is clamped to the range")
        << std::optional<int>(48) << 49 << 5700.0 << true << 5808.0 << true;
    // One thumbnail before 0 would lie at −128, which is outside the range, so the target is 0.
    QTest::newRow("backward to 0 is clamped at the start")
        << std::optional<int>(1) << 0 << 100.0 << true << 0.0 << true;
}

void TestShowControls::stripScrollsIntoView() {
    QFETCH(std::optional<int>, previous);
    QFETCH(int, current);
    QFETCH(double, offset);
    QFETCH(bool, move);
    QFETCH(double, target);
    QFETCH(bool, animate);
    StripViewport viewport;
    viewport.width = 600;
    viewport.offset = offset;
    viewport.startInset = 8;
    viewport.endInset = 8;
    // The terms are the start inset, 50 thumbnails with their gaps, less the gap after the last
    // one, plus the end inset, less the visible width: 5808.
    viewport.maxOffset = 8 + 50 * 128 - 8 + 8 - 600;
    const StripScroll scroll = stripScrollIntoView(previous, current, 50, viewport);
    QCOMPARE(scroll.move, move);
    if (move) {
        QCOMPARE(scroll.target, target);
        QCOMPARE(scroll.animate, animate);
    }
}

// noteLayout() returns whether anything changed and remembers the position for the next call.
// scrollIntoView() then takes its direction from the last two positions, so the order of the calls
// here matters.
void TestShowControls::stripRemembersItsLayout() {
    ThumbnailStripLogic strip;
    strip.setItemCount(50);
    strip.setAvailableWidth(600);
    strip.setStartInset(8);
    strip.setEndInset(8);
    const double range = 8 + 50 * 128 - 8 + 8 - 600;
    QVERIFY(strip.noteLayout(10, 1, 600));
    // The same position, order and width again are no new layout, so nothing has to scroll.
    QVERIFY(!strip.noteLayout(10, 1, 600));
    // A step back from 10 counts as backward: 9 and 8 shown from the start.
    QVERIFY(strip.noteLayout(9, 1, 600));
    // At offset 2000 thumbnail 8 lies to the left of the view, so the strip goes back to 8 × 128 =
    // 1024.
    QCOMPARE(strip.scrollIntoView(600, 2000, range).target, 8 * 128.0);
    // A new order forgets the previous position: the move counts as forward.
    QVERIFY(strip.noteLayout(8, 2, 600));
    // Going from 9 to 8 would look like a step back and give 7 × 128 = 896. As the order is new,
    // the forward rule applies to thumbnail 9 and gives 688.
    QCOMPARE(strip.scrollIntoView(600, 2000, range).target, 9 * 128.0 + 8 + 120 + 8 - 600);
}

void TestShowControls::controlsActFromTwoPhotos_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("shuffleSupported");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("step");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("playTooltip");
    QTest::addColumn<QString>("shuffleTooltip");
    QTest::newRow("none") << 0 << true << true << QStringLiteral("0 / 0") << false << false
                          << QStringLiteral("play") << QStringLiteral("shuffleLabel");
    // Playing is set, but with a single photo there is nothing to advance to, so the show does not
    // count as running and the button still offers to play.
    QTest::newRow("one playing") << 1 << true << true << QStringLiteral("1 / 1") << false << false
                                 << QStringLiteral("play") << QStringLiteral("shuffleLabel");
    // The only row without shuffle support, which changes the tooltip to say so.
    QTest::newRow("two playing") << 2 << true << false << QStringLiteral("2 / 2") << true << true
                                 << QStringLiteral("pause") << QStringLiteral("shuffleUnsupported");
    QTest::newRow("two paused") << 2 << false << true << QStringLiteral("2 / 2") << true << false
                                << QStringLiteral("play") << QStringLiteral("shuffleLabel");
}

void TestShowControls::controlsActFromTwoPhotos() {
    QFETCH(int, count);
    QFETCH(bool, playing);
    QFETCH(bool, shuffleSupported);
    QFETCH(QString, counter);
    QFETCH(bool, step);
    QFETCH(bool, running);
    QFETCH(QString, playTooltip);
    QFETCH(QString, shuffleTooltip);
    ShowControlsModel model;
    model.setItemCount(count);
    // Selects the second photo where there is one. The counter shows the index plus one, so index
    // 1 of 2 reads "2 / 2", while an empty list reads "0 / 0".
    model.setCurrentIndex(count >= 2 ? 1 : 0);
    model.setPlaying(playing);
    model.setShuffleSupported(shuffleSupported);
    QCOMPARE(model.counterText(), counter);
    QCOMPARE(model.stepEnabled(), step);
    QCOMPARE(model.playRunning(), running);
    QCOMPARE(model.playTooltipKey(), playTooltip);
    QCOMPARE(model.shuffleTooltipKey(), shuffleTooltip);
}

// The ring signals a restart whenever something changes that should begin the countdown anew. The
// counts below add up over the whole test.
void TestShowControls::countdownRestartsOnEachInput() {
    CountdownLogic ring;
    ring.setIntervalSeconds(5);
    ring.setRunning(true);
    QVERIFY(ring.counting());
    QCOMPARE(ring.durationMs(), 5000);
    // Created after the set-up, so the signals of the first interval and start are not counted.
    QSignalSpy restarted(&ring, &CountdownLogic::restarted);

    ring.setSlideIndex(1);
    QCOMPARE(restarted.count(), 1);
    // A new shuffle order at the same slide restarts it too.
    ring.setOrderRevision(7);
    QCOMPARE(restarted.count(), 2);
    // Setting the same revision again is no change, so the count stays at 2 and a running
    // countdown is not thrown back.
    ring.setOrderRevision(7);
    QCOMPARE(restarted.count(), 2);
    // A new interval restarts it with the new length.
    ring.setIntervalSeconds(9);
    QCOMPARE(restarted.count(), 3);
    QCOMPARE(ring.durationMs(), 9000);
    // Pausing empties it; it does not count.
    ring.setRunning(false);
    // Pausing also sends the signal, so whoever draws the ring learns that it has to be emptied.
    QCOMPARE(restarted.count(), 4);
    QVERIFY(!ring.counting());
    // The length is 0 while nothing counts, although the interval of 9 seconds is still set.
    QCOMPARE(ring.durationMs(), 0);
    // No interval, no progress, even while running.
    ring.setRunning(true);
    ring.setIntervalSeconds(0);
    QVERIFY(!ring.counting());
}

void TestShowControls::transitionTypesInPickerOrder() {
    TransitionTypes types;
    // The order is part of the check, as the picker lists the types in this sequence.
    QCOMPARE(types.names(),
             (QStringList{QStringLiteral("slide"), QStringLiteral("fade"), QStringLiteral("zoom"),
                          QStringLiteral("wipe"), QStringLiteral("none")}));
    QCOMPARE(transitionTypeLabelKey(QStringLiteral("wipe")), QStringLiteral("transitionWipe"));
    QCOMPARE(transitionTypeLabelKey(QStringLiteral("none")), QStringLiteral("transitionNone"));
    // Names are matched with their case, and an unknown name gives an empty key rather than a
    // default one.
    QCOMPARE(transitionTypeLabelKey(QStringLiteral("Wipe")), QString());
}

// Nothing here needs a window, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestShowControls)
#include "tst_show_controls.moc"
