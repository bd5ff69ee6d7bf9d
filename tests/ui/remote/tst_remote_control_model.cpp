#include <QSignalSpy>
#include <QTest>

#include "app/session/gallery_commands.h"
#include "app/ui/remote/remote_control_model.h"
#include "app/ui/remote/remote_control_services.h"
#include "app/ui/remote/remote_controls.h"
#include "tests/ui/remote/remote_rig.h"

using namespace vf;
using test::RemoteRig;

namespace {

// The remote control's view model over the recorded source side, its page
// open.
struct ModelRig : RemoteRig {
    std::unique_ptr<RemoteControlServices> services;
    std::unique_ptr<RemoteControlModel> model;

    ModelRig() {
        holdSends = false;
        services =
            std::make_unique<RemoteControlServices>(RemoteControlServices::Parts{seams(), clock});
        openPage();
    }

    // The page closes and another one opens, with a model of its own.
    void openPage() {
        model.reset();
        model = std::make_unique<RemoteControlModel>(services.get());
    }
};

OutgoingGallerySession preparingShow(int done, int total,
                                     const QString& sessionId = test::kRemoteSessionId) {
    OutgoingGallerySession show = test::outgoingShow(0, {}, sessionId);
    show.preparing = true;
    show.stage = sessionStage::connecting;
    show.progressDone = done;
    show.progressTotal = total;
    return show;
}

}  // namespace

class TestRemoteControlModel : public QObject {
    Q_OBJECT
  private slots:
    void controlsFollowTheDisplay_data();
    void controlsFollowTheDisplay();
    void targetsWithoutFullscreen_data();
    void targetsWithoutFullscreen();
    void slideDirection_data();
    void slideDirection();
    void previewDirectionFollowsTheShow();
    void flingNeedsSpeed_data();
    void flingNeedsSpeed();
    void onePhotoKeepsOnlyTheThumbnails();
    void narrowUpTo500_data();
    void narrowUpTo500();
    void previewGivesUpHeightFirst_data();
    void previewGivesUpHeightFirst();
    void foldFallsBetweenLines_data();
    void foldFallsBetweenLines();
    void photosByIndexFollowAnotherShow();
    void ringAppearsAfterHalfASecond();
    void quickPreparationNeverShowsTheRing();
    void anotherPreparationWaitsAgain();
    void ringPercentage_data();
    void ringPercentage();
    void stopAsksBeforeEnding_data();
    void stopAsksBeforeEnding();
    void stopLeavesAShowThatChangedMeanwhile_data();
    void stopLeavesAShowThatChangedMeanwhile();
    void optionChoiceBelongsToThePage_data();
    void optionChoiceBelongsToThePage();
    void pageClosesWhenTheShowIsGone();
    void photoInformation();
};

void TestRemoteControlModel::controlsFollowTheDisplay_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("canControl");
    QTest::addColumn<bool>("shuffleSending");
    QTest::addColumn<bool>("shuffleReady");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("options");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<bool>("shuffle");

    QTest::newRow("connected") << true << true << false << true << QStringLiteral("connected")
                               << true << true << true;
    QTest::newRow("remote control switched off")
        << true << false << false << true << QStringLiteral("remoteControlDisabled") << false
        << false << false;
    QTest::newRow("display unreachable")
        << false << true << false << true << QStringLiteral("reconnecting") << false << false
        << false;
    QTest::newRow("unreachable and switched off")
        << false << false << false << true << QStringLiteral("reconnecting") << false << false
        << false;
    QTest::newRow("shuffle on its way")
        << true << true << true << true << QStringLiteral("connected") << true << false << false;
    QTest::newRow("shuffle order not ready")
        << true << true << false << false << QStringLiteral("connected") << true << true << false;
}

