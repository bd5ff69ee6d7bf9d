// The whole road from a tap on a device tile to the first photo ready on
// the other screen, and a command from the remote control to the display,
// across a veth pair between two network namespaces of its own (root).
// Two processes of the application library: the source starts the show as
// the tile's tap does (`OutgoingShow::startShowAction`), with the host's
// rendition path in process; the display loads its slides as its slideshow
// screen does, from the moment the show wants that screen: the slide's
// loading state over the show's downloads, each picture decoded on a worker
// into a picture store, the thumbnail first when it came first, and the
// neighbours fetched once the picture is ready. Three photos of 24
// megapixels, the display's window 1920 x 1080 at ratio 1 (edge 1920).
// 3 s after the first photo the source's remote control presses Next.
// Three runs, each on new processes with empty caches. Each run prints both
// sides' steps from the tap, the totals, and its floors: five bare HTTPS
// round trips (the display's state route, on the connection the show
// keeps) and, once, TurboJPEG alone making and decoding the picture.
// Prints numbers only.
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/gallery/renditions/gallery_asset_variant.h"
#include "app/gallery/renditions/remote_slide_image_state.h"
#include "app/identity/security_identity.h"
#include "app/ui/remote/remote_command_planner.h"
#include "app/ui/slideshow/qml_slide_view.h"
#include "app/ui/slideshow/slide_picture_store.h"
#include "app/ui/slideshow/slideshow_services.h"
#include "bench/bench_photos.h"
#include "bench/show_bench.h"
#include "bench/turbo_floor.h"
#include "tests/support/netns.h"

using namespace vf;
using namespace vf::bench::show;

namespace {

constexpr int kRuns = 3;
constexpr int kPhotos = 3;
constexpr int kLookMs = 3000;  // the user looks at the first photo, then presses Next

// --- The display: slides as the slideshow screen loads them -----------------

// One slide on the screen: its loading state and the view it lends it.
class BenchSlide : public QObject {
  public:
    BenchSlide(SlideshowServices* services, RemoteSlideConfig config, QString sessionId,
               QString name)
        : config_(std::move(config)), sessionId_(std::move(sessionId)), name_(std::move(name)) {
        view_ = std::make_shared<QmlSlideView>(this, services);
        state_ = std::make_unique<RemoteSlideImageState>(*services->parts().remoteSlides,
                                                         *services->parts().clock, view_);
        connect(state_.get(), &RemoteSlideImageState::changed, this,
                [this] { [[maybe_unused]] auto take = takePictures(); });
        state_->configure(config_);
    }
    ~BenchSlide() override { view_->unmount(); }

  private:
    QCoro::Task<> takePictures() {
        try {
            auto taking = decodePictures();
            co_await std::move(taking);
        } catch (const std::exception& e) {
            printLine(QStringLiteral("DECODE FAILED ") + QString::fromUtf8(e.what()));
        }
    }

    // The thumbnail, then the display picture, each decoded once into the
    // picture store; the display picture ready is the slide's first frame.
    QCoro::Task<> decodePictures() {
        const QPointer<BenchSlide> self(this);
        const std::shared_ptr<QmlSlideView> view = view_;
        const auto& thumbnail = state_->thumbnailBytes();
        if (thumbnail && !thumbnailTaken_) {
            thumbnailTaken_ = true;
            const QString key =
                slideDownloadKey(sessionId_, config_.opaqueId, GalleryAssetVariant::thumbnail, 256);
            auto decoding = view->decodeIntoPictureCache(key, *thumbnail, 256);
            co_await std::move(decoding);
            if (!self) {
                co_return;
            }
        }
        const auto& display = state_->displayBytes();
        if (display && !displayTaken_) {
            displayTaken_ = true;
            const QString key = slideDownloadKey(sessionId_, config_.opaqueId,
                                                 GalleryAssetVariant::display, config_.decodeEdge);
            auto decoding = view->decodeIntoPictureCache(
                key, *display,
                normalisedRenditionEdge(GalleryAssetVariant::display, config_.decodeEdge));
            co_await std::move(decoding);
            if (!self) {
                co_return;
            }
            mark(name_);
            state_->displayFramePainted();
        }
    }

    RemoteSlideConfig config_;
    QString sessionId_;
    QString name_;
    std::shared_ptr<QmlSlideView> view_;
    std::unique_ptr<RemoteSlideImageState> state_;
    bool thumbnailTaken_ = false;
    bool displayTaken_ = false;
};

struct DisplayScreen {
    Side* side = nullptr;
    SlideshowServices* services = nullptr;
    std::unique_ptr<BenchSlide> slide;
    int shownPosition = -1;

