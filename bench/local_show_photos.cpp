// Writes the photos of bench/bench_local_show.sh: COUNT photo-like
// 6000 x 4000 JPEGs (quality 90) as FOLDER/photo-<n>.jpg.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "bench/bench_photos.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: local_show_photos FOLDER COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    QDir().mkpath(folder);
    const QImage photo = vf::bench::makePhoto(QSize(6000, 4000));
    const QByteArray bytes = vf::test::encodeJpeg(photo, 90);
    for (int n = 1; n <= count; ++n) {
        QFile file(folder + QStringLiteral("/photo-") + QString::number(n) +
                   QStringLiteral(".jpg"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
