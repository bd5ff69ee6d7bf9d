#pragma once

// Shared by the benchmarks: a photo-like test picture and the bare Qt
// decode-scale-encode that renditions are compared with, and the picked
// photo the gallery library benchmarks fill their libraries with.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

#include "app/library/gallery_item.h"
#include "tests/support/rendition_photos.h"

namespace vf::bench {

// A photo-like picture: smooth colour fields with fine grain, so the JPEG
// decoder does work comparable to a camera's picture.
inline QImage makePhoto(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.5, QColor(220, 180, 120));
    sky.setColorAt(1, QColor(30, 110, 50));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())),
                            random.bounded(20, 400), random.bounded(20, 400));
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(24u)) - 12;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// The floor: what Qt alone does for the same picture, edge and quality.
inline QByteArray bareRendition(const QString& path, int maxEdge, int quality) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const double scale = double(maxEdge) / std::max(shown.width(), shown.height());
    if (scale < 1) {
        const QSize target(std::max(1, int(shown.width() * scale + 0.5)),
                           std::max(1, int(shown.height() * scale + 0.5)));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    return test::encodeJpeg(reader.read(), quality);
}

// The n-th picked photo of a camera folder (trip-<folder>): a desktop file
// with its size and modification time, as a library holds it.
inline GalleryItem photo(int folder, int n) {
    GalleryItem item;
    item.kind = GalleryItemKind::desktopFile;
    item.displayName = QStringLiteral("IMG_%1.jpg").arg(n, 6, 10, QLatin1Char('0'));
    item.path =
        QStringLiteral("/home/user/Pictures/2024/trip-%1/").arg(folder, 3, 10, QLatin1Char('0')) +
        item.displayName;
    item.size = 3'000'000 + n;
    item.modifiedAt = DateTime{1'700'000'000'000'000 + qint64(n) * 1'000'123, true};
    return item;
}

}  // namespace vf::bench
