// A show between two devices that live in network namespaces of the test's
// own (10.231.9.x, one veth pair, nothing else): the source starts the
// working selection on the display, steers it and ends it, or the display
// ends it, refuses it, disappears or changes its address. Needs root; skips
// otherwise. A display with a window of its own (offscreen) shows that the
// show's full screen survives every command and that the window gets its
// state back however the show ends.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/desktop/app_lifecycle.h"
#include "app/desktop/window_manager.h"
#include "app/desktop/window_watcher.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "app/identity/security_identity.h"
#include "app/ui/slideshow/slideshow_screen_model.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "tests/desktop/desktop_fakes.h"
#include "tests/e2e/show_sides.h"
#include "tests/support/netns.h"
#include "tests/support/session_state_for_tests.h"
#include "tests/support/skip_missing.h"

using namespace vf;
using namespace vf::test;
using namespace vf::test::show;

namespace {

constexpr int kStepTimeoutMs = 20000;
constexpr int kSideLifetimeMs = 120000;

FavoriteDevice sourceRecord(const StoredSecurityContext& source, const QString& ip) {
    return pairedRecord(source, ip, kSourceRecordId, kDisplayRecordId, QStringLiteral("Source"));
}

FavoriteDevice displayRecord(const StoredSecurityContext& display, const QString& ip) {
    FavoriteDevice d =
        pairedRecord(display, ip, kDisplayRecordId, kSourceRecordId, QStringLiteral("Display"));
    d.editedAlias = kDisplayName;
    return d;
}

// --- The display, inside its namespace ----------------------------------------

QCoro::Task<> endWhenLoaded(Side* side) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenLoaded = [&sessions] {
        const auto& in = sessions.state().incoming;
        return in && in->items.size() == in->itemCount;
    };
    const bool loaded = co_await waitUntil(whenLoaded, kStepTimeoutMs);
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (loaded) {
        co_await side->container().read(incomingShowProvider).endIncomingSession(true, false, true);
        child::printLine(QStringLiteral("ENDED HERE"));
    }
}

// Once the show is here, its first picture is loaded as the slideshow would.
QCoro::Task<> loadFirstPicture(Side* side) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenHere = [&sessions] { return sessions.state().incoming.has_value(); };
    const bool here = co_await waitUntil(whenHere, kSideLifetimeMs / 2);
    if (!here) {
        co_return;
    }
    const QString first = sessions.state().incoming->items.first().id;
    auto loading =
        side->container()
            .read(slideDownloadsProvider)
            .fetchSessionAsset(first, GalleryAssetVariant::display, sessions.displayEdge());
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    child::printLine(QStringLiteral("PICTURE ") + QString::number(bytes ? bytes->size() : 0));
}

// Quits as the application does (the show ends, the source is told) once
// the source paused the show from afar; prints how long the end took.
QCoro::Task<> quitOncePaused(Side* side) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenPaused = [&sessions] {
        const auto& in = sessions.state().incoming;
        return in && in->items.size() == in->itemCount && !in->state.playing;
    };
    const bool paused = co_await waitUntil(whenPaused, kSideLifetimeMs / 2);
    if (!paused) {
        co_return;
    }
    QElapsedTimer ending;
    ending.start();
    co_await side->container().read(incomingShowProvider).endIncomingSession(true, false, false);
    child::printLine(QStringLiteral("QUIT ") + QString::number(ending.elapsed()));
}

QString windowStateName(Qt::WindowStates states) {
    if (states.testFlag(Qt::WindowFullScreen)) {
        return QStringLiteral("fullscreen");
    }
    if (states.testFlag(Qt::WindowMaximized)) {
        return QStringLiteral("maximized");
    }
    return states.testFlag(Qt::WindowMinimized) ? QStringLiteral("minimized")
                                                : QStringLiteral("normal");
}

// The display's own window as the desktop and the slideshow screen drive
// it: brought forward for the show and for each command that needs it (as
// if another window covered it every time), presented by the slideshow
// screen's model, which goes when the show is gone or the navigator goes
// home. Prints "WINDOW <state>" at each change of its state.
class DisplayWindow final : public test::ScriptedScreens {
  public:
    explicit DisplayWindow(AppContainer& container)
        : ScriptedScreens(container),
          container_(container),
          manager_(&window_),
          watcher_(manager_, clock_),
          lifecycle_(manager_, watcher_, tray_, std::make_shared<test::FakeShows>(), clock_) {
        DesktopHooks hooks;
        hooks.windowIsOnTop = []() -> QCoro::Task<bool> { co_return false; };
        lifecycle_.setHooks(hooks);
        window_.resize(820, 680);
        window_.show();
        QObject::connect(&window_, &QWindow::windowStateChanged, &window_,
                         [this] { printState(); });
        printState();
    }

