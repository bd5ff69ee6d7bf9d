#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSize>
#include <array>
#include <optional>

// Photos made at test time for the rendition tests and benchmarks, and a
// reader of the JPEG quality a file was encoded at. Header-only, so the
// benchmarks can use it without the test library.
namespace vf::test {

// A picture with a red marker in its top-left corner (a tenth of each side)
// on a grey-blue field, so a test can tell which way up it is.
inline QImage markedPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(70, 90, 120));
    QPainter painter(&image);
    painter.fillRect(0, 0, std::max(1, size.width() / 10), std::max(1, size.height() / 10),
                     Qt::red);
    painter.end();
    return image;
}

inline QByteArray encodeJpeg(const QImage& image, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// True when the pixel is clearly red (JPEG blurs edges, so look inside).
inline bool isRed(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The libjpeg quality (1..100) whose luminance table the file carries; none
// when no quality gives that table.
inline std::optional<int> jpegQuality(const QByteArray& jpeg) {
    static constexpr std::array<int, 64> kLuminance{
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // The order the table is stored in (zig-zag) does not matter for the
    // comparison of sorted values, so compare as multisets.
    for (qsizetype at = 2; at + 4 < jpeg.size();) {
        if (quint8(jpeg[at]) != 0xFF) {
            return std::nullopt;
        }
        const quint8 marker = quint8(jpeg[at + 1]);
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (marker == 0xDB && length >= 67 && (quint8(jpeg[at + 4]) & 0x0F) == 0) {
            std::array<int, 64> stored{};
            for (int i = 0; i < 64; ++i) {
                stored[i] = quint8(jpeg[at + 5 + i]);
            }
            std::sort(stored.begin(), stored.end());
            for (int quality = 1; quality <= 100; ++quality) {
                const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
                std::array<int, 64> expected{};
                for (int i = 0; i < 64; ++i) {
                    expected[i] = std::clamp((kLuminance[i] * scale + 50) / 100, 1, 255);
                }
                std::sort(expected.begin(), expected.end());
                if (expected == stored) {
                    return quality;
                }
            }
            return std::nullopt;
        }
        if (marker == 0xDA) {
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace vf::test
