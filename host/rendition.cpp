#include "host/rendition.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <memory>

#include <turbojpeg.h>

#include "app/base/large_pages.h"

namespace vf::host {

namespace {

constexpr quint16 kOrientationTag = 274;
constexpr quint16 kTypeShort = 3;
constexpr quint16 kTypeLong = 4;
// An APP1 segment holds at most 65,533 bytes of payload.
constexpr qint64 kMaxSegmentPayload = 65533;
// A JPEG file keeps its EXIF block in the first segments; stop looking
// after this many.
constexpr int kMaxSegmentsScanned = 64;

// Gives `length` bytes at `offset` of a file or block (fewer at its end).
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

quint16 u16At(const QByteArray& bytes, qint64 offset, bool bigEndian) {
    const auto b0 = static_cast<quint8>(bytes[offset]);
    const auto b1 = static_cast<quint8>(bytes[offset + 1]);
    return bigEndian ? quint16((b0 << 8) | b1) : quint16((b1 << 8) | b0);
}

quint32 u32At(const QByteArray& bytes, qint64 offset, bool bigEndian) {
    const quint32 first = u16At(bytes, offset, bigEndian);
    const quint32 second = u16At(bytes, offset + 2, bigEndian);
    return bigEndian ? (first << 16) | second : (second << 16) | first;
}

// Orientation from a TIFF structure (byte-order mark, 42, offset of the
// first directory): the first directory's tag 274, or 1.
int orientationFromTiff(const ReadAt& readAt) {
    const QByteArray header = readAt(0, 8);
    if (header.size() < 8) {
        return 1;
    }
    bool bigEndian = false;
    if (header.startsWith("MM")) {
        bigEndian = true;
    } else if (!header.startsWith("II")) {
        return 1;
    }
    if (u16At(header, 2, bigEndian) != 42) {
        return 1;
    }
    const qint64 directory = u32At(header, 4, bigEndian);
    const QByteArray countBytes = readAt(directory, 2);
    if (countBytes.size() < 2) {
        return 1;
    }
    const int entries = u16At(countBytes, 0, bigEndian);
    const QByteArray table = readAt(directory + 2, qint64(entries) * 12);
    for (qint64 entry = 0; entry + 12 <= table.size(); entry += 12) {
        if (u16At(table, entry, bigEndian) != kOrientationTag) {
            continue;
        }
        const quint16 type = u16At(table, entry + 2, bigEndian);
        const quint32 count = u32At(table, entry + 4, bigEndian);
        if (count != 1) {
            return 1;  // a list of values is not an orientation
        }
        if (type == kTypeShort) {
            return u16At(table, entry + 8, bigEndian);
        }
        if (type == kTypeLong) {
            return int(u32At(table, entry + 8, bigEndian) & 0xFFFF);
        }
        return 1;
    }
    return 1;
}

bool isTiffStart(const QByteArray& bytes) {
    return bytes.startsWith(QByteArrayLiteral("II*\0")) ||
           bytes.startsWith(QByteArrayLiteral("MM\0*"));
}

bool isJpegStart(const QByteArray& bytes) {
    return bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8;
}

// The orientation in the first EXIF block (an APP1 segment starting with
// "Exif\0\0") of a JPEG file, or 1. Walks the segments from just after the
// start marker and stops where the image data begins.
int orientationFromJpeg(const ReadAt& readAt) {
    qint64 offset = 2;
    for (int scanned = 0; scanned < kMaxSegmentsScanned; ++scanned) {
        const QByteArray header = readAt(offset, 4);
        if (header.size() < 2 || quint8(header[0]) != 0xFF) {
            return 1;
        }
        const quint8 marker = quint8(header[1]);
        if (marker == 0xFF) {  // fill byte
            offset += 1;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            offset += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || header.size() < 4) {
            return 1;  // image data or end: no metadata after this point
        }
        const qint64 length = (quint8(header[2]) << 8) | quint8(header[3]);
        if (length < 2) {
            return 1;
        }
        if (marker == 0xE1) {
            const QByteArray payload = readAt(offset + 4, std::min(length - 2, kMaxSegmentPayload));
            if (payload.startsWith(QByteArrayLiteral("Exif\0\0"))) {
                return orientationFromTiff([&](qint64 at, qint64 count) {
                    return at < 0 ? QByteArray() : payload.mid(6 + at, count);
                });
            }
        }
        offset += 2 + length;
    }
    return 1;
}

int orientationOf(const ReadAt& readAt) {
    const QByteArray start = readAt(0, 4);
    if (isTiffStart(start)) {
        return orientationFromTiff(readAt);
    }
    if (isJpegStart(start)) {
        return orientationFromJpeg(readAt);
    }
    return 1;
}

}  // namespace

QString formatStepFailure(const QString& step, quint32 code) {
    return step + QStringLiteral(" failed (0x") + QString::number(code, 16).toUpper() +
           QLatin1Char(')');
}

QString invalidImagePathText() {
    return QStringLiteral("The image path is not valid UTF-8.");
}

int exifOrientationOf(const QByteArray& fileStart) {
    return orientationOf([&](qint64 offset, qint64 length) {
        return offset < 0 ? QByteArray() : fileStart.mid(offset, length);
    });
}

int readExifOrientation(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    return orientationOf([&](qint64 offset, qint64 length) {
        return offset >= 0 && file.seek(offset) ? file.read(length) : QByteArray();
    });
}

QSize orientedSize(QSize stored, int orientation) {
    return orientationSwapsSides(orientation) ? stored.transposed() : stored;
}

QSize renditionSize(QSize oriented, int maxEdge) {
    const int target = std::max(maxEdge, 1);
    const int longer = std::max(oriented.width(), oriented.height());
    if (longer <= target) {
        return oriented;
    }
    const double scale = double(target) / double(longer);
    // The sides are positive, so adding a half and truncating rounds half
    // up; clang-tidy's concern, negative values, cannot arise.
    // NOLINTBEGIN(bugprone-incorrect-roundings)
    const int width = std::max(1, int(oriented.width() * scale + 0.5));
    const int height = std::max(1, int(oriented.height() * scale + 0.5));
    // NOLINTEND(bugprone-incorrect-roundings)
    return {width, height};
}

QImage applyExifOrientation(const QImage& stored, int orientation) {
    switch (orientation) {
        case 2:
            return stored.mirrored(true, false);
        case 3:
            return stored.mirrored(true, true);
        case 4:
            return stored.mirrored(false, true);
        case 5:
            return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return stored.transformed(QTransform().rotate(90));
        case 7:
            return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
        case 8:
            return stored.transformed(QTransform().rotate(270));
        default:
            return stored;
    }
}

RenditionOutcome qtJpegRendition(const QString& path, int maxEdge, int quality) {
    auto failed = [](const char* step, quint32 code) {
        return RenditionOutcome{{}, formatStepFailure(QString::fromLatin1(step), code)};
    };
    if (path.isEmpty()) {
        return RenditionOutcome{{}, invalidImagePathText()};
    }

    QImageReader reader(path);
    // The orientation is read and applied here, by the rules above.
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        return failed("Image decode", quint32(reader.error()));
    }
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        return failed("Image size lookup", quint32(reader.error()));
    }
    const int orientation = readExifOrientation(path);
    const QSize target = renditionSize(orientedSize(stored, orientation), maxEdge);
    // The decoder works on the stored picture: ask it for the target size
    // before the picture is turned.
    const QSize storedTarget = orientedSize(target, orientation);
    if (storedTarget != stored) {
        reader.setScaledSize(storedTarget);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return failed("Image frame decode", quint32(reader.error()));
    }
    if (image.size() != storedTarget) {
        image = image.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull()) {
            return failed("Image resize", 0);
        }
    }
    if (orientation >= 2 && orientation <= 8) {
        image = applyExifOrientation(image, orientation);
        if (image.isNull()) {
            return failed("EXIF orientation transform", 0);
        }
    }
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            return failed("JPEG pixel conversion", 0);
        }
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return failed("JPEG memory stream creation", 0);
    }
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    writer.setQuality(std::clamp(quality, 1, 100));
    if (!writer.write(image)) {
        return failed("JPEG encode", quint32(writer.error()));
    }
    buffer.close();
    if (bytes.isEmpty() || bytes.size() > qsizetype(0xFFFFFFFFu)) {
        return failed("JPEG size lookup", 0);
    }
    return RenditionOutcome{std::move(bytes), {}};
}