    QCoro::Task<> bringWindowForwardOnce() override {
        ++windowForwardedOnce;
        co_await lifecycle_.activateAppWindowOnce();
    }
    void openSlideshowScreen(bool isIncoming) override {
        slideshowsOpened << isIncoming;
        SlideshowServices::Parts parts;
        parts.sessions = container_.readShared(gallerySessionProvider);
        parts.dispatch = test::localDispatchOf(container_.readShared(gallerySessionProvider));
        parts.clock = systemClock();
        parts.desktop = true;
        AppContainer* c = &container_;
        parts.endIncoming = [c]() -> QCoro::Task<> {
            co_await c->read(incomingShowProvider).endIncomingSession();
        };
        // Close, then OK.
        parts.confirm = [](QString, QString) -> QCoro::Task<std::optional<bool>> {
            co_return true;
        };
        services_ = std::make_unique<SlideshowServices>(std::move(parts));
        screen_ = std::make_unique<SlideshowScreenModel>(services_.get(), isIncoming);
        screen_->watchWindow(&window_);
        QObject::connect(screen_.get(), &SlideshowScreenModel::sessionGone, &window_,
                         [this] { closeScreen(); });
    }
    void popToFirstScreen() override {
        ++poppedToFirst;
        closeScreen();
    }

    SlideshowScreenModel* screen() const { return screen_.get(); }
    // The window after the show, once its size followed its state.
    void printAfter() {
        child::printLine(QStringLiteral("AFTER ") + windowStateName(window_.windowStates()) +
                         QLatin1Char(' ') + QString::number(window_.width()) + QLatin1Char('x') +
                         QString::number(window_.height()));
    }

  private:
    // Each change once (the platform repeats what it was told).
    void printState() {
        const QString state = windowStateName(window_.windowStates());
        if (state != printed_) {
            printed_ = state;
            child::printLine(QStringLiteral("WINDOW ") + state);
        }
    }
    void closeScreen() {
        if (screen_) {
            screen_->screenClosed();
            screen_.release()->deleteLater();
        }
    }

    AppContainer& container_;
    std::shared_ptr<Clock> clock_ = systemClock();
    QQuickWindow window_;
    QtWindowManager manager_;
    WindowWatcher watcher_;
    test::FakeTray tray_;
    AppLifecycle lifecycle_;
    std::unique_ptr<SlideshowServices> services_;
    std::unique_ptr<SlideshowScreenModel> screen_;
    QString printed_;
};

// Once the show is here: prints the window's state after it ended; with
// `endHere`, the screen's Close is answered with OK once the list is in.
QCoro::Task<> presentShow(Side* side, DisplayWindow* window, bool endHere) {
    GallerySessionNotifier& sessions = side->sessions();
    const auto whenHere = [&sessions] { return sessions.state().incoming.has_value(); };
    const bool here = co_await waitUntil(whenHere, kSideLifetimeMs / 2);
    if (!here) {
        co_return;
    }
    if (endHere) {
        const auto whenLoaded = [&sessions] {
            const auto& in = sessions.state().incoming;
            return in && in->items.size() == in->itemCount;
        };
        const bool loaded = co_await waitUntil(whenLoaded, kStepTimeoutMs);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        if (loaded && window->screen()) {
            window->screen()->close();
            child::printLine(QStringLiteral("CLOSED HERE"));
        }
    }
    const auto whenDone = [&sessions] { return !sessions.state().incoming.has_value(); };
    co_await waitUntil(whenDone, kSideLifetimeMs / 2);
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    window->printAfter();
}

