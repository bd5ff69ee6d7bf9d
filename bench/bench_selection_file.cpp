// Writes a gallery library whose working selection holds <count> photos
// into <support folder> (as the program's support folder holds it) and
// prints, for bench/bench_selection.sh, the file's size and the floor of
// loading it: the JSON library alone parsing the file (a plain load), and
// beside it the library's own decode into items. Numbers only.
//
//   bench_selection_file <count> <support folder>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/library/library_codec.h"
#include "app/library/library_file.h"
#include "bench/bench_photos.h"

using namespace vf;
using vf::bench::photo;

namespace {

double medianMs(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <count> <support folder>\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QList<GalleryItem> selection;
    selection.reserve(count);
    for (int i = 0; i < count; ++i) {
        selection << photo(i / 500, i);
    }
    const QByteArray document =
        encodeGalleryLibrary(selection, DateTime::nowLocal(), QList<RecentAlbum>{});
    QDir().mkpath(folder);
    const LibraryPaths paths = libraryPathsIn(folder);
    const auto disk = diskLibraryFileSystem();
    disk->writeAndFlush(paths.tmp(), document);
    replaceLibraryFile(*disk, paths);

    const QByteArray read = disk->readAll(paths.file);
    std::vector<double> plain;
    std::vector<double> decode;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const nlohmann::json parsed = nlohmann::json::parse(read.constBegin(), read.constEnd());
        plain.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!parsed.is_object()) {
            return 1;
        }
        t.restart();
        const DecodedLibrary decoded = decodeGalleryLibrary(read);
        decode.push_back(double(t.nsecsElapsed()) / 1e6);
        if (decoded.workingItems.size() != count) {
            std::fprintf(stderr, "decoded %lld photos\n",
                         static_cast<long long>(decoded.workingItems.size()));
            return 1;
        }
    }
    std::printf("file_bytes %lld\n", static_cast<long long>(document.size()));
    std::printf("plain_load_ms %.1f\n", medianMs(plain));
    std::printf("library_decode_ms %.1f\n", medianMs(decode));
    return 0;
}
