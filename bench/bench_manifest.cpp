// A show of 10,000 photos across a veth pair between two network namespaces
// of its own (root): the milliseconds from the display's accept to
// "RECEIVE manifest complete", the per-page p50 and p95 of the item list,
// and the source's availability check of the 10,000 files; then the floor:
// one bare HTTPS round trip per page (the median of five to the source's
// health route on the connection the show keeps, once the list is
// complete, times the pages), and the ratio to it. Prints numbers only.
#include <QBuffer>
#include <QFile>
#include <QTest>

#include "app/identity/security_identity.h"
#include "bench/show_bench.h"
#include "tests/support/netns.h"

using namespace vf;
using namespace vf::bench::show;

int main(int argc, char** argv) {
    if (isSideInvocation(argc, argv)) {
        return runSide(argc, argv);
    }
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.setUp()) {
        return 1;
    }
    constexpr int kItems = 10000;
    const QString folder = bench.dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    for (int i = 0; i < kItems; ++i) {
        QFile file(
            QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
    }

    test::child::ChildSide display(
        *bench.display, bench.displaySide(bench.dir.filePath(QStringLiteral("display-home")),
                                          QStringLiteral("manifest")));
    if (display.waitFor(QStringLiteral("READY"), 20000) < 0) {
        std::printf("the display did not start\n%s\n", qPrintable(display.output()));
        return 1;
    }
    test::child::ChildSide source(
        *bench.source, bench.sourceSide(bench.dir.filePath(QStringLiteral("source-home")), folder));
    if (display.waitFor(QStringLiteral("RECEIVE manifest complete"), 150000) < 0) {
        std::printf("the item list did not complete\n%s\n%s\n",
                    qPrintable(source.output().right(3000)),
                    qPrintable(display.output().right(3000)));
        return 1;
    }
    const std::vector<qint64> complete =
        elapsedOf(display, QStringLiteral("RECEIVE manifest complete"));
    const std::vector<qint64> accept =
        elapsedOf(display, QStringLiteral("RECEIVE accept completed"));
    std::vector<qint64> pages = elapsedOf(display, QStringLiteral("RECEIVE manifest page"));
    std::vector<qint64> perPage;
    qint64 previous = 0;
    for (const qint64 at : pages) {
        perPage.push_back(at - previous);
        previous = at;
    }
    display.waitFor(QStringLiteral("ROUNDTRIP"), 20000, kRoundTrips);
    std::vector<double> trips = roundTripsOf(display);
    source.waitFor(QStringLiteral("PREP availability completed"), 5000);
    const std::vector<qint64> availability =
        elapsedOf(source, QStringLiteral("PREP availability completed"));
    std::printf("items: %d, pages: %zu\n", kItems, pages.size());
    std::printf("accept: %lld ms\n", static_cast<long long>(accept.empty() ? -1 : accept.front()));
    std::printf("accept to RECEIVE manifest complete: %lld ms\n",
                static_cast<long long>(complete.empty() ? -1 : complete.front()));
    std::printf("per page: p50 %lld ms, p95 %lld ms\n",
                static_cast<long long>(percentile(perPage, 0.5)),
                static_cast<long long>(percentile(perPage, 0.95)));
    std::printf("source availability check of %d files: %lld ms\n", kItems,
                static_cast<long long>(availability.empty() ? -1 : availability.front()));
    if (trips.empty() || complete.empty() || accept.empty()) {
        std::printf("floor: no round trips measured\n");
        return 1;
    }
    std::sort(trips.begin(), trips.end());
    const double trip = trips[trips.size() / 2];
    const double floorMs = trip * double(pages.size());
    std::printf(
        "floor: one HTTPS round trip per page, %.2f ms x %zu pages = %.1f ms; "
        "accept to complete / floor %.2f, per page p50 / round trip %.2f\n",
        trip, pages.size(), floorMs, double(complete.front()) / floorMs,
        double(percentile(perPage, 0.5)) / trip);
    return 0;
}