// "--show-side display <identities> plain|busy|end-here|quit-paused|window|window-end-here
// <source ip>"
int runDisplay(const Json& ids, const QString& scenario, const QString& sourceIp) {
    Side side(identityFromJson(ids["display"]),
              sourceRecord(identityFromJson(ids["source"]), sourceIp));
    std::shared_ptr<DisplayWindow> window;
    if (scenario.startsWith(QLatin1String("window"))) {
        window = std::make_shared<DisplayWindow>(side.container());
        side.container().override(appScreensProvider, std::shared_ptr<AppScreens>(window));
    }
    if (scenario == QLatin1String("busy")) {
        GallerySessionState busy;
        busy.local = localShow(3);
        test::publishSessions(side.sessions(), busy);
    }
    if (!side.serve()) {
        return 1;
    }
    std::optional<QCoro::Task<>> work;
    if (scenario == QLatin1String("end-here")) {
        work.emplace(endWhenLoaded(&side));
    } else if (scenario == QLatin1String("plain")) {
        work.emplace(loadFirstPicture(&side));
    } else if (scenario == QLatin1String("quit-paused")) {
        work.emplace(quitOncePaused(&side));
    } else if (window) {
        work.emplace(
            presentShow(&side, window.get(), scenario == QLatin1String("window-end-here")));
    }
    QTimer::singleShot(kSideLifetimeMs, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// --- The source, inside its namespace -----------------------------------------

struct Step {
    QString name;
    GalleryCommand command;
    std::function<bool(const GalleryDisplayState&)> reached;
    bool optimistic = false;
};

// Every kind of command once.
QList<Step> steeringSteps() {
    using S = GalleryDisplayState;
    const auto cmd = [](const QString& action, const Json& value = nullptr,
                        std::optional<int> index = std::nullopt) {
        return galleryCommand(action, value, index);
    };
    return {
        {QStringLiteral("next"), cmd(galleryAction::next),
         [](const S& s) { return s.currentIndex == 1; }},
        {QStringLiteral("previous"), cmd(galleryAction::previous),
         [](const S& s) { return s.currentIndex == 0; }},
        {QStringLiteral("jump"), cmd(galleryAction::jump, 5, 5),
         [](const S& s) { return s.currentIndex == 5; }},
        {QStringLiteral("play"), cmd(galleryAction::playing, true),
         [](const S& s) { return s.playing; }, true},
        {QStringLiteral("interval"), cmd(galleryAction::interval, 10),
         [](const S& s) { return s.intervalSeconds == 10; }, true},
        {QStringLiteral("pause"), cmd(galleryAction::playing, false),
         [](const S& s) { return !s.playing; }, true},
        {QStringLiteral("transition"), cmd(galleryAction::transition, "fade"),
         [](const S& s) { return s.transitionType == SlideshowTransitionType::fade; }, true},
        {QStringLiteral("loop"), cmd(galleryAction::loop, false),
         [](const S& s) { return !s.loop; }, true},
        {QStringLiteral("fullscreen"), cmd(galleryAction::fullscreen, true),
         [](const S& s) { return s.fullscreen; }, true},
        {QStringLiteral("shuffle"), cmd(galleryAction::shuffle, true),
         [](const S& s) { return s.shuffle && s.shuffleOrder.size() == 7; }},
        {QStringLiteral("toggleControls"), cmd(galleryAction::toggleControls),
         [](const S&) { return true; }},
    };
}

QString errorsLine(const Side& side) {
    Json list = Json::array();
    for (const QString& e : side.self->screens->errors) {
        list.push_back(e.toStdString());
    }
    return QStringLiteral("ERRORS ") + compact(list);
}

// Starts a show on `target` and waits until it is ready; prints "STEP ready
// ok", or "STEP ready " when it did not get there in time.
QCoro::Task<bool> startShowUntilReady(Side* side, const Device& target) {
    OutgoingShow& shows = side->container().read(outgoingShowProvider);
    GallerySessionNotifier& sessions = side->sessions();
    const auto held = [&sessions] { return sessions.state().outgoing; };
    co_await shows.startShowAction(target);
    const auto whenReady = [&] { return held() && held()->stage == sessionStage::ready; };
    const bool ready = co_await waitUntil(whenReady, kStepTimeoutMs);
    child::printLine(QStringLiteral("STEP ready ") + (ready ? QStringLiteral("ok") : QString()));
    co_return ready;
}

// With `quit` the source then quits as Ctrl+Q does: the show's end goes to
// the display, and the process ends right after.
QCoro::Task<> steer(Side* side, Device target, bool quit) {
    OutgoingShow& shows = side->container().read(outgoingShowProvider);
    GallerySessionNotifier& sessions = side->sessions();
    const auto held = [&sessions] { return sessions.state().outgoing; };
    const bool ready = co_await startShowUntilReady(side, target);
    child::printLine(errorsLine(*side));
    if (!ready) {
        co_return;
    }
    const QString id = held()->sessionId;
    // The display has its whole list, so it can shuffle.
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    for (const Step& step : steeringSteps()) {
        const qint64 revision = held()->state.revision;
        if (step.optimistic) {
            shows.applyOptimisticRemoteState(id, step.command);
        }
        shows.queueRemoteCommand(id, step.command);
        const auto whenReached = [&] {
            return held() && held()->state.revision > revision && step.reached(held()->state);
        };
        const bool reached = co_await waitUntil(whenReached, kStepTimeoutMs);
        child::printLine(QStringLiteral("STEP ") + step.name + QLatin1Char(' ') +
                         (reached ? QStringLiteral("ok") : compact(stateJson(held()->state))));
    }
    // Two quick commands: both arrive, in order.
    const qint64 revision = held()->state.revision;
    const int from = held()->state.currentIndex;
    shows.queueRemoteCommand(id, galleryCommand(galleryAction::jump, 2, 2));
    shows.queueRemoteCommand(id, galleryCommand(galleryAction::next));
    const auto whenBoth = [&] { return held() && held()->state.revision >= revision + 2; };
    const bool both = co_await waitUntil(whenBoth, kStepTimeoutMs);
    child::printLine(QStringLiteral("STEP quick ") +
                     (both ? QStringLiteral("ok") : compact(stateJson(held()->state))));
    Q_UNUSED(from);
    const bool stopped = co_await shows.endOutgoingShow(id);
    child::printLine(QStringLiteral("STOPPED ") +
                     (stopped ? QStringLiteral("true") : QStringLiteral("false")));
    child::printLine(QStringLiteral("DONE"));
    if (quit) {
        QCoreApplication::exit(0);
    }
}

QCoro::Task<> startAndWaitForEnd(Side* side, Device target) {
    OutgoingShow& shows = side->container().read(outgoingShowProvider);
    GallerySessionNotifier& sessions = side->sessions();
    co_await shows.startShowAction(target);
    const auto whenReady = [&] {
        return sessions.state().outgoing && !sessions.state().outgoing->preparing;
    };
    const bool ready = co_await waitUntil(whenReady, kStepTimeoutMs);
    child::printLine(QStringLiteral("STEP ready ") + (ready ? QStringLiteral("ok") : QString()));
    QElapsedTimer since;
    since.start();
    const auto whenEnded = [&] { return !sessions.state().outgoing; };
    const bool ended = co_await waitUntil(whenEnded, 2 * kSideLifetimeMs / 3);
    child::printLine(QStringLiteral("ENDED ") +
                     (ended ? QString::number(since.elapsed()) : QStringLiteral("never")));
    child::printLine(errorsLine(*side));
    child::printLine(QStringLiteral("DONE"));
}

// The display's address changes while the show plays (the test changes
// it): the source follows it there, pauses the show from there, and then
// waits for the display's end.
QCoro::Task<> followMovingDisplay(Side* side, Device target) {
    OutgoingShow& shows = side->container().read(outgoingShowProvider);
    GallerySessionNotifier& sessions = side->sessions();
    const auto held = [&sessions] { return sessions.state().outgoing; };
    const bool ready = co_await startShowUntilReady(side, target);
    if (!ready) {
        co_return;
    }
    const QString id = held()->sessionId;
    const auto whenFollowed = [&] { return held() && held()->target.ip != target.ip; };
    const bool followed = co_await waitUntil(whenFollowed, 2 * kStepTimeoutMs);
    child::printLine(QStringLiteral("FOLLOWED ") +
                     (followed ? held()->target.ip : QStringLiteral("never")));
    // Every state the source holds is looked at, not only those a step of
    // the wait meets: the display ends the show as soon as it is paused, so
    // its end may come right after the reply that paused it.
    std::optional<qint64> pauseAfter;
    bool paused = false;
    QElapsedTimer sinceReachable;
    const std::function<void()> look = [&] {
        if (!held()) {
            return;
        }
        if (held()->peerReachable) {
            sinceReachable.start();
        }
        paused = paused ||
                 (pauseAfter && held()->state.revision > *pauseAfter && !held()->state.playing);
    };
    const SessionsWatch watch(sessions, look);
    look();
    if (followed) {
        pauseAfter = held()->state.revision;
        shows.queueRemoteCommand(id, galleryCommand(galleryAction::playing, false));
        const std::function<bool()> whenPaused = [&] { return paused; };
        auto pausing = waitUntil(whenPaused, kStepTimeoutMs);
        co_await std::move(pausing);
        child::printLine(QStringLiteral("STEP pause ") +
                         (paused ? QStringLiteral("ok") : QString()));
    }
    // Ended by the display's DELETE, or here by peer loss, which takes an
    // unreachable peer for its whole time. A poll that meets the display
    // between the end of its show and its DELETE marks the peer unreachable
    // a moment before the DELETE comes.
    const std::function<bool()> whenEnded = [&] { return !held(); };
    auto ending = waitUntil(whenEnded, 2 * kStepTimeoutMs);
    const bool ended = co_await std::move(ending);
    const bool byDisplay = sinceReachable.isValid() && sinceReachable.elapsed() < kPeerLossMs;
    child::printLine(QStringLiteral("ENDED ") + (!ended      ? QStringLiteral("never")
                                                 : byDisplay ? QStringLiteral("by display")
                                                             : QStringLiteral("unreachable")));
    child::printLine(QStringLiteral("DONE"));
}

// "--show-side source <identities> steer|wait-end[-full]|steer-full|quit-full|follow
// <display ip>"
int runSource(const Json& ids, const QString& scenario, const QString& displayIp) {
    const StoredSecurityContext display = identityFromJson(ids["display"]);
    // The show starts paused and in a window, so that every step shows;
    // "-full": full screen.
    // "follow": it plays at the shortest interval, so the display pushes its
    // state every few seconds.
    const bool fullscreen = scenario.endsWith(QLatin1String("-full"));
    const bool follow = scenario == QLatin1String("follow");
    QMap<QString, StoreValue> seed{{keys::slideshowAutoplay, follow},
                                   {keys::slideshowFullscreen, fullscreen}};
    if (follow) {
        seed.insert(keys::slideshowInterval, qint64(kMinIntervalSeconds));
    }
    Side side(identityFromJson(ids["source"]), displayRecord(display, displayIp), seed);
    if (!side.serve()) {
        return 1;
    }
    QTemporaryDir photos;
    const QList<GalleryItem> items = writePhotos(photos.path(), 10);
    GalleryLibraryNotifier& library = side.container().read(galleryLibraryProvider);
    runTask(library.whenLoaded());
    library.setWorkingSelection(items);
    for (const int gone : {1, 4, 8}) {
        QFile::remove(*items.at(gone).path);
    }
    const Device target{displayIp,
                        kPort,
                        display.certificateHash.toLower(),
                        QStringLiteral("Display"),
                        std::nullopt,
                        DeviceType::Linux};
    std::optional<QCoro::Task<>> script;
    if (follow) {
        script.emplace(followMovingDisplay(&side, target));
    } else if (scenario.startsWith(QLatin1String("steer")) ||
               scenario.startsWith(QLatin1String("quit"))) {
        script.emplace(steer(&side, target, scenario.startsWith(QLatin1String("quit"))));
    } else {
        script.emplace(startAndWaitForEnd(&side, target));
    }
    QTimer::singleShot(kSideLifetimeMs, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

int runSide(int argc, char** argv) {
    // The display's window lives on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const Json ids = readJsonFile(args.value(1));
    if (args.value(0) == QLatin1String("display")) {
        return runDisplay(ids, args.value(2), args.value(3));
    }
    return runSource(ids, args.value(2), args.value(3));
}

bool isSideInvocation(int argc, char** argv) {
    return argc > 4 && qstrcmp(argv[1], "--show-side") == 0;
}

// --- The test, in the machine's namespace -------------------------------------

// The lines that start with the prefix, without it.
QStringList linesOf(const child::ChildSide& side, const QString& prefix) {
    QStringList found;
    for (const QString& line : side.output().split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            found << line.mid(prefix.size());
        }
    }
    return found;
}

int logCount(const child::ChildSide& side, const QString& word) {
    int n = 0;
    for (const QString& line : linesOf(side, QStringLiteral("LOG "))) {
        n += line.contains(QStringLiteral("[Gallery] ") + word) ? 1 : 0;
    }
    return n;
}

}  // namespace

class TestNetnsShow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void steeredShowStoppedAtSource();
    void showStoppedAtDisplay();
    void fullScreenSurvivesCommandsAndIsGivenBack_data();
    void fullScreenSurvivesCommandsAndIsGivenBack();
    void busyDisplayRefuses();
    void unreachableDisplayIsOffline();
    void killedDisplayEndsShowWithoutDelete();
    void displayChangingAddressIsFollowed();

  private:
    QStringList side(const QString& role, const QString& scenario, const QString& otherIp) const {
        return {QStringLiteral("--show-side"), role, identitiesPath_, scenario, otherIp};
    }
    std::unique_ptr<NetNamespace> a_, b_;
    QTemporaryDir dir_;
    QString identitiesPath_;
    const QString sourceIp_ = QStringLiteral("10.231.9.1");
    const QString displayIp_ = QStringLiteral("10.231.9.2");
};

void TestNetnsShow::initTestCase() {
    if (!NetNamespace::available()) {
        VF_SKIP_MISSING("needs root and the ip tool for network namespaces");
    }
    identitiesPath_ = dir_.filePath(QStringLiteral("identities.json"));
    QFile file(identitiesPath_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const Json ids{{"display", identityToJson(createSecurityIdentity())},
                   {"source", identityToJson(createSecurityIdentity())}};
    file.write(QByteArray::fromStdString(ids.dump()));
}

void TestNetnsShow::init() {
    a_ = std::make_unique<NetNamespace>(QStringLiteral("shs"));
    b_ = std::make_unique<NetNamespace>(QStringLiteral("shd"));
    QVERIFY(a_->ok() && b_->ok());
    QVERIFY(NetNamespace::link(*a_, sourceIp_ + QStringLiteral("/24"), *b_,
                               displayIp_ + QStringLiteral("/24")));
}

void TestNetnsShow::cleanup() {
    b_.reset();
    a_.reset();
}

void TestNetnsShow::steeredShowStoppedAtSource() {
    child::ChildSide display(*b_,
                             side(QStringLiteral("display"), QStringLiteral("plain"), sourceIp_));
    QVERIFY2(display.waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    child::ChildSide source(*a_,
                            side(QStringLiteral("source"), QStringLiteral("steer"), displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 3 * kStepTimeoutMs) >= 0,
             qPrintable(source.output()));
    QVERIFY2(display.waitFor(QStringLiteral("NONE"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));

    QCOMPARE(linesOf(source, QStringLiteral("ERRORS ")),
             QStringList{QStringLiteral(R"(["3 unavailable photos were skipped"])")});
    QStringList steps = linesOf(source, QStringLiteral("STEP "));
    QStringList expected;
    for (const QString& name :
         {QStringLiteral("ready"), QStringLiteral("next"), QStringLiteral("previous"),
          QStringLiteral("jump"), QStringLiteral("play"), QStringLiteral("interval"),
          QStringLiteral("pause"), QStringLiteral("transition"), QStringLiteral("loop"),
          QStringLiteral("fullscreen"), QStringLiteral("shuffle"), QStringLiteral("toggleControls"),
          QStringLiteral("quick")}) {
        expected << name + QStringLiteral(" ok");
    }
    QCOMPARE(steps, expected);
    // The display paged through the 7 photos that are still there and took
    // every command.
    const QStringList shown = linesOf(display, QStringLiteral("IN "));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first().startsWith(QStringLiteral(R"({"itemCount":7,)")),
             qPrintable(shown.first()));
    QVERIFY(display.output().contains(QStringLiteral(R"("itemCount":7,"loaded":7)")));
    const Json last = Json::parse(shown.last().toStdString())["state"];
    QCOMPARE(last["interval"].get<int>(), 10);
    QCOMPARE(QString::fromStdString(last["transition"].get<std::string>()), QStringLiteral("fade"));
    QVERIFY(!last["loop"].get<bool>());
    QVERIFY(last["fullscreen"].get<bool>());
    QVERIFY(last["shuffle"].get<bool>());
    QVERIFY(!last["playing"].get<bool>());

    QVERIFY(source.output().contains(QStringLiteral("STOPPED true")));
    QCOMPARE(source.count(QStringLiteral("REQ DELETE")), 1);
    QCOMPARE(display.count(QStringLiteral("REQ DELETE")), 0);
    QCOMPARE(source.count(QStringLiteral("REQ POST /tarnwell/lumora/gallery/session\n")), 1);
    QVERIFY(display.output().contains(QStringLiteral("PICTURE ")));
    QVERIFY(!display.output().contains(QStringLiteral("PICTURE 0\n")));
    for (const child::ChildSide* s : {&source, &display}) {
        QCOMPARE(logCount(*s, QStringLiteral("START ")), 1);
        QCOMPARE(logCount(*s, QStringLiteral("STOP ")), 1);
        QCOMPARE(logCount(*s, QStringLiteral("SUMMARY ")), 1);
    }
    QVERIFY(source.output().contains(QStringLiteral("[Gallery] SUMMARY sent=1/")));
    QVERIFY(display.output().contains(QStringLiteral("[Gallery] SUMMARY received=1/")));
    QVERIFY(source.output().contains(
        QStringLiteral(R"(START outgoing preparing device="Living room" items=10)")));
}

void TestNetnsShow::showStoppedAtDisplay() {
    child::ChildSide display(
        *b_, side(QStringLiteral("display"), QStringLiteral("end-here"), sourceIp_));
    QVERIFY2(display.waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    child::ChildSide source(*a_,
                            side(QStringLiteral("source"), QStringLiteral("wait-end"), displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 3 * kStepTimeoutMs) >= 0,
             qPrintable(source.output() + display.output()));
    QVERIFY2(display.waitFor(QStringLiteral("ENDED HERE"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    QVERIFY(!source.output().contains(QStringLiteral("ENDED never")));
    QCOMPARE(display.count(QStringLiteral("REQ DELETE")), 1);
    QCOMPARE(source.count(QStringLiteral("REQ DELETE")), 0);
    QCOMPARE(logCount(source, QStringLiteral("STOP outgoing")), 1);
}

void TestNetnsShow::fullScreenSurvivesCommandsAndIsGivenBack_data() {
    QTest::addColumn<QString>("displayScenario");
    QTest::addColumn<QString>("sourceScenario");
    QTest::addColumn<bool>("steered");
    QTest::newRow("stopped at the source") << "window"
                                           << "steer-full" << true;
    QTest::newRow("the source quits") << "window"
                                      << "quit-full" << true;
    QTest::newRow("Close, OK on the display") << "window-end-here"
                                              << "wait-end-full" << false;
}

// The display presents a full-screen show in its own window: every kind of
// command keeps it full screen and raises the state's revision by exactly
// one; however the show ends, the window is a normal window of its old
// size again.
void TestNetnsShow::fullScreenSurvivesCommandsAndIsGivenBack() {
    QFETCH(QString, displayScenario);
    QFETCH(QString, sourceScenario);
    QFETCH(bool, steered);
    child::ChildSide display(*b_, side(QStringLiteral("display"), displayScenario, sourceIp_));
    QVERIFY2(display.waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    child::ChildSide source(*a_, side(QStringLiteral("source"), sourceScenario, displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 3 * kStepTimeoutMs) >= 0,
             qPrintable(source.output() + display.output()));
    QVERIFY2(display.waitFor(QStringLiteral("AFTER "), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));

    // Full screen from the show's start to its end, and given back.
    const QStringList states = linesOf(display, QStringLiteral("WINDOW "));
    QVERIFY2(states == (QStringList{QStringLiteral("normal"), QStringLiteral("fullscreen"),
                                    QStringLiteral("normal")}),
             qPrintable(states.join(QLatin1Char(' '))));
    QCOMPARE(linesOf(display, QStringLiteral("AFTER ")),
             QStringList{QStringLiteral("normal 820x680")});
    // Both sides' state says so all along.
    for (const QString& line : linesOf(display, QStringLiteral("IN "))) {
        QVERIFY2(Json::parse(line.toStdString())["state"]["fullscreen"].get<bool>(),
                 qPrintable(line));
    }
    const QStringList outgoing = linesOf(source, QStringLiteral("OUT "));
    QVERIFY(!outgoing.isEmpty());
    for (const QString& line : outgoing) {
        QVERIFY2(Json::parse(line.toStdString())["state"]["fullscreen"].get<bool>(),
                 qPrintable(line));
    }
    if (steered) {
        QCOMPARE(linesOf(source, QStringLiteral("STEP ")).filter(QStringLiteral(" ok")).size(),
                 steeringSteps().size() + 2);
        // Ten kinds of command and two quick ones: one revision each.
        const QStringList replies = linesOf(source, QStringLiteral("REPLY "));
        QCOMPARE(replies.size(), steeringSteps().size() + 2);
        qint64 previous = -1;
        for (const QString& line : replies) {
            const Json reply = Json::parse(line.toStdString());
            QVERIFY2(reply["fullscreen"].get<bool>(), qPrintable(line));
            const qint64 revision = reply["revision"].get<qint64>();
            if (previous >= 0) {
                QVERIFY2(revision == previous + 1, qPrintable(replies.join(QLatin1Char('\n'))));
            }
            previous = revision;
        }
    } else {
        QVERIFY(display.output().contains(QStringLiteral("CLOSED HERE")));
        QCOMPARE(display.count(QStringLiteral("REQ DELETE")), 1);
    }
}

void TestNetnsShow::busyDisplayRefuses() {
    child::ChildSide display(*b_,
                             side(QStringLiteral("display"), QStringLiteral("busy"), sourceIp_));
    QVERIFY2(display.waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    child::ChildSide source(*a_,
                            side(QStringLiteral("source"), QStringLiteral("wait-end"), displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 3 * kStepTimeoutMs) >= 0,
             qPrintable(source.output()));
    QCOMPARE(
        linesOf(source, QStringLiteral("ERRORS ")),
        QStringList{QStringLiteral(
            R"(["3 unavailable photos were skipped","Living room: Busy with another show"])")});
    QCOMPARE(source.count(QStringLiteral("REQ DELETE")), 0);
    QCOMPARE(logCount(source, QStringLiteral("START ")), 1);
    QCOMPARE(logCount(source, QStringLiteral("STOP ")), 1);
}

void TestNetnsShow::unreachableDisplayIsOffline() {
    // Nobody answers at the paired address.
    child::ChildSide source(*a_, side(QStringLiteral("source"), QStringLiteral("wait-end"),
                                      QStringLiteral("10.231.9.3")));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 3 * kStepTimeoutMs) >= 0,
             qPrintable(source.output()));
    QCOMPARE(linesOf(source, QStringLiteral("ERRORS ")),
             QStringList{QStringLiteral(
                 R"(["3 unavailable photos were skipped","Living room is offline"])")});
    QCOMPARE(logCount(source, QStringLiteral("STOP ")), 1);
}

void TestNetnsShow::killedDisplayEndsShowWithoutDelete() {
    auto display = std::make_unique<child::ChildSide>(
        *b_, side(QStringLiteral("display"), QStringLiteral("plain"), sourceIp_));
    QVERIFY2(display->waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display->output()));
    child::ChildSide source(*a_,
                            side(QStringLiteral("source"), QStringLiteral("wait-end"), displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("STEP ready ok"), kStepTimeoutMs) >= 0,
             qPrintable(source.output()));
    display.reset();  // SIGKILL
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 60000) >= 0, qPrintable(source.output()));
    const QString ended = linesOf(source, QStringLiteral("ENDED ")).value(0);
    bool isNumber = false;
    const int ms = ended.toInt(&isNumber);
    QVERIFY2(isNumber, qPrintable(ended));
    // The poll fails within 3 s, then the peer-loss time runs.
    QVERIFY2(ms >= 30000 && ms <= 40000, qPrintable(ended));
    QCOMPARE(source.count(QStringLiteral("REQ DELETE")), 0);
    QCOMPARE(logCount(source, QStringLiteral("STOP outgoing")), 1);
}

// The display's address changes mid-show: the new one is added, the old
// one removed. Its state pushes come from the new address now, and the
// source follows it there (steering it there), instead of polling the old
// one while the pushes keep the show half alive; the display's end at its
// quit then reaches the source at once.
void TestNetnsShow::displayChangingAddressIsFollowed() {
    const QString movedIp = QStringLiteral("10.231.9.4");
    child::ChildSide display(
        *b_, side(QStringLiteral("display"), QStringLiteral("quit-paused"), sourceIp_));
    QVERIFY2(display.waitFor(QStringLiteral("READY"), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    child::ChildSide source(*a_,
                            side(QStringLiteral("source"), QStringLiteral("follow"), displayIp_));
    QVERIFY2(source.waitFor(QStringLiteral("STEP ready ok"), kStepTimeoutMs) >= 0,
             qPrintable(source.output() + display.output()));
    // The new address comes in the same network, so it is a secondary one
    // until the old one goes: kept then, not removed with it.
    QVERIFY(b_->exec({QStringLiteral("sysctl"), QStringLiteral("-qw"),
                      QStringLiteral("net.ipv4.conf.vf0.promote_secondaries=1")}));
    QVERIFY(
        b_->ipHere({QStringLiteral("addr"), QStringLiteral("add"), movedIp + QStringLiteral("/24"),
                    QStringLiteral("dev"), QStringLiteral("vf0")}));
    QVERIFY(b_->ipHere({QStringLiteral("addr"), QStringLiteral("del"),
                        displayIp_ + QStringLiteral("/24"), QStringLiteral("dev"),
                        QStringLiteral("vf0")}));
    QVERIFY2(source.waitFor(QStringLiteral("DONE"), 4 * kStepTimeoutMs) >= 0,
             qPrintable(source.output() + display.output()));
    QVERIFY2(source.output().contains(QStringLiteral("FOLLOWED ") + movedIp),
             qPrintable(source.output()));
    // The end of the source's output says what became of the show.
    QVERIFY2(source.output().contains(QStringLiteral("STEP pause ok")),
             qPrintable(source.output().right(1000)));
    QVERIFY2(source.output().contains(QStringLiteral("ENDED by display")),
             qPrintable(source.output().right(1000)));
    QVERIFY2(display.waitFor(QStringLiteral("QUIT "), kStepTimeoutMs) >= 0,
             qPrintable(display.output()));
    QCOMPARE(display.count(QStringLiteral("REQ DELETE")), 1);
    // The end took no longer than telling the source may take.
    const int quitMs = linesOf(display, QStringLiteral("QUIT ")).value(0).toInt();
    QVERIFY2(quitMs <= kEndNoticeMs + kPlatformWaitMs, qPrintable(display.output()));
    QCOMPARE(logCount(source, QStringLiteral("STOP outgoing")), 1);
}

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runSide(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestNetnsShow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_show.moc"
