#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

#include "app/base/async_completion.h"
#include "app/ui/slideshow/slideshow_controller.h"
#include "app/ui/slideshow/slideshow_view_rules.h"
#include "tests/support/fake_clock.h"

using namespace vf;

namespace {

// A screen around the controller: a show state it reads, the commands it
// sends, the frame callbacks it queued and dialogs answered on demand.
struct ScreenRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::optional<GalleryDisplayState> state = GalleryDisplayState{};
    QList<QPair<QString, Json>> sent;
    QList<std::function<void()>> frameQueue;
    QList<bool> windowCalls;
    std::optional<bool> confirmAnswer;
    std::optional<int> intervalAnswer;
    int endCalls = 0;
    // While set, the interval dialog stays open until it finishes.
    std::shared_ptr<AsyncCompletion> dialogOpen;
    std::unique_ptr<SlideshowController> controller;

    explicit ScreenRig(bool desktop = true, bool incoming = false) {
        SlideshowController::Parts parts;
        parts.clock = clock;
        parts.desktop = desktop;
        parts.incoming = incoming;
        parts.doubleClickMs = 400;
        parts.displayState = [this] { return state; };
        parts.dispatch = [this](QString action, Json value) { sent.append({action, value}); };
        parts.afterFrame = [this](std::function<void()> run) { frameQueue.append(std::move(run)); };
        parts.setWindowFullscreen = [this](bool on) -> QCoro::Task<> {
            windowCalls.append(on);
            co_return;
        };
        parts.confirmLeave = [this]() -> QCoro::Task<std::optional<bool>> {
            co_return confirmAnswer;
        };
        parts.pickInterval = [this](int) -> QCoro::Task<std::optional<int>> {
            if (dialogOpen) {
                co_await dialogOpen->wait();
            }
            co_return intervalAnswer;
        };
        parts.pickTransition = [](QString) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("wipe");
        };
        parts.endShow = [this]() -> QCoro::Task<> {
            ++endCalls;
            co_return;
        };
        controller = std::make_unique<SlideshowController>(std::move(parts));
    }
    // A dialog still open when the screen goes closes, so that the pick
    // waiting on it ends.
    ~ScreenRig() {
        if (dialogOpen) {
            dialogOpen->finish();
        }
    }
    ScreenRig(const ScreenRig&) = delete;
    ScreenRig& operator=(const ScreenRig&) = delete;

    void runFrame() {
        const auto queue = std::exchange(frameQueue, {});
        for (const auto& run : queue) {
            run();
        }
    }
    void build() {
        SlideshowBuild b;
        b.playing = state ? state->playing : false;
        b.fullscreen = state ? state->fullscreen : false;
        controller->noteSlideBuild(b);
        runFrame();
    }
    QStringList actions() const {
        QStringList list;
        for (const auto& entry : sent) {
            list.append(entry.first);
        }
        return list;
    }
};

}  // namespace

// The slideshow screen's rules of time and input on a fake clock.
class TestSlideshowController : public QObject {
    Q_OBJECT
  private slots:
    void controlsHideOnlyWhileNothingHoldsThem_data();
    void controlsHideOnlyWhileNothingHoldsThem();
    void aSourceMoveWhilePausedHidesThemToo();
    void directionOfSlideChanges_data();
    void directionOfSlideChanges();
    void flingsChangeSlidesFrom150_data();
    void flingsChangeSlidesFrom150();
    void keysDownOnly_data();
    void keysDownOnly();
    void escapeLeavesFullScreenFirst();
    void clickWaitsForTheDoubleClick();
    void fullScreenFollowsStateAndWindow();
    void dialogsPinTheControls();
    void afterLeavingNothingActs();
    void preparingPercent_data();
    void preparingPercent();
};

void TestSlideshowController::controlsHideOnlyWhileNothingHoldsThem_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<bool>("controls");
    QTest::addColumn<bool>("cursor");
    const QStringList conditions = {QStringLiteral("playing"), QStringLiteral("pointer held"),
                                    QStringLiteral("dialog open"), QStringLiteral("paused"),
                                    QStringLiteral("closing")};
    for (const QString& condition : conditions) {
        const bool hides = condition == QLatin1String("playing");
        QTest::addRow("%s at 6.9 s", qPrintable(condition))
            << condition << qint64(6900) << true << true;
        QTest::addRow("%s at 7 s", qPrintable(condition))
            << condition << qint64(7000) << !hides << true;
        QTest::addRow("%s at 10 s", qPrintable(condition))
            << condition << qint64(10000) << !hides << !hides;
    }
}

