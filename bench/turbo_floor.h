#pragma once

// Floors measured in a benchmark's own run, by TurboJPEG alone: a rendition
// (the photo decoded at the smallest reduction not below the edge, scaled
// to it, encoded), and the first display picture (a rendition at edge 1920,
// quality 85, and the result decoded, as the display decodes it).

#include <turbojpeg.h>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "app/base/large_pages.h"

namespace vf::bench {

constexpr int kFloorRuns = 5;
constexpr int kFloorEdge = 1920;
constexpr int kFloorQuality = 85;

// TurboJPEG alone making a JPEG of the photo at the long edge and quality:
// the photo decoded at the smallest reduction not below the edge, scaled to
// it, turned a quarter clockwise when `quarterTurn` (a photo whose EXIF
// orientation is 6, turned as the rendition path turns it), encoded with
// 4:2:0 chroma. Empty when a step fails.
inline QByteArray turboRendition(const QByteArray& file, int edge, int quality,
                                 bool quarterTurn = false) {
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    QByteArray result;
    if (tjDecompressHeader3(decoder, data, file.size(), &width, &height, &subsampling,
                            &colourspace) == 0) {
        const double scale = std::min(1.0, double(edge) / std::max(width, height));
        const QSize target(std::max(1, int(width * scale + 0.5)),
                           std::max(1, int(height * scale + 0.5)));
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        tjscalingfactor chosen{1, 1};
        for (int i = 0; i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num <= f.denom && TJSCALED(width, f) >= target.width() &&
                TJSCALED(height, f) >= target.height() &&
                TJSCALED(width, f) < TJSCALED(width, chosen)) {
                chosen = f;
            }
        }
        // Fresh memory in huge pages, as the rendition path takes it: 4 KiB
        // page faults would otherwise be part of the floor.
        QImage decoded = vf::largePageImage(
            QSize(TJSCALED(width, chosen), TJSCALED(height, chosen)), QImage::Format_RGB32);
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        if (tjDecompress2(decoder, data, file.size(), decoded.bits(), decoded.width(),
                          int(decoded.bytesPerLine()), decoded.height(), TJPF_BGRX, 0) == 0) {
            QImage scaled = decoded.size() == target ? decoded
                                                     : decoded.scaled(target, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation);
            if (quarterTurn) {
                scaled = scaled.transformed(QTransform().rotate(90));
            }
            if (tjCompress2(encoder, scaled.constBits(), scaled.width(), int(scaled.bytesPerLine()),
                            scaled.height(), TJPF_BGRX, &jpeg, &jpegSize, TJSAMP_420, quality,
                            0) == 0) {
                result = QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(jpegSize));
            }
        }
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    tjDestroy(decoder);
    return result;
}

// The floor of a first display picture: the TurboJPEG rendition at the
// floor's edge and quality, and the result decoded as the display decodes
// it. Milliseconds; -1 when a step fails.
inline double turboFloorMs(const QByteArray& file) {
    QElapsedTimer timer;
    timer.start();
    const QByteArray jpeg = turboRendition(file, kFloorEdge, kFloorQuality);
    if (jpeg.isEmpty()) {
        return -1;
    }
    tjhandle decoder = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    double ms = -1;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    if (tjDecompressHeader3(decoder, data, jpeg.size(), &width, &height, &subsampling,
                            &colourspace) == 0) {
        QImage shown(width, height, QImage::Format_RGB32);
        if (tjDecompress2(decoder, data, jpeg.size(), shown.bits(), shown.width(),
                          int(shown.bytesPerLine()), shown.height(), TJPF_BGRX, 0) == 0) {
            ms = double(timer.nsecsElapsed()) / 1e6;
        }
    }
    tjDestroy(decoder);
    return ms;
}

// The floor of a rendition of the photo's file: the file read (into huge
// pages, as the rendition path reads it), then the TurboJPEG rendition.
// Milliseconds; the JPEG in `made` when given.
inline double turboRenditionMs(const QString& path, int edge, int quality, bool quarterTurn,
                               QByteArray* made = nullptr) {
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const qint64 size = file.size();
    const vf::LargePageBuffer buffer(size > 0 ? std::size_t(size) : 0);
    const qint64 read =
        buffer.data() ? file.read(reinterpret_cast<char*>(buffer.data()), size) : -1;
    if (read <= 0) {
        return -1;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()), read);
    const QByteArray jpeg = turboRendition(bytes, edge, quality, quarterTurn);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (made) {
        *made = jpeg;
    }
    return jpeg.isEmpty() ? -1 : ms;
}

struct Floor {
    double firstMs = -1;  // the first run of this process
    double medianMs = -1;
};

inline Floor turboFloor(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::vector<double> runs;
    for (int i = 0; i < kFloorRuns; ++i) {
        runs.push_back(turboFloorMs(bytes));
    }
    Floor floor;
    floor.firstMs = runs.front();
    std::sort(runs.begin(), runs.end());
    floor.medianMs = runs[runs.size() / 2];
    return floor;
}

}  // namespace vf::bench