    // The slide of the show's position, made anew when the position moved.
    void follow() {
        const auto& incoming = side->sessions().state().incoming;
        if (!incoming) {
            slide.reset();
            return;
        }
        const std::optional<ShownSlide> shown =
            shownSlide(incoming->state, qsizetype(incoming->items.size()));
        if (!shown || shown->position == shownPosition) {
            return;
        }
        const bool first = shownPosition < 0;
        shownPosition = shown->position;
        if (!first) {
            mark(QStringLiteral("next-state"));
        }
        RemoteSlideConfig config;
        config.position = shown->position;
        config.opaqueId = incoming->items.at(shown->itemIndex).id;
        config.decodeEdge = side->sessions().displayEdge();
        config.orderRevision = incoming->state.orderRevision;
        config.peerReachable = incoming->peerReachable;
        slide = std::make_unique<BenchSlide>(
            services, config, incoming->sessionId,
            first ? QStringLiteral("first-shown") : QStringLiteral("next-shown"));
    }
};

int runTapDisplay(const Json& ids, const QString& sourceIp) {
    Side side(identityFromJson(ids["display"]),
              pairedRecord(identityFromJson(ids["source"]), sourceIp, kSourceRecordId,
                           kDisplayRecordId, QStringLiteral("Peer")));
    side.self->screens->metrics = ScreenMetrics{1920, 1080, 1};
    if (!side.serve()) {
        return 1;
    }
    AppContainer& c = side.container();
    SlideshowServices::Parts parts;
    parts.sessions = c.readShared(gallerySessionProvider);
    parts.clock = systemClock();
    parts.remoteSlides = c.readShared(slideDownloadsProvider);
    parts.pictures = std::make_shared<SlidePictureStore>();
    SlideshowServices services(std::move(parts));
    DisplayScreen screen{&side, &services, nullptr, -1};
    IncomingShow* shows = &c.read(incomingShowProvider);
    GallerySessionNotifier* sessions = &side.sessions();
    bool opened = false;
    QObject::connect(shows, &IncomingShow::slideshowScreenWanted, shows, [&] {
        opened = true;
        mark(QStringLiteral("screen-wanted"));
        screen.follow();
    });
    QObject::connect(sessions, &GallerySessionNotifier::changed, sessions, [&] {
        if (!opened) {
            return;
        }
        if (!sessions->state().incoming) {
            screen.slide.reset();
            printLine(QStringLiteral("RUN DONE"));
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            return;
        }
        screen.follow();
    });
    QTimer::singleShot(120000, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// --- The source: the tap, the remote control's Next, the floor ---------------

QCoro::Task<> pressNextLater(Side* side) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(kLookMs));
    AppContainer& c = side->container();
    RemoteShowSeams seams;
    seams.sessions = c.readShared(gallerySessionProvider);
    seams.steer = [&c](const QString& sessionId, const QString& action,
                       const Json& value) -> QCoro::Task<> {
        co_await c.read(outgoingShowProvider).steerRemoteShow(sessionId, action, value);
    };
    mark(QStringLiteral("next-click"));
    auto sending = sendRemoteCommand(seams, galleryAction::next);
    co_await std::move(sending);
    mark(QStringLiteral("next-answered"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));

    // The floor: the display's state route on the connection the show keeps.
    const auto& held = side->sessions().state().outgoing;
    if (!held) {
        co_return;
    }
    const OutgoingGallerySession show = *held;
    const QString path =
        QStringLiteral("/gallery/session/") + show.sessionId + QStringLiteral("/state");
    for (int i = 0; i < kRoundTrips; ++i) {
        auto trip = roundTrip(c, show.target, show.token, path);
        co_await std::move(trip);
    }
    auto ending = c.read(outgoingShowProvider).endOutgoingShow(show.sessionId);
    co_await std::move(ending);
}

int runTapSide(int argc, char** argv) {
    useHome(QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    printShowLogLines();
    const QStringList args = app.arguments().mid(2);
    const Json ids = readJsonFile(args.value(1));
    if (args.value(0) == QLatin1String("display")) {
        return runTapDisplay(ids, args.value(4));
    }
    // The user presses Next while the show runs; the task lives as long as
    // the process.
    std::optional<QCoro::Task<>> next;
    return runSource(ids, args.value(3), args.value(4),
                     [&next](Side* side) { next.emplace(pressNextLater(side)); });
}

// --- The measuring side ---------------------------------------------------------

struct RunTotals {
    qint64 tapToPhoto = -1;
    qint64 createToPhoto = -1;
    qint64 nextToState = -1;
    qint64 nextToShown = -1;
    double roundTripMs = -1;
};

// The first ROAD step whose text starts with `step`; -1 when none.
qint64 stepAt(const std::vector<std::pair<qint64, QString>>& steps, const QString& step) {
    for (const auto& [at, text] : steps) {
        if (text.startsWith(step)) {
            return at;
        }
    }
    return -1;
}

std::optional<RunTotals> runOnce(Bench& bench, int run, const QString& folder) {
    const QString home = bench.dir.filePath(QStringLiteral("run-%1").arg(run));
    test::child::ChildSide display(
        *bench.display,
        bench.displaySide(home + QStringLiteral("/display"), QStringLiteral("tap")));
    if (display.waitFor(QStringLiteral("READY"), 20000) < 0) {
        std::printf("run %d: the display did not start\n%s\n", run, qPrintable(display.output()));
        return std::nullopt;
    }
    test::child::ChildSide source(*bench.source,
                                  bench.sourceSide(home + QStringLiteral("/source"), folder));
    QElapsedTimer running;
    running.start();
    bool done = false;
    while (!done && running.elapsed() < 100000) {
        done = display.waitFor(QStringLiteral("RUN DONE"), 100) >= 0;
        source.waitFor(QStringLiteral("SOURCE DONE"), 1);
    }
    if (!done || source.waitFor(QStringLiteral("SOURCE DONE"), 20000) < 0) {
        std::printf("run %d: the show did not run\n%s\n%s\n", run, qPrintable(source.output()),
                    qPrintable(display.output()));
        return std::nullopt;
    }
    std::vector<std::pair<qint64, QString>> steps = showStepsOf(source);
    const std::vector<std::pair<qint64, QString>> displaySteps = showStepsOf(display);
    steps.insert(steps.end(), displaySteps.begin(), displaySteps.end());
    for (const QString& name : {QStringLiteral("start"), QStringLiteral("ready"),
                                QStringLiteral("next-click"), QStringLiteral("next-answered")}) {
        steps.emplace_back(markOf(source, name), QStringLiteral("[source] ") + name);
    }
    for (const QString& name : {QStringLiteral("screen-wanted"), QStringLiteral("first-shown"),
                                QStringLiteral("next-state"), QStringLiteral("next-shown")}) {
        steps.emplace_back(markOf(display, name), QStringLiteral("[display] ") + name);
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const qint64 tap = markOf(source, QStringLiteral("start"));  // the tap
    const qint64 click = markOf(source, QStringLiteral("next-click"));
    std::printf("run %d: steps from the tap (ms, + since the step before)\n", run);
    qint64 before = tap;
    for (const auto& [at, step] : steps) {
        const QString sinceClick =
            at >= click ? QStringLiteral("  (Next +%1)").arg(at - click) : QString();
        std::printf("  %6lld %+5lld  %s%s\n", static_cast<long long>(at - tap),
                    static_cast<long long>(at - before), qPrintable(step), qPrintable(sinceClick));
        before = at;
    }
    RunTotals totals;
    const qint64 firstShown = markOf(display, QStringLiteral("first-shown"));
    if (firstShown < 0) {
        std::printf("run %d: the first photo was not made ready on the display:\n%s\n", run,
                    qPrintable(display.output()));
    }
    totals.tapToPhoto = firstShown - tap;
    totals.createToPhoto = firstShown - stepAt(steps, QStringLiteral("source create sent"));
    totals.nextToState = markOf(display, QStringLiteral("next-state")) - click;
    totals.nextToShown = markOf(display, QStringLiteral("next-shown")) - click;
    std::vector<double> trips = roundTripsOf(source);
    if (!trips.empty()) {
        std::sort(trips.begin(), trips.end());
        totals.roundTripMs = trips[trips.size() / 2];
    }
    std::printf(
        "run %d: tap to first photo %lld ms (create sent to first photo %lld ms); Next to the "
        "display's state %lld ms, to its picture %lld ms; floor: HTTPS round trip %.1f ms "
        "(median of %zu)\n",
        run, static_cast<long long>(totals.tapToPhoto),
        static_cast<long long>(totals.createToPhoto), static_cast<long long>(totals.nextToState),
        static_cast<long long>(totals.nextToShown), totals.roundTripMs, trips.size());
    return totals;
}

template <class T, class Field>
T medianOf(const std::vector<RunTotals>& runs, Field field) {
    std::vector<T> values;
    for (const RunTotals& r : runs) {
        values.push_back(r.*field);
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runTapSide(argc, argv);
    }
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp()) {
        return 1;
    }
    const QString folder = bench.dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    for (int i = 0; i < kPhotos; ++i) {
        vf::bench::makePhoto(QSize(6000, 4000))
            .save(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i)), "JPEG", 90);
    }
    std::vector<RunTotals> runs;
    for (int run = 1; run <= kRuns; ++run) {
        const std::optional<RunTotals> totals = runOnce(bench, run, folder);
        if (!totals) {
            return 1;
        }
        runs.push_back(*totals);
    }
    const vf::bench::Floor floor =
        vf::bench::turboFloor(QDir(folder).filePath(QStringLiteral("photo-0.jpg")));
    std::printf(
        "median of %d: tap to first photo %lld ms, create sent to first photo %lld ms, Next to "
        "state %lld ms, Next to picture %lld ms, HTTPS round trip %.1f ms\n",
        kRuns, static_cast<long long>(medianOf<qint64>(runs, &RunTotals::tapToPhoto)),
        static_cast<long long>(medianOf<qint64>(runs, &RunTotals::createToPhoto)),
        static_cast<long long>(medianOf<qint64>(runs, &RunTotals::nextToState)),
        static_cast<long long>(medianOf<qint64>(runs, &RunTotals::nextToShown)),
        medianOf<double>(runs, &RunTotals::roundTripMs));
    std::printf(
        "floor: TurboJPEG decode, scale to %d, encode at %d, decode: %.1f ms (median of "
        "%d; the first %.1f ms)\n",
        vf::bench::kFloorEdge, vf::bench::kFloorQuality, floor.medianMs, vf::bench::kFloorRuns,
        floor.firstMs);
    return 0;
}