void TestRemoteControlModel::controlsFollowTheDisplay() {
    QFETCH(bool, reachable);
    QFETCH(bool, canControl);
    QFETCH(bool, shuffleSending);
    QFETCH(bool, shuffleReady);
    QFETCH(QString, status);
    QFETCH(bool, options);
    QFETCH(bool, navigation);
    QFETCH(bool, shuffle);

    ModelRig rig;
    OutgoingGallerySession show = test::outgoingShow(5);
    show.peerReachable = reachable;
    show.canSourceControl = canControl;
    show.shuffleSending = shuffleSending;
    show.shuffleReady = shuffleReady;
    rig.publish(show);
    RemoteControlModel& m = *rig.model;
    QCOMPARE(m.view(), RemoteControlModel::View::Controls);
    QCOMPARE(m.statusKey(), status);
    QCOMPARE(m.controllable(), options);
    QCOMPARE(m.optionsEnabled(), options);
    QCOMPARE(m.navigable(), navigation);
    QCOMPARE(m.transportEnabled(), navigation);
    QCOMPARE(m.thumbnailsEnabled(), navigation);
    QCOMPARE(m.tapEnabled(), navigation);
    QCOMPARE(m.doubleTapEnabled(), navigation);
    QCOMPARE(m.shuffleEnabled(), shuffle);

    // Every control of the page: only the enabled ones send.
    m.next();
    m.previous();
    m.togglePlaying();
    m.jump(3);
    m.fling(-400);
    m.tapPreview();
    m.doubleTapPreview();
    const int navigationSent = rig.calls.size();
    QCOMPARE(navigationSent > 0, navigation);
    m.toggleLoop();
    m.toggleFullscreen();
    m.setInterval(8);
    m.setTransition(QStringLiteral("zoom"));
    QCOMPARE(rig.calls.size() > navigationSent, options);
    const int before = rig.calls.size();
    m.toggleShuffle();
    QCOMPARE(rig.calls.size() > before, shuffle);
}

void TestRemoteControlModel::targetsWithoutFullscreen_data() {
    QTest::addColumn<DeviceType>("type");
    QTest::addColumn<bool>("nonMobile");
    QTest::newRow("android") << DeviceType::Android << false;
    QTest::newRow("ios") << DeviceType::Ios << false;
    QTest::newRow("mac") << DeviceType::Mac << true;
    QTest::newRow("windows") << DeviceType::Windows << true;
    QTest::newRow("linux") << DeviceType::Linux << true;
    QTest::newRow("unknown") << DeviceType::Unknown << true;
    QTest::newRow("thisDevice") << DeviceType::ThisDevice << true;
}

void TestRemoteControlModel::targetsWithoutFullscreen() {
    QFETCH(DeviceType, type);
    QFETCH(bool, nonMobile);

    QCOMPARE(isNonMobileDeviceType(type), nonMobile);
    ModelRig rig;
    OutgoingGallerySession show = test::outgoingShow(3);
    show.target.deviceType = type;
    rig.publish(show);
    QCOMPARE(rig.model->nonMobileTarget(), nonMobile);
    QCOMPARE(rig.model->doubleTapEnabled(), nonMobile);
    rig.model->doubleTapPreview();
    rig.model->toggleFullscreen();
    const QString fullscreen = QStringLiteral(R"({"action":"fullscreen","value":true})");
    QCOMPARE(rig.calls.filter(fullscreen).size(), nonMobile ? 4 : 0);
}

void TestRemoteControlModel::slideDirection_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("fromKey");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("toKey");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("expected");

    const QString a = QStringLiteral("file:/a:1:1");
    const QString b = QStringLiteral("file:/b:1:1");
    QTest::newRow("two photos, first to second runs backward")
        << true << 0 << a << 1 << b << 2 << false;
    QTest::newRow("two photos, second to first runs forward")
        << false << 1 << b << 0 << a << 2 << true;
    QTest::newRow("wrap forward") << false << 9 << a << 0 << b << 10 << true;
    QTest::newRow("wrap backward") << true << 0 << a << 9 << b << 10 << false;
    QTest::newRow("step forward") << false << 3 << a << 4 << b << 10 << true;
    QTest::newRow("step backward") << true << 4 << a << 3 << b << 10 << false;
    QTest::newRow("jump forward") << false << 2 << a << 7 << b << 10 << true;
    QTest::newRow("unchanged keeps backward") << false << 4 << a << 4 << a << 10 << false;
    QTest::newRow("unchanged keeps forward") << true << 4 << a << 4 << a << 10 << true;
    QTest::newRow("another photo at the same position runs backward")
        << true << 4 << a << 4 << b << 10 << false;
}

