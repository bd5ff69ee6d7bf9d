#include "app/gallery/renditions/jpeg_completeness.h"

namespace vf {

namespace {

constexpr quint8 kMarker = 0xFF;
constexpr quint8 kStartOfImage = 0xD8;
constexpr quint8 kEndOfImage = 0xD9;
constexpr quint8 kStartOfScan = 0xDA;

quint8 byteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint8>(bytes[at]);
}

// Markers without a length: TEM and the restart markers.
bool standsAlone(quint8 marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

bool isTruncatedJpeg(const QByteArray& bytes) {
    if (bytes.size() < 2 || byteAt(bytes, 0) != kMarker || byteAt(bytes, 1) != kStartOfImage) {
        return false;
    }
    qsizetype at = 2;
    while (true) {
        if (at >= bytes.size() || byteAt(bytes, at) != kMarker) {
            return true;  // cut off, or no marker where one must be
        }
        while (at < bytes.size() && byteAt(bytes, at) == kMarker) {
            ++at;  // fill bytes
        }
        if (at >= bytes.size()) {
            return true;
        }
        const quint8 marker = byteAt(bytes, at);
        ++at;
        if (marker == kEndOfImage) {
            return true;  // an end before any picture
        }
        if (standsAlone(marker)) {
            continue;
        }
        if (at + 2 > bytes.size()) {
            return true;
        }
        const qsizetype length = (qsizetype(byteAt(bytes, at)) << 8) | byteAt(bytes, at + 1);
        if (length < 2 || at + length > bytes.size()) {
            return true;
        }
        at += length;
        if (marker == kStartOfScan) {
            break;
        }
    }
    // In the scan's data every 0xFF of the picture is followed by 0x00 or a
    // restart marker, so the first end marker is the picture's end.
    const char end[] = {char(kMarker), char(kEndOfImage)};
    return bytes.indexOf(QByteArrayView(end, 2), at) < 0;
}

}  // namespace vf