void TestSlideshowController::controlsHideOnlyWhileNothingHoldsThem() {
    QFETCH(QString, condition);
    QFETCH(qint64, at);
    QFETCH(bool, controls);
    QFETCH(bool, cursor);
    ScreenRig rig;
    rig.state->playing = condition != QLatin1String("paused");
    rig.build();
    if (condition == QLatin1String("pointer held")) {
        rig.controller->pointerDown(1);
    } else if (condition == QLatin1String("dialog open")) {
        // The dialog stays open while the time passes.
        rig.dialogOpen = AsyncCompletion::create();
        [[maybe_unused]] auto pick = rig.controller->pickIntervalAndSend();
        QCOMPARE(rig.controller->openDialogCount(), 1);
    } else if (condition == QLatin1String("closing")) {
        rig.confirmAnswer = true;
        [[maybe_unused]] auto leave = rig.controller->confirmLeaveShow();
        QVERIFY(rig.controller->closing());
    }
    rig.clock->advance(at);
    QCOMPARE(rig.controller->controlsVisible(), controls);
    QCOMPARE(rig.controller->cursorVisible(), cursor);
    if (condition == QLatin1String("pointer held")) {
        // Letting go restarts both timers from then.
        rig.controller->pointerUp(1);
        rig.clock->advance(6900);
        QVERIFY(rig.controller->controlsVisible());
        rig.clock->advance(100);
        QVERIFY(!rig.controller->controlsVisible());
    }
}

void TestSlideshowController::aSourceMoveWhilePausedHidesThemToo() {
    ScreenRig rig(true, true);
    rig.state->playing = false;
    rig.build();
    rig.clock->advance(20000);
    QVERIFY(rig.controller->controlsVisible());

    SlideshowBuild moved;
    moved.navigationCount = 1;
    rig.controller->noteSlideBuild(moved);
    rig.runFrame();
    QVERIFY(rig.controller->remoteNavigatedWhilePaused());
    rig.clock->advance(6999);
    QVERIFY(rig.controller->controlsVisible());
    rig.clock->advance(1);
    QVERIFY(!rig.controller->controlsVisible());
    rig.clock->advance(3000);
    QVERIFY(!rig.controller->cursorVisible());

    // A touch of the user clears it: paused again, nothing hides.
    rig.controller->showControls();
    QVERIFY(!rig.controller->remoteNavigatedWhilePaused());
    rig.clock->advance(20000);
    QVERIFY(rig.controller->controlsVisible());
}

void TestSlideshowController::directionOfSlideChanges_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("forward");
    QTest::newRow("two: 1 to 2 is backward") << 2 << 0 << 1 << false;
    QTest::newRow("two: 2 to 1 is forward") << 2 << 1 << 0 << true;
    QTest::newRow("three: 1 to 2 forward") << 3 << 0 << 1 << true;
    QTest::newRow("three: last to first forward") << 3 << 2 << 0 << true;
    QTest::newRow("three: first to last backward") << 3 << 0 << 2 << false;
    QTest::newRow("five: 4 to 2 backward") << 5 << 3 << 1 << false;
}

void TestSlideshowController::directionOfSlideChanges() {
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, forward);
    SlideDirection direction;
    direction.forward = !forward;  // the first index only remembers itself
    direction.advanceTo(from, count);
    QCOMPARE(direction.forward, !forward);
    direction.advanceTo(to, count);
    QCOMPARE(direction.forward, forward);
    QCOMPARE(direction.lastIndex, std::optional<int>(to));
}

void TestSlideshowController::flingsChangeSlidesFrom150_data() {
    QTest::addColumn<double>("velocity");
    QTest::addColumn<QString>("action");
    QTest::newRow("150 to the right: previous") << 150.0 << QStringLiteral("previous");
    QTest::newRow("-150 to the left: next") << -150.0 << QStringLiteral("next");
    QTest::newRow("149.9: nothing") << 149.9 << QString();
    QTest::newRow("-149.9: nothing") << -149.9 << QString();
    QTest::newRow("unknown: nothing") << std::numeric_limits<double>::quiet_NaN() << QString();
}

void TestSlideshowController::flingsChangeSlidesFrom150() {
    QFETCH(double, velocity);
    QFETCH(QString, action);
    ScreenRig rig;
    rig.controller->dragEnded(velocity);
    QCOMPARE(rig.actions(), action.isEmpty() ? QStringList() : QStringList{action});
}