void TestRemoteControlModel::slideDirection() {
    QFETCH(bool, forward);
    QFETCH(int, from);
    QFETCH(QString, fromKey);
    QFETCH(int, to);
    QFETCH(QString, toKey);
    QFETCH(int, count);
    QFETCH(bool, expected);
    QCOMPARE(remoteSlideDirection(forward, from, fromKey, to, toKey, count), expected);
}

void TestRemoteControlModel::previewDirectionFollowsTheShow() {
    ModelRig rig;
    GalleryDisplayState state;
    state.currentIndex = 4;
    rig.publish(test::outgoingShow(10, state));
    QVERIFY(rig.model->slideForward());
    rig.model->previous();
    QCOMPARE(rig.model->position(), 3);
    QVERIFY(!rig.model->slideForward());
    // A reply that changes something else keeps the direction.
    OutgoingGallerySession reply = rig.show();
    reply.state.playing = true;
    rig.publish(reply);
    QVERIFY(!rig.model->slideForward());
    rig.model->next();
    QVERIFY(rig.model->slideForward());
}

void TestRemoteControlModel::flingNeedsSpeed_data() {
    QTest::addColumn<double>("velocity");
    QTest::addColumn<QString>("action");
    QTest::newRow("rightward") << 150.0 << QStringLiteral("previous");
    QTest::newRow("leftward") << -150.0 << QStringLiteral("next");
    QTest::newRow("fast leftward") << -2400.0 << QStringLiteral("next");
    QTest::newRow("slow rightward") << 149.9 << QString();
    QTest::newRow("slow leftward") << -149.9 << QString();
    QTest::newRow("still") << 0.0 << QString();
}

void TestRemoteControlModel::flingNeedsSpeed() {
    QFETCH(double, velocity);
    QFETCH(QString, action);
    QCOMPARE(remoteFlingAction(velocity).value_or(QString()), action);
}

void TestRemoteControlModel::onePhotoKeepsOnlyTheThumbnails() {
    ModelRig rig;
    rig.publish(test::outgoingShow(1));
    RemoteControlModel& m = *rig.model;
    QVERIFY(m.navigable());
    QVERIFY(!m.transportEnabled());
    QVERIFY(!m.shuffleEnabled());
    QVERIFY(!m.running());
    m.next();
    m.previous();
    m.togglePlaying();
    m.fling(-900);
    m.fling(900);
    m.toggleShuffle();
    QVERIFY(rig.calls.isEmpty());
    QVERIFY(m.thumbnailsEnabled());
    m.jump(0);
    QCOMPARE(
        rig.calls,
        QStringList{QStringLiteral(R"(queue a1b2 {"action":"jump","value":0,"itemIndex":0})")});
}

void TestRemoteControlModel::narrowUpTo500_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("499") << 499.0 << false;
    QTest::newRow("exactly 500") << 500.0 << false;
    QTest::newRow("500.5") << 500.5 << true;
    QTest::newRow("1200") << 1200.0 << true;
}

void TestRemoteControlModel::narrowUpTo500() {
    QFETCH(double, width);
    QFETCH(bool, wide);
    QCOMPARE(isWideRemoteLayout(width), wide);
}