namespace {

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

TurboHandle turboHandle(tjhandle handle) {
    return TurboHandle(handle, &tjDestroy);
}

// The pixel layout of QImage::Format_RGB32 in memory on this machine.
constexpr int kRgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

// The smallest of the decoder's reductions (never an enlargement) that still
// gives at least the wanted size; the full size when none does.
tjscalingfactor reductionFor(QSize stored, QSize wanted) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    qint64 bestArea = qint64(stored.width()) * stored.height();
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) {
            continue;
        }
        const int w = TJSCALED(stored.width(), f);
        const int h = TJSCALED(stored.height(), f);
        const qint64 area = qint64(w) * h;
        if (w >= wanted.width() && h >= wanted.height() && area < bestArea) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

std::optional<QByteArray> turboJpegRendition(const QByteArray& file, int maxEdge, int quality) {
    if (!isJpegStart(file)) {
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
    const auto size = static_cast<unsigned long>(file.size());
    const TurboHandle decoder = turboHandle(tjInitDecompress());
    if (!decoder) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling,
                            &colourspace) != 0 ||
        width <= 0 || height <= 0 || colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        return std::nullopt;
    }
    const QSize stored(width, height);
    const int orientation = exifOrientationOf(file);
    const QSize target = renditionSize(orientedSize(stored, orientation), maxEdge);
    // The decoder works on the stored picture: it is asked for the target
    // size before the picture is turned.
    const QSize storedTarget = orientedSize(target, orientation);
    const tjscalingfactor reduction = reductionFor(stored, storedTarget);
    // A grey photo stays grey, as Qt's reader and writer keep it.
    const bool grey = colourspace == TJCS_GRAY;
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    const int pixelFormat = grey ? TJPF_GRAY : kRgb32PixelFormat;
    QImage image =
        vf::largePageImage(QSize(TJSCALED(width, reduction), TJSCALED(height, reduction)), format);
    if (image.isNull() ||
        tjDecompress2(decoder.get(), data, size, image.bits(), image.width(),
                      int(image.bytesPerLine()), image.height(), pixelFormat, 0) != 0) {
        // Damaged data, or only a warning: Qt's reader decides what to make of it.
        return std::nullopt;
    }
    if (image.size() != storedTarget) {
        image = image.scaled(storedTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (orientation >= 2 && orientation <= 8) {
        image = applyExifOrientation(image, orientation);
    }
    if (image.isNull()) {
        return std::nullopt;
    }
    if (image.format() != format) {
        image = image.convertToFormat(format);
    }

    const TurboHandle encoder = turboHandle(tjInitCompress());
    if (!encoder) {
        return std::nullopt;
    }
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    const int failed =
        tjCompress2(encoder.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                    image.height(), pixelFormat, &encoded, &encodedSize,
                    grey ? TJSAMP_GRAY : TJSAMP_420, std::clamp(quality, 1, 100), 0);
    std::optional<QByteArray> bytes;
    if (failed == 0 && encoded && encodedSize > 0 && encodedSize <= 0xFFFFFFFFul) {
        bytes = QByteArray(reinterpret_cast<const char*>(encoded), qsizetype(encodedSize));
    }
    tjFree(encoded);
    return bytes;
}

RenditionOutcome createJpegRendition(const QString& path, int maxEdge, int quality) {
    if (path.isEmpty()) {
        return RenditionOutcome{{}, invalidImagePathText()};
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && isJpegStart(file.peek(2))) {
        // Read into large pages: a photo's file is megabytes of fresh memory.
        const qint64 size = file.size();
        const vf::LargePageBuffer buffer(size > 0 ? std::size_t(size) : 0);
        const qint64 read =
            buffer.data() ? file.read(reinterpret_cast<char*>(buffer.data()), size) : -1;
        if (read > 0) {
            // A file that changed meanwhile fails to decode here, and Qt's
            // reader below reads it afresh.
            const QByteArray bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()), read);
            if (std::optional<QByteArray> jpeg = turboJpegRendition(bytes, maxEdge, quality)) {
                return RenditionOutcome{std::move(*jpeg), {}};
            }
        }
    }
    // Other formats, and what TurboJPEG cannot read: Qt's reader, which also
    // names the failing step.
    return qtJpegRendition(path, maxEdge, quality);
}

}  // namespace vf::host
