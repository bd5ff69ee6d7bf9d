// Milliseconds from the create request of a show to the first display
// picture received and decoded on the display, across a veth pair between
// two network namespaces of its own (root): one 24-megapixel JPEG, the
// display's window 1920 x 1080 at ratio 1 (edge 1920). The display asks for
// the display picture and the thumbnail at once, as its slide view does. A
// cold run (new processes, empty caches and rendition folder), then a warm
// run (new processes on the same folders: the source's disk cache), each
// followed by a hot request of the same picture (the source's memory);
// three such rounds, each on folders of its own.
// Prints the parts (the source's availability check, the create round trip,
// the first display picture and thumbnail), and the floor measured in the
// same run: TurboJPEG alone decoding the photo at its reduction, scaling,
// encoding at quality 85 and decoding the result. The floor is measured
// beside the shows: once in each round, just before its cold pair, by a new
// process in the source's namespace that does it twice. Its second time is
// the floor (three of them, as many as the cold and the warm shows, and the
// medians of the shows are compared with their median); its first time,
// printed beside it, pays the new process's first touch of its memory and
// threads, and is no floor. Prints numbers only.
#include <QFile>
#include <QTest>

#include "app/identity/security_identity.h"
#include "bench/bench_photos.h"
#include "bench/show_bench.h"
#include "bench/turbo_floor.h"
#include "tests/support/netns.h"

using namespace vf;
using namespace vf::bench::show;
using vf::bench::kFloorEdge;
using vf::bench::kFloorQuality;
using vf::bench::turboFloorMs;

namespace {

qint64 runPair(Bench& bench, const QString& sourceHome, const QString& displayHome,
               const QString& folder, const char* label) {
    test::child::ChildSide display(*bench.display,
                                   bench.displaySide(displayHome, QStringLiteral("first-slide")));
    if (display.waitFor(QStringLiteral("READY"), 20000) < 0) {
        std::printf("%s: the display did not start\n%s\n", label, qPrintable(display.output()));
        return -1;
    }
    test::child::ChildSide source(*bench.source, bench.sourceSide(sourceHome, folder));
    // Both sides' output is read while the show runs, so neither blocks on
    // a full pipe.
    QElapsedTimer running;
    running.start();
    bool done = false;
    while (!done && running.elapsed() < 120000) {
        done = display.waitFor(QStringLiteral("RUN DONE"), 100) >= 0;
        source.waitFor(QStringLiteral("SOURCE DONE"), 1);
    }
    if (!done || source.waitFor(QStringLiteral("SOURCE DONE"), 20000) < 0) {
        std::printf("%s: the show did not run\n%s\n%s\n", label, qPrintable(source.output()),
                    qPrintable(display.output()));
        return -1;
    }
    const qint64 start = markOf(source, QStringLiteral("start"));
    const qint64 create = markOf(source, QStringLiteral("create"));
    const qint64 ready = markOf(source, QStringLiteral("ready"));
    const qint64 accepted = markOf(display, QStringLiteral("accepted"));
    const qint64 thumb = markOf(display, QStringLiteral("thumbnail"));
    const qint64 picture = markOf(display, QStringLiteral("display"));
    const qint64 hotStart = markOf(display, QStringLiteral("hot-start"));
    const qint64 hot = markOf(display, QStringLiteral("hot"));
    const std::vector<qint64> availability =
        elapsedOf(source, QStringLiteral("PREP availability completed"));
    const QRegularExpression firstRendition(
        QStringLiteral("PREP first rendition completed [^\\n]*source=(\\w+) elapsedMs=(\\d+)"));
    const QRegularExpressionMatch warm = firstRendition.match(source.output());
    const QRegularExpression decoded(QStringLiteral("DECODED [^\\n]*"));
    std::printf("%s: create to first display picture %lld ms\n", label,
                static_cast<long long>(picture - create));
    std::printf("  start to first display picture %lld ms (no screens)\n",
                static_cast<long long>(picture - start));
    std::printf("  availability          %lld ms\n",
                static_cast<long long>(availability.empty() ? -1 : availability.front()));
    std::printf("  create round trip     %lld ms (display accepted after %lld ms)\n",
                static_cast<long long>(ready - create), static_cast<long long>(accepted - create));
    std::printf("  first display picture %lld ms after the accept\n",
                static_cast<long long>(picture - accepted));
    std::printf(
        "  display picture bytes %lld ms after the accept, thumbnail bytes %lld ms\n",
        static_cast<long long>(markOf(display, QStringLiteral("display-bytes")) - accepted),
        static_cast<long long>(markOf(display, QStringLiteral("thumbnail-bytes")) - accepted));
    std::printf("  first thumbnail       %lld ms after the accept\n",
                static_cast<long long>(thumb - accepted));
    std::printf("  source's first rendition: %s in %s ms\n", qPrintable(warm.captured(1)),
                qPrintable(warm.captured(2)));
    std::printf("  hot request (source memory) %lld ms\n", static_cast<long long>(hot - hotStart));
    std::printf("  %s\n", qPrintable(decoded.match(display.output()).captured(0)));
    // Both sides' steps in the order they happened, from the start.
    std::vector<std::pair<qint64, QString>> steps = showStepsOf(source);
    const std::vector<std::pair<qint64, QString>> displaySteps = showStepsOf(display);
    steps.insert(steps.end(), displaySteps.begin(), displaySteps.end());
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, step] : steps) {
        std::printf("    %+5lld ms  %s\n", static_cast<long long>(at - start), qPrintable(step));
    }
    return picture - create;
}