void TestRemoteControlModel::previewGivesUpHeightFirst_data() {
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("room");
    QTest::addColumn<QSizeF>("size");
    // A 500-wide column would give a 312.5-high preview.
    QTest::newRow("room to spare") << 500.0 << 600.0 << QSizeF(500, 312.5);
    QTest::newRow("exactly enough") << 500.0 << 312.5 << QSizeF(500, 312.5);
    QTest::newRow("default window: lowered and narrowed") << 500.0 << 196.0 << QSizeF(313.6, 196);
    QTest::newRow("below the least height: scrolls") << 500.0 << 90.0 << QSizeF(256, 160);
    QTest::newRow("no room at all") << 500.0 << -40.0 << QSizeF(256, 160);
    QTest::newRow("narrow column, lower than the least height")
        << 200.0 << 600.0 << QSizeF(200, 125);
    QTest::newRow("no column yet") << 0.0 << 300.0 << QSizeF(0, 0);
}

void TestRemoteControlModel::previewGivesUpHeightFirst() {
    QFETCH(double, columnWidth);
    QFETCH(double, room);
    QFETCH(QSizeF, size);
    const QSizeF got = remotePreviewSize(columnWidth, room);
    QVERIFY2(qAbs(got.width() - size.width()) < 0.01 && qAbs(got.height() - size.height()) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
}

void TestRemoteControlModel::foldFallsBetweenLines_data() {
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("visible");
    QTest::addColumn<double>("height");
    // The transport (116 with its gap), the name (48), the date (18), the
    // status (40) and the options (48): 270 with the end margin of 16.
    QTest::newRow("everything fits: as before") << 500.0 << 500.0 << 214.0;
    QTest::newRow("fits but for the end margin") << 500.0 << 431.0 << 160.0;
    // The smallest window: at the least height the name would be cut in
    // two; the preview makes room for the name and the date.
    QTest::newRow("smallest window: the name and date whole") << 400.0 << 320.0 << 138.0;
    QTest::newRow("a little lower: the name whole") << 400.0 << 300.0 << 136.0;
    // Too low for a line under a preview of the fold's least height: the
    // preview grows to the fold after the transport.
    QTest::newRow("low: the fold after the transport") << 400.0 << 260.0 << 144.0;
    QTest::newRow("narrow column: its full width") << 200.0 << 200.0 << 125.0;
}

void TestRemoteControlModel::foldFallsBetweenLines() {
    QFETCH(double, columnWidth);
    QFETCH(double, visible);
    QFETCH(double, height);
    const QList<double> lines{116, 48, 18, 40, 48};
    const QSizeF got = remotePreviewSize(columnWidth, visible, lines, 16);
    QVERIFY2(qAbs(got.height() - height) < 0.01, qPrintable(QString::number(got.height())));
    QVERIFY(qAbs(got.width() - height * kRemotePreviewAspect) < 0.01);
}

// Bindings that ask for a photo by its index pass the photos' revision: it
// moves when another show's photos replace the list, and the answers with it.
void TestRemoteControlModel::photosByIndexFollowAnotherShow() {
    ModelRig rig;
    OutgoingGallerySession first = test::outgoingShow(3);
    rig.publish(first);
    RemoteControlModel& m = *rig.model;
    const int revision = m.itemsRevision();
    QCOMPARE(m.displayNameOf(1, revision), first.items[1].displayName);
    // A new state of the same show: the photos did not change.
    OutgoingGallerySession next = first;
    next.state.currentIndex = 2;
    rig.publish(next);
    QCOMPARE(m.itemsRevision(), revision);
    OutgoingGallerySession other = test::outgoingShow(3, {}, QStringLiteral("c3d4"));
    other.items[1].displayName = QStringLiteral("another.jpg");
    rig.publish(other);
    QVERIFY(m.itemsRevision() != revision);
    QCOMPARE(m.displayNameOf(1, m.itemsRevision()), QStringLiteral("another.jpg"));
    QCOMPARE(m.itemKeyOf(1, m.itemsRevision()), galleryItemKey(other.items[1]));
    QCOMPARE(m.displayNameOf(3, m.itemsRevision()), QString());
}

void TestRemoteControlModel::ringAppearsAfterHalfASecond() {
    ModelRig rig;
    rig.publish(preparingShow(3, 10));
    QCOMPARE(rig.model->view(), RemoteControlModel::View::Preparing);
    QCOMPARE(rig.model->alias(), test::kDisplayAlias);
    rig.clock->advance(499);
    QVERIFY(!rig.model->progressShown());
    rig.clock->advance(1);
    QVERIFY(rig.model->progressShown());
    QVERIFY(rig.model->progressKnown());
    QCOMPARE(rig.model->percentText(), QStringLiteral("30%"));
    // Progress keeps the ring.
    rig.publish(preparingShow(4, 10));
    QVERIFY(rig.model->progressShown());
    QCOMPARE(rig.model->percentText(), QStringLiteral("40%"));
}

void TestRemoteControlModel::quickPreparationNeverShowsTheRing() {
    ModelRig rig;
    // What the screen shows at each change of view or ring.
    QList<bool> shown;
    const auto record = [&] { shown << rig.model->progressShown(); };
    QObject::connect(rig.model.get(), &RemoteControlModel::viewChanged, rig.model.get(), record);
    QObject::connect(rig.model.get(), &RemoteControlModel::progressShownChanged, rig.model.get(),
                     record);
    rig.publish(preparingShow(0, 4));
    rig.clock->advance(300);
    rig.publish(test::outgoingShow(4));
    rig.clock->advance(1000);
    QCOMPARE(rig.model->view(), RemoteControlModel::View::Controls);
    QVERIFY(!shown.isEmpty());
    QVERIFY(!shown.contains(true));
    QCOMPARE(rig.clock->pendingTimers(), 0);
}

void TestRemoteControlModel::anotherPreparationWaitsAgain() {
    ModelRig rig;
    rig.publish(preparingShow(0, 0));
    rig.clock->advance(400);
    rig.publish(preparingShow(0, 0, test::kOtherSessionId));
    rig.clock->advance(100);
    QVERIFY(!rig.model->progressShown());
    rig.clock->advance(400);
    QVERIFY(rig.model->progressShown());
    // Nothing to count yet: a spinning ring without a percentage.
    QVERIFY(!rig.model->progressKnown());

    // A page opened later waits its own half second.
    rig.openPage();
    QVERIFY(!rig.model->progressShown());
    rig.clock->advance(500);
    QVERIFY(rig.model->progressShown());
}

void TestRemoteControlModel::ringPercentage_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("percent");
    QTest::newRow("nothing to prepare") << 0 << 0 << false << QString();
    QTest::newRow("negative total") << 3 << -1 << false << QString();
    QTest::newRow("an eighth rounds up") << 1 << 8 << true << QStringLiteral("13%");
    QTest::newRow("five eighths rounds up") << 5 << 8 << true << QStringLiteral("63%");
    QTest::newRow("a third rounds down") << 1 << 3 << true << QStringLiteral("33%");
    QTest::newRow("more done than asked") << 12 << 10 << true << QStringLiteral("100%");
    QTest::newRow("negative done") << -2 << 10 << true << QStringLiteral("0%");
}

