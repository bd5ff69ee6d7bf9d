/*
 * Shows snack bars through the screen interface and checks what the root view draws: text,
 * colours, buttons and how long a bar stays. Time moves only when a test advances the fixture's
 * fake clock, so the limits are checked to the millisecond without real waiting. init() loads a
 * new view for every test and requires that no bar is showing yet.
 */
#include <QTest>

#include "tests/support/shell_fixture.h"

using namespace vf;
using vf::test::ShellFixture;

namespace {

// Contains tags and an entity, both of which would look different if the label interpreted them.
const QString kMarkup = QStringLiteral("<b>Eve</b> &amp; <i>x</i>");

}  // namespace

// The window's snack bar through the screen interface, as drawn by the root
// view, on a fake clock.
class TestSnackBars : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void secondErrorBarReplacesTheFirstAndStaysTenSeconds();
    void informationBars_data();
    void informationBars();
    void actionClosesTheBarThenRuns();
    void swipeDownDismisses_data();
    void swipeDownDismisses();
    void withoutTheRootViewBarsAreOnlyLogged();

  private:
    // Asks the drawn item, not the model, so the root view must be loaded. The test that removes
    // the view asks the model instead.
    bool barShown() const { return fixture_->item(QStringLiteral("snackBar"))->isVisible(); }
    QString barText() const {
        return fixture_->item(QStringLiteral("snackBarText"))->property("text").toString();
    }
    // A missing item counts as not visible, so a button that is never created passes the same
    // check as a hidden one.
    bool visibleItem(const char* name) const {
        QQuickItem* item = fixture_->item(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    std::unique_ptr<ShellFixture> fixture_;
};

void TestSnackBars::init() {
    fixture_ = std::make_unique<ShellFixture>();
    QVERIFY(fixture_->load());
    QVERIFY(fixture_->screens->screenStackAvailable());
    QVERIFY(!barShown());
}

void TestSnackBars::cleanup() {
    fixture_.reset();
}

// The first bar opens at 0 and the second at 6000 ms, so the second has to end at 16000. It is
// still there at 15999 and gone one millisecond later.
void TestSnackBars::secondErrorBarReplacesTheFirstAndStaysTenSeconds() {
    fixture_->screens->showErrorSnackBar(QStringLiteral("first"));
    QVERIFY(barShown());
    QCOMPARE(barText(), QStringLiteral("first"));
    fixture_->clock->advance(6000);
    fixture_->screens->showErrorSnackBar(kMarkup);
    // At once, and the markup shown as it is.
    QVERIFY(barShown());
    QCOMPARE(barText(), kMarkup);
    QCOMPARE(fixture_->item(QStringLiteral("snackBarText"))->property("textFormat").toInt(),
             int(Qt::PlainText));
    // An error bar has no action, so the close icon is its only button.
    QVERIFY(visibleItem("snackBarClose"));
    QVERIFY(!visibleItem("snackBarAction"));
    QCOMPARE(fixture_->item(QStringLiteral("snackBar"))->property("color").value<QColor>(),
             fixture_->theme->error());
    QCOMPARE(fixture_->item(QStringLiteral("snackBarText"))->property("color").value<QColor>(),
             fixture_->theme->onError());
    // The first bar's end (4 s from now) does not close the second.
    fixture_->clock->advance(9999);
    QVERIFY(barShown());
    fixture_->clock->advance(1);
    QVERIFY(!barShown());
}

void TestSnackBars::informationBars_data() {
    QTest::addColumn<bool>("withAction");
    QTest::newRow("with an action: no close icon") << true;
    QTest::newRow("without an action: close icon") << false;
}

void TestSnackBars::informationBars() {
    QFETCH(bool, withAction);
    std::optional<SnackBarAction> action;
    // Stays empty in the second row, which is how a caller asks for a bar without an action.
    if (withAction) {
        action = SnackBarAction{QStringLiteral("Undo"), [] {}};
    }
    fixture_->screens->showInfoSnackBar(QStringLiteral("saved"), action);
    QVERIFY(barShown());
    // The two buttons exclude each other: an action takes the place of the close icon.
    QCOMPARE(visibleItem("snackBarClose"), !withAction);
    QCOMPARE(visibleItem("snackBarAction"), withAction);
    QCOMPARE(fixture_->item(QStringLiteral("snackBar"))->property("color").value<QColor>(),
             fixture_->theme->inverseSurface());
    // It closes after 4 s, also with its action.
    fixture_->clock->advance(3999);
    QVERIFY(barShown());
    fixture_->clock->advance(1);
    QVERIFY(!barShown());
}

void TestSnackBars::actionClosesTheBarThenRuns() {
    int runs = 0;
    // Starts as true, the wrong answer, so the check below passes only if the action really ran
    // and found the bar closed.
    bool shownWhenRun = true;
    SnackBarModel* model = fixture_->shell->snackBar();
    fixture_->screens->showInfoSnackBar(QStringLiteral("removed"),
                                        SnackBarAction{QStringLiteral("Undo"), [&] {
                                                           ++runs;
                                                           // Read inside the action to catch the order: the
                                                           // model must be hidden before the action runs, so an
                                                           // action that shows a new bar would not have it
                                                           // closed again.
                                                           shownWhenRun = model->shown();
                                                       }});
    QQuickItem* button = fixture_->item(QStringLiteral("snackBarAction"));
    QVERIFY(button);
    // The button's centre is converted to scene coordinates, which are the window's own for a
    // mouse event.
    QTest::mouseClick(
        &fixture_->window, Qt::LeftButton, {},
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QTRY_COMPARE(runs, 1);
    QVERIFY(!shownWhenRun);
    QVERIFY(!barShown());
    // Its timer went with it: nothing is left to fire.
    fixture_->clock->advance(10000);
    QCOMPARE(runs, 1);
}

void TestSnackBars::swipeDownDismisses_data() {
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("far down") << 36 << true;
    QTest::newRow("a little") << 6 << false;
}

void TestSnackBars::swipeDownDismisses() {
    QFETCH(int, distance);
    QFETCH(bool, dismissed);
    fixture_->screens->showErrorSnackBar(QStringLiteral("gone"));
    QQuickItem* bar = fixture_->item(QStringLiteral("snackBar"));
    // The swipe distances are fixed pixels, so they only mean "far" and "a little" for a bar of
    // known size. With a height under 90, 36 pixels is more than two fifths of it.
    QVERIFY(bar->height() > 36 && bar->height() < 90);
    // Grab the bar on its message, away from the close icon.
    const QPoint start = bar->mapToScene(QPointF(bar->width() / 2, 6)).toPoint();
    QTest::mousePress(&fixture_->window, Qt::LeftButton, {}, start);
    // Moves in steps of 4 pixels, as a drag needs a trail of moves and not one jump. A distance of
    // 36 gives nine moves; 6 gives one, and the release covers the rest.
    for (int dy = 4; dy <= distance; dy += 4) {
        QTest::mouseMove(&fixture_->window, start + QPoint(0, dy));
    }
    QTest::mouseRelease(&fixture_->window, Qt::LeftButton, {}, start + QPoint(0, distance));
    QTRY_COMPARE(!barShown(), dismissed);
    if (!dismissed) {
        // A drag that was too short leaves the bar at its resting place, not partly pushed down.
        QCOMPARE(bar->y(), 0.0);
    }
}

// Without a view there is nobody to show the bar to, so the model must not keep it as shown, where
// a later view could pick it up.
void TestSnackBars::withoutTheRootViewBarsAreOnlyLogged() {
    fixture_->root.reset();
    QVERIFY(!fixture_->screens->screenStackAvailable());
    fixture_->screens->showInfoSnackBar(QStringLiteral("nobody sees this"));
    QVERIFY(!fixture_->shell->snackBar()->shown());
}

QTEST_MAIN(TestSnackBars)
#include "tst_snack_bars.moc"
