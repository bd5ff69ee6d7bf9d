#pragma once

#include <QByteArray>
#include <QtGlobal>

// Writes EXIF orientation blocks into JPEG bytes, for tests and benchmarks
// (Qt's JPEG writer writes no EXIF block). Header-only, so benchmarks can
// use it without the test library.
namespace vf::test {

inline void appendU16(QByteArray& out, quint16 v, bool bigEndian) {
    if (bigEndian) {
        out.append(char(v >> 8)).append(char(v & 0xFF));
    } else {
        out.append(char(v & 0xFF)).append(char(v >> 8));
    }
}

inline void appendU32(QByteArray& out, quint32 v, bool bigEndian) {
    if (bigEndian) {
        appendU16(out, quint16(v >> 16), true);
        appendU16(out, quint16(v & 0xFFFF), true);
    } else {
        appendU16(out, quint16(v & 0xFFFF), false);
        appendU16(out, quint16(v >> 16), false);
    }
}

// A TIFF structure whose first directory holds one entry: tag 274 with the
// given type, count and value (a SHORT value in the first two bytes of the
// value field, anything else as a 32-bit number).
inline QByteArray tiffWithOrientation(quint32 value, quint16 type = 3, bool bigEndian = true,
                                      quint32 count = 1) {
    QByteArray tiff = bigEndian ? QByteArrayLiteral("MM\0*") : QByteArrayLiteral("II*\0");
    appendU32(tiff, 8, bigEndian);  // first directory right after the header
    appendU16(tiff, 1, bigEndian);  // one entry
    appendU16(tiff, 274, bigEndian);
    appendU16(tiff, type, bigEndian);
    appendU32(tiff, count, bigEndian);
    if (type == 3) {
        appendU16(tiff, quint16(value), bigEndian);
        appendU16(tiff, 0, bigEndian);
    } else {
        appendU32(tiff, value, bigEndian);
    }
    appendU32(tiff, 0, bigEndian);  // no next directory
    return tiff;
}

// The JPEG with an APP1 EXIF block holding the orientation inserted right
// after its start marker.
inline QByteArray withExifOrientation(const QByteArray& jpeg, quint32 value, quint16 type = 3,
                                      bool bigEndian = true, quint32 count = 1) {
    const QByteArray payload =
        QByteArrayLiteral("Exif\0\0") + tiffWithOrientation(value, type, bigEndian, count);
    QByteArray segment = QByteArrayLiteral("\xFF\xE1");
    appendU16(segment, quint16(payload.size() + 2), true);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace vf::test