void TestRemoteControlModel::ringPercentage() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(bool, known);
    QFETCH(QString, percent);
    ModelRig rig;
    rig.publish(preparingShow(done, total));
    rig.clock->advance(500);
    QVERIFY(rig.model->progressShown());
    QCOMPARE(rig.model->progressKnown(), known);
    QCOMPARE(rig.model->percentText(), percent);
}

void TestRemoteControlModel::stopAsksBeforeEnding_data() {
    QTest::addColumn<bool>("preparing");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("endAnswer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QStringList>("errors");

    const QStringList unconfirmed{
        QStringLiteral("Could not confirm that the slideshow closed on <i>Bob</i> <b>x</b>. "
                       "Check the connection and try again.")};
    QTest::newRow("confirmed, display confirms")
        << false << std::optional<bool>(true) << true << true << true << QStringList{};
    QTest::newRow("confirmed, display unreachable")
        << false << std::optional<bool>(true) << false << false << true << unconfirmed;
    QTest::newRow("cancelled") << false << std::optional<bool>(false) << true << false << false
                               << QStringList{};
    QTest::newRow("dismissed") << false << std::optional<bool>() << true << false << false
                               << QStringList{};
    QTest::newRow("back while preparing, cancelled")
        << true << std::optional<bool>(false) << true << false << false << QStringList{};
    QTest::newRow("back while preparing, confirmed")
        << true << std::optional<bool>(true) << true << true << true << QStringList{};
}

void TestRemoteControlModel::stopAsksBeforeEnding() {
    QFETCH(bool, preparing);
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, endAnswer);
    QFETCH(bool, result);
    QFETCH(bool, ended);
    QFETCH(QStringList, errors);

    ModelRig rig;
    rig.publish(preparing ? preparingShow(1, 4) : test::outgoingShow(4));
    rig.screens->questionAnswer = answer;
    rig.endAnswer = endAnswer;
    QSignalSpy gone(rig.model.get(), &RemoteControlModel::sessionGone);
    auto stop = rig.model->stopTask();
    QCOMPARE(QCoro::waitFor(std::move(stop)), result);
    QCOMPARE(
        rig.screens->dialogs,
        QStringList{QStringLiteral("End show?|The slideshow will close on the receiving device.")});
    QCOMPARE(rig.ends, ended ? QStringList{test::kRemoteSessionId} : QStringList{});
    QCOMPARE(rig.screens->errors, errors);
    // The page follows the session only: it is still there.
    QCOMPARE(gone.size(), 0);
    QVERIFY(rig.model->view() != RemoteControlModel::View::None);
}