// "--bench-floor <photo>": the floor twice in this new process, printed as
// "FLOOR <first ms> <second ms>".
bool isFloorInvocation(int argc, char** argv) {
    return argc == 3 && qstrcmp(argv[1], "--bench-floor") == 0;
}

int runFloor(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const double first = turboFloorMs(bytes);
    const double second = turboFloorMs(bytes);
    std::printf("FLOOR %.1f %.1f\n", first, second);
    std::fflush(stdout);
    return first < 0 || second < 0 ? 1 : 0;
}

struct FloorRun {
    double firstMs = -1;  // the first run of the process
    double floorMs = -1;  // its second run: the floor
};

// One floor process in the source's namespace, where the show's source runs.
FloorRun runFloorProcess(Bench& bench, const QString& photo) {
    test::child::ChildSide floor(*bench.source, {QStringLiteral("--bench-floor"), photo});
    FloorRun run;
    if (floor.waitFor(QStringLiteral("\n"), 30000) < 0) {
        return run;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("FLOOR ([0-9.-]+) ([0-9.-]+)")).match(floor.output());
    if (m.hasMatch()) {
        run.firstMs = m.captured(1).toDouble();
        run.floorMs = m.captured(2).toDouble();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runSide(argc, argv);
    }
    if (isFloorInvocation(argc, argv)) {
        return runFloor(argv[2]);
    }
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp()) {
        return 1;
    }
    const QString folder = bench.dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    const QString photo = QDir(folder).filePath(QStringLiteral("photo-24mp.jpg"));
    vf::bench::makePhoto(QSize(6000, 4000)).save(photo, "JPEG", 90);
    // Three rounds, each on homes of its own: a cold pair, then a warm one.
    constexpr int kRounds = 3;
    std::vector<qint64> colds;
    std::vector<qint64> warms;
    std::vector<double> firstRuns;
    std::vector<double> floors;
    for (int round = 1; round <= kRounds; ++round) {
        const QString suffix = QString::number(round);
        const QString sourceHome = bench.dir.filePath(QStringLiteral("source-home-") + suffix);
        const QString displayHome = bench.dir.filePath(QStringLiteral("display-home-") + suffix);
        std::printf("round %d\n", round);
        const FloorRun floorRun = runFloorProcess(bench, photo);
        if (floorRun.firstMs < 0 || floorRun.floorMs < 0) {
            std::printf("the floor could not be measured\n");
            return 1;
        }
        std::printf("floor: %.1f ms (the first run of its process %.1f ms)\n", floorRun.floorMs,
                    floorRun.firstMs);
        firstRuns.push_back(floorRun.firstMs);
        floors.push_back(floorRun.floorMs);
        const qint64 cold = runPair(bench, sourceHome, displayHome, folder, "cold");
        if (cold < 0) {
            return 1;
        }
        const qint64 warm = runPair(bench, sourceHome, displayHome, folder, "warm (disk)");
        if (warm < 0) {
            return 1;
        }
        colds.push_back(cold);
        warms.push_back(warm);
    }
    auto list = [](const auto& values) {
        QStringList parts;
        for (const auto v : values) {
            parts << QString::number(v);
        }
        return parts.join(QLatin1Char(' '));
    };
    auto median = [](auto values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double floor = median(floors);
    std::printf(
        "floor: TurboJPEG decode, scale to %d, encode at %d, decode: %.1f ms (median of %d, each "
        "the second run of a new process just before a round's cold pair; its first runs %.1f "
        "ms)\n",
        kFloorEdge, kFloorQuality, floor, kRounds, median(firstRuns));
    std::printf("floor ms: %s (first runs: %s)\n", qPrintable(list(floors)),
                qPrintable(list(firstRuns)));
    std::printf("cold ms: %s  median %lld\n", qPrintable(list(colds)),
                static_cast<long long>(median(colds)));
    std::printf("warm ms: %s  median %lld\n", qPrintable(list(warms)),
                static_cast<long long>(median(warms)));
    std::printf("ratio: cold %.2f x the floor, warm %.2f x (medians)\n",
                double(median(colds)) / floor, double(median(warms)) / floor);
    return 0;
}
