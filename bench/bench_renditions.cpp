// Milliseconds per JPEG rendition of a 24-megapixel photo, through the
// host's rendition path and, in the same run, the floor: TurboJPEG alone
// reading the file, decoding it at its reduction, scaling, turning it as
// its EXIF orientation says and encoding (bench/turbo_floor.h). A bare
// QImageReader scaled read plus QImageWriter, which the path beats, is
// printed beside them as the Qt peer. The photos are made here: one plain,
// one with an EXIF orientation block written by this program (Qt's JPEG
// writer writes none). Prints one line per case and whether the rendition
// path stays within 1.2 times the floor; exits 1 when it does not.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/turbo_floor.h"
#include "host/rendition.h"
#include "tests/support/exif_jpeg.h"

namespace {

constexpr int kRuns = 7;
constexpr double kAllowedRatio = 1.2;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
double millisecondsOf(Work work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    std::printf("making a 6000 x 4000 test photo...\n");
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        vf::bench::makePhoto({6000, 4000}).save(&buffer, "JPEG", 92);
    }
    struct Photo {
        const char* name;
        QString path;
        bool quarterTurn;
    };
    const std::vector<Photo> photos = {
        {"24MP", dir.filePath(QStringLiteral("photo.jpg")), false},
        {"24MP, EXIF orientation 6", dir.filePath(QStringLiteral("photo-o6.jpg")), true},
    };
    for (const auto& [name, path, turned] : photos) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(path.endsWith(QStringLiteral("-o6.jpg")) ? vf::test::withExifOrientation(jpeg, 6)
                                                            : jpeg);
    }
    std::printf("photo: %.1f MB, %d runs per case, median ms per rendition\n\n",
                double(jpeg.size()) / 1e6, kRuns);

    struct Target {
        int edge;
        int quality;
    };
    const std::vector<Target> targets = {{256, 75}, {1920, 85}, {3840, 85}};
    bool allWithin = true;
    std::printf("%-26s %6s %8s %12s %9s %7s %9s %9s\n", "photo", "edge", "quality", "rendition",
                "floor", "ratio", "Qt peer", "ratio");
    for (const Photo& photo : photos) {
        for (const Target& t : targets) {
            // Warm up caches and plug-ins, and check that both give the same size.
            const auto outcome = vf::host::createJpegRendition(photo.path, t.edge, t.quality);
            QByteArray floorBytes;
            vf::bench::turboRenditionMs(photo.path, t.edge, t.quality, photo.quarterTurn,
                                        &floorBytes);
            const QByteArray peerBytes = vf::bench::bareRendition(photo.path, t.edge, t.quality);
            const QSize made = QImage::fromData(outcome.jpeg).size();
            if (!outcome.ok() || made != QImage::fromData(floorBytes).size() ||
                made != QImage::fromData(peerBytes).size()) {
                std::fprintf(stderr, "rendition, floor and peer differ: %s\n",
                             qPrintable(outcome.error));
                return 2;
            }
            std::vector<double> rendition, floor, peer;
            for (int run = 0; run < kRuns; ++run) {
                rendition.push_back(millisecondsOf(
                    [&] { vf::host::createJpegRendition(photo.path, t.edge, t.quality); }));
                floor.push_back(
                    vf::bench::turboRenditionMs(photo.path, t.edge, t.quality, photo.quarterTurn));
                peer.push_back(millisecondsOf(
                    [&] { vf::bench::bareRendition(photo.path, t.edge, t.quality); }));
            }
            const double r = median(rendition);
            const double f = median(floor);
            const double p = median(peer);
            const double ratio = r / f;
            allWithin = allWithin && ratio <= kAllowedRatio;
            std::printf("%-26s %6d %8d %12.1f %9.1f %7.3f %9.1f %9.3f\n", photo.name, t.edge,
                        t.quality, r, f, ratio, p, r / p);
        }
    }
    std::printf("\nrendition path within %.1f x the TurboJPEG floor: %s\n", kAllowedRatio,
                allWithin ? "yes" : "NO");
    return allWithin ? 0 : 1;
}