void TestRemoteControlModel::stopLeavesAShowThatChangedMeanwhile_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("result");
    QTest::newRow("no show") << QStringLiteral("none") << true;
    QTest::newRow("another show started") << QStringLiteral("other") << false;
    QTest::newRow("the page closed") << QStringLiteral("closed") << false;
    QTest::newRow("the page closed and opened again") << QStringLiteral("reopened") << false;
    QTest::newRow("the navigator removed the page") << QStringLiteral("removed") << false;
}

void TestRemoteControlModel::stopLeavesAShowThatChangedMeanwhile() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, result);

    ModelRig rig;
    rig.endAnswer = false;
    if (meanwhile == QStringLiteral("none")) {
        QCOMPARE(QCoro::waitFor(rig.model->stopTask()), result);
        QVERIFY(rig.screens->dialogs.isEmpty());
        return;
    }
    rig.publish(test::outgoingShow(4));
    // The answer comes only after the change.
    rig.screens->questionAnswer = true;
    auto gate = AsyncCompletion::create();
    struct AskingScreens : test::ScriptedScreens {
        using ScriptedScreens::ScriptedScreens;
        std::shared_ptr<AsyncCompletion> gate;
        QCoro::Task<std::optional<bool>> showConfirmDialog(QString title,
                                                           QString message) override {
            dialogs << title + QLatin1Char('|') + message;
            co_await gate->wait();
            co_return true;
        }
    };
    auto screens = std::make_shared<AskingScreens>(rig.container);
    screens->gate = gate;
    RemoteShowSeams seams = rig.seams();
    seams.screens = screens;
    RemoteControlServices services(RemoteControlServices::Parts{seams, rig.clock});
    auto model = std::make_unique<RemoteControlModel>(&services);
    auto stop = model->stopTask();
    if (meanwhile == QStringLiteral("other")) {
        rig.publish(test::outgoingShow(4, {}, test::kOtherSessionId));
    } else if (meanwhile == QStringLiteral("removed")) {
        // Still there until the navigator deletes it.
        model->screenClosed();
    } else {
        model.reset();
        if (meanwhile == QStringLiteral("reopened")) {
            model = std::make_unique<RemoteControlModel>(&services);
        }
    }
    gate->finish();
    QCOMPARE(QCoro::waitFor(std::move(stop)), result);
    QVERIFY(rig.ends.isEmpty());
    QVERIFY(screens->errors.isEmpty());
}

