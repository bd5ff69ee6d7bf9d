#pragma once

// The floor of a first display picture, measured in the benchmark's own
// run: TurboJPEG alone decoding the photo at the smallest reduction not
// below the edge, scaling to it, encoding at quality 85 and decoding the
// result, as the display decodes it.

#include <turbojpeg.h>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <vector>

namespace vf::bench {

constexpr int kFloorRuns = 5;
constexpr int kFloorEdge = 1920;
constexpr int kFloorQuality = 85;

// The floor's work, by TurboJPEG alone: the photo decoded at the smallest
// reduction not below the edge, scaled to it, encoded, and the result
// decoded as the display decodes it. Milliseconds; -1 when a step fails.
inline double turboFloorMs(const QByteArray& file) {
    QElapsedTimer timer;
    timer.start();
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    double ms = -1;
    if (tjDecompressHeader3(decoder, data, file.size(), &width, &height, &subsampling,
                            &colourspace) == 0) {
        const double scale = double(kFloorEdge) / std::max(width, height);
        const QSize target(int(width * scale + 0.5), int(height * scale + 0.5));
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
        QImage decoded(TJSCALED(width, chosen), TJSCALED(height, chosen), QImage::Format_RGB32);
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        if (tjDecompress2(decoder, data, file.size(), decoded.bits(), decoded.width(),
                          int(decoded.bytesPerLine()), decoded.height(), TJPF_BGRX, 0) == 0) {
            const QImage scaled =
                decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (tjCompress2(encoder, scaled.constBits(), scaled.width(), int(scaled.bytesPerLine()),
                            scaled.height(), TJPF_BGRX, &jpeg, &jpegSize, TJSAMP_420, kFloorQuality,
                            0) == 0) {
                QImage shown(scaled.size(), QImage::Format_RGB32);
                if (tjDecompress2(decoder, jpeg, jpegSize, shown.bits(), shown.width(),
                                  int(shown.bytesPerLine()), shown.height(), TJPF_BGRX, 0) == 0) {
                    ms = double(timer.nsecsElapsed()) / 1e6;
                }
            }
        }
        tjFree(jpeg);
    }
    tjDestroy(encoder);
    tjDestroy(decoder);
    return ms;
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
