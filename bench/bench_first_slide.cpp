// Milliseconds from the create request of a show to the first display
// picture received and decoded on the display, across a veth pair between
// two network namespaces of its own (root): one 24-megapixel JPEG, the
// display's window 1920 x 1080 at ratio 1 (edge 1920). A cold run (new
// processes, empty caches and rendition folder), then a warm run (new
// processes on the same folders: the source's disk cache), each followed by
// a hot request of the same picture (the source's memory). Prints the parts:
// the source's availability check, the create round trip, the first
// thumbnail and the first display picture. Prints numbers only.
#include <QTest>

#include "app/core/identity/security_identity.h"
#include "bench/bench_photos.h"
#include "bench/show_bench.h"
#include "tests/support/netns.h"

using namespace vf;
using namespace vf::bench::show;

namespace {

bool runPair(Bench& bench, const QString& sourceHome, const QString& displayHome,
             const QString& folder, const char* label) {
    test::child::ChildSide display(*bench.display,
                                   bench.displaySide(displayHome, QStringLiteral("first-slide")));
    if (display.waitFor(QStringLiteral("READY"), 20000) < 0) {
        std::printf("%s: the display did not start\n%s\n", label, qPrintable(display.output()));
        return false;
    }
    test::child::ChildSide source(*bench.source, bench.sourceSide(sourceHome, folder));
    if (display.waitFor(QStringLiteral("RUN DONE"), 120000) < 0 ||
        source.waitFor(QStringLiteral("SOURCE DONE"), 20000) < 0) {
        std::printf("%s: the show did not run\n%s\n%s\n", label, qPrintable(source.output()),
                    qPrintable(display.output()));
        return false;
    }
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
    std::printf("  availability          %lld ms\n",
                static_cast<long long>(availability.empty() ? -1 : availability.front()));
    std::printf("  create round trip     %lld ms (display accepted after %lld ms)\n",
                static_cast<long long>(ready - create), static_cast<long long>(accepted - create));
    std::printf("  first thumbnail       %lld ms after the accept\n",
                static_cast<long long>(thumb - accepted));
    std::printf("  first display picture %lld ms after the thumbnail\n",
                static_cast<long long>(picture - thumb));
    std::printf("  source's first rendition: %s in %s ms\n", qPrintable(warm.captured(1)),
                qPrintable(warm.captured(2)));
    std::printf("  hot request (source memory) %lld ms\n", static_cast<long long>(hot - hotStart));
    std::printf("  %s\n", qPrintable(decoded.match(display.output()).captured(0)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runSide(argc, argv);
    }
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp()) {
        return 1;
    }
    const QString folder = bench.dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    vf::bench::makePhoto(QSize(6000, 4000))
        .save(QDir(folder).filePath(QStringLiteral("photo-24mp.jpg")), "JPEG", 90);
    const QString sourceHome = bench.dir.filePath(QStringLiteral("source-home"));
    const QString displayHome = bench.dir.filePath(QStringLiteral("display-home"));
    if (!runPair(bench, sourceHome, displayHome, folder, "cold")) {
        return 1;
    }
    if (!runPair(bench, sourceHome, displayHome, folder, "warm (disk)")) {
        return 1;
    }
    return 0;
}