void TestSlideshowController::keysDownOnly_data() {
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::newRow("left") << true << int(Qt::Key_Left) << false << true
                          << QStringLiteral("previous") << QStringLiteral("null");
    QTest::newRow("right") << true << int(Qt::Key_Right) << false << true << QStringLiteral("next")
                           << QStringLiteral("null");
    QTest::newRow("right repeated")
        << true << int(Qt::Key_Right) << true << false << QString() << QString();
    QTest::newRow("space plays") << true << int(Qt::Key_Space) << false << true
                                 << QStringLiteral("playing") << QStringLiteral("true");
    QTest::newRow("f on the desktop") << true << int(Qt::Key_F) << false << true
                                      << QStringLiteral("fullscreen") << QStringLiteral("true");
    QTest::newRow("f elsewhere travels on")
        << false << int(Qt::Key_F) << false << false << QString() << QString();
    QTest::newRow("another key") << true << int(Qt::Key_A) << false << false << QString()
                                 << QString();
}

void TestSlideshowController::keysDownOnly() {
    QFETCH(bool, desktop);
    QFETCH(int, key);
    QFETCH(bool, repeat);
    QFETCH(bool, handled);
    QFETCH(QString, action);
    QFETCH(QString, value);
    ScreenRig rig(desktop);
    rig.controller->toggleControlsVisibility();
    QVERIFY(!rig.controller->controlsVisible());
    QCOMPARE(rig.controller->keyPressed(key, repeat), handled);
    if (action.isEmpty()) {
        QVERIFY(rig.sent.isEmpty());
        QVERIFY(!rig.controller->controlsVisible());
        return;
    }
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.sent.first().first, action);
    QCOMPARE(QString::fromStdString(rig.sent.first().second.dump()), value);
    // A handled key shows the controls.
    QVERIFY(rig.controller->controlsVisible());
}

void TestSlideshowController::escapeLeavesFullScreenFirst() {
    ScreenRig rig;
    rig.state->fullscreen = true;
    rig.confirmAnswer = false;
    QVERIFY(rig.controller->keyPressed(Qt::Key_Escape, false));
    QCOMPARE(rig.actions(), QStringList{QStringLiteral("fullscreen")});
    QVERIFY(rig.sent.first().second == Json(false));
    QCOMPARE(rig.endCalls, 0);

    // Out of full screen, the second Escape asks; "no" keeps the show.
    rig.state->fullscreen = false;
    QVERIFY(rig.controller->keyPressed(Qt::Key_Escape, false));
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(rig.endCalls, 0);
    QVERIFY(!rig.controller->closing());
    rig.confirmAnswer = true;
    QVERIFY(rig.controller->keyPressed(Qt::Key_Escape, false));
    QCOMPARE(rig.endCalls, 1);
    QVERIFY(rig.controller->closing());
}

void TestSlideshowController::clickWaitsForTheDoubleClick() {
    ScreenRig rig;
    rig.controller->tapped();
    rig.clock->advance(399);
    QVERIFY(rig.controller->controlsVisible());
    rig.clock->advance(1);
    QVERIFY(!rig.controller->controlsVisible());

    // A double click toggles full screen, not the controls.
    rig.controller->tapped();
    rig.clock->advance(200);
    rig.controller->tapped();
    rig.clock->advance(1000);
    QVERIFY(!rig.controller->controlsVisible());
    QCOMPARE(rig.actions(), QStringList{QStringLiteral("fullscreen")});
    QVERIFY(rig.sent.first().second == Json(true));

    // Away from the desktop a tap acts at once and there is no double tap.
    ScreenRig touch(false);
    touch.controller->tapped();
    QVERIFY(!touch.controller->controlsVisible());
    touch.controller->tapped();
    QVERIFY(touch.controller->controlsVisible());
    QVERIFY(touch.sent.isEmpty());
}