void TestRemoteControlModel::optionChoiceBelongsToThePage_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("sent");
    QTest::newRow("the page stays") << QStringLiteral("none") << true;
    QTest::newRow("the navigator removed the page") << QStringLiteral("removed") << false;
    QTest::newRow("the page closed") << QStringLiteral("closed") << false;
}

void TestRemoteControlModel::optionChoiceBelongsToThePage() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, sent);

    ModelRig rig;
    rig.publish(test::outgoingShow(4));
    // The interval dialog answers 10 only after the change.
    auto gate = AsyncCompletion::create();
    RemoteControlServices::Parts parts{rig.seams(), rig.clock};
    parts.openDialog = [gate](DialogKind, QVariantMap) -> QCoro::Task<std::optional<QVariant>> {
        co_await gate->wait();
        co_return QVariant(10);
    };
    RemoteControlServices services(std::move(parts));
    auto model = std::make_unique<RemoteControlModel>(&services);
    auto choosing = model->chooseOption(
        DialogKind::Interval, {{QStringLiteral("initialSeconds"), 5}}, galleryAction::interval);
    if (meanwhile == QStringLiteral("removed")) {
        model->screenClosed();
    } else if (meanwhile == QStringLiteral("closed")) {
        model.reset();
    }
    gate->finish();
    QCoro::waitFor(std::move(choosing));
    QCOMPARE(rig.calls.filter(QStringLiteral("queue ")).size(), sent ? 1 : 0);
    if (sent) {
        QVERIFY(rig.calls.last().contains(QStringLiteral("10")));
    }
}

void TestRemoteControlModel::pageClosesWhenTheShowIsGone() {
    ModelRig rig;
    rig.publish(preparingShow(0, 3));
    QSignalSpy gone(rig.model.get(), &RemoteControlModel::sessionGone);
    rig.publish(std::nullopt);
    QCOMPARE(gone.size(), 1);
    QCOMPARE(rig.model->view(), RemoteControlModel::View::None);
    QCOMPARE(rig.clock->pendingTimers(), 0);
    // The ring's wait of a show that went does not come back with the next.
    rig.clock->advance(500);
    QVERIFY(!rig.model->progressShown());
}

void TestRemoteControlModel::photoInformation() {
    ModelRig rig;
    GalleryDisplayState state;
    state.shuffle = true;
    state.shuffleOrder = {2, 0, 1};
    state.currentIndex = 7;  // a peer's index past the end
    OutgoingGallerySession show = test::outgoingShow(3, state);
    show.items[1].displayName = QStringLiteral("<b>p</b>.jpg");
    show.items[1].sourceAlbumName = QStringLiteral("Summer");
    show.items[1].takenAt = DateTime::fromMicros(1'700'000'000'000'000, true);
    rig.publish(show);
    RemoteControlModel& m = *rig.model;
    QCOMPARE(m.position(), 2);
    QCOMPARE(m.itemIndex(), 1);
    QCOMPARE(m.displayName(), QStringLiteral("<b>p</b>.jpg"));
    QCOMPARE(m.albumName(), QStringLiteral("Summer"));
    QVERIFY(m.takenAtText().contains(QStringLiteral(" • ")));
    QCOMPARE(m.itemKeyAt(0), galleryItemKey(show.items[2]));
    QCOMPARE(m.itemKeyAt(3), QString());
}

QTEST_GUILESS_MAIN(TestRemoteControlModel)
#include "tst_remote_control_model.moc"