void TestSlideshowController::fullScreenFollowsStateAndWindow() {
    ScreenRig rig;
    // The first build sets the window to the show's flag.
    rig.build();
    QCOMPARE(rig.windowCalls, QList<bool>{false});
    rig.build();
    QCOMPARE(rig.windowCalls, QList<bool>{false});
    rig.state->fullscreen = true;
    rig.build();
    QCOMPARE(rig.windowCalls, (QList<bool>{false, true}));
    QVERIFY(rig.sent.isEmpty());

    // The window manager's own toggle: the flag follows, sent only when it differs.
    rig.controller->onWindowFullscreenChanged(true);
    QVERIFY(rig.sent.isEmpty());
    rig.controller->onWindowFullscreenChanged(false);
    QCOMPARE(rig.actions(), QStringList{QStringLiteral("fullscreen")});
    QVERIFY(rig.sent.first().second == Json(false));
    rig.state->fullscreen = false;
    rig.build();
    QCOMPARE(rig.windowCalls, (QList<bool>{false, true}));

    // Closing the screen leaves full screen unless false was asked last.
    rig.state->fullscreen = true;
    rig.build();
    rig.controller->screenClosed();
    QCOMPARE(rig.windowCalls, (QList<bool>{false, true, true, false}));
}

void TestSlideshowController::dialogsPinTheControls() {
    ScreenRig rig;
    rig.state->playing = true;
    rig.build();
    rig.dialogOpen = AsyncCompletion::create();
    rig.intervalAnswer = 8;
    auto pick = rig.controller->pickIntervalAndSend();
    QCOMPARE(rig.controller->openDialogCount(), 1);
    // No second dialog while one is open.
    rig.confirmAnswer = true;
    QVERIFY(!QCoro::waitFor(rig.controller->confirmLeaveShow()));
    QCoro::waitFor(rig.controller->pickTransitionAndSend());
    QVERIFY(rig.sent.isEmpty());
    rig.clock->advance(30000);
    QVERIFY(rig.controller->controlsVisible());

    // The answer is sent, and the timers start again from the dialog's end.
    rig.dialogOpen->finish();
    QCoro::waitFor(std::move(pick));
    QCOMPARE(rig.actions(), QStringList{QStringLiteral("interval")});
    QVERIFY(rig.sent.first().second == Json(8));
    QCOMPARE(rig.controller->openDialogCount(), 0);
    rig.clock->advance(6900);
    QVERIFY(rig.controller->controlsVisible());
    rig.clock->advance(100);
    QVERIFY(!rig.controller->controlsVisible());

    // A dismissed dialog sends nothing but shows the controls again.
    rig.dialogOpen.reset();
    rig.intervalAnswer = std::nullopt;
    QCoro::waitFor(rig.controller->pickIntervalAndSend());
    QCOMPARE(rig.sent.size(), 1);
    QVERIFY(rig.controller->controlsVisible());

    // The transition goes by its name.
    QCoro::waitFor(rig.controller->pickTransitionAndSend());
    QCOMPARE(rig.sent.last().first, QStringLiteral("transition"));
    QVERIFY(rig.sent.last().second == Json("wipe"));
}

void TestSlideshowController::afterLeavingNothingActs() {
    ScreenRig rig;
    rig.state->playing = true;
    rig.build();
    rig.confirmAnswer = true;
    QVERIFY(QCoro::waitFor(rig.controller->confirmLeaveShow()));
    rig.controller->toggleControlsVisibility();
    QVERIFY(!rig.controller->keyPressed(Qt::Key_Right, false));
    rig.controller->tapped();
    rig.controller->dragEnded(500);
    rig.clock->advance(20000);
    QVERIFY(rig.controller->controlsVisible());
    QVERIFY(rig.controller->cursorVisible());
    QVERIFY(rig.sent.isEmpty());
    // A second confirmation opens nothing.
    QVERIFY(!QCoro::waitFor(rig.controller->confirmLeaveShow()));
    QCOMPARE(rig.endCalls, 1);
}

void TestSlideshowController::preparingPercent_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("3 of 8") << 3 << 8 << QStringLiteral("38%");
    QTest::newRow("1 of 8 rounds half up") << 1 << 8 << QStringLiteral("13%");
    QTest::newRow("all") << 8 << 8 << QStringLiteral("100%");
    QTest::newRow("beyond the total") << 9 << 8 << QStringLiteral("100%");
    QTest::newRow("no total: endless ring") << 0 << 0 << QString();
}

void TestSlideshowController::preparingPercent() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, text);
    const std::optional<double> fraction = preparingFraction(done, total);
    QCOMPARE(fraction.has_value(), !text.isEmpty());
    if (fraction) {
        QCOMPARE(preparingPercentText(*fraction), text);
    }
}

QTEST_GUILESS_MAIN(TestSlideshowController)
#include "tst_slideshow_controller.moc"
