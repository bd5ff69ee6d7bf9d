#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

class QImage;

// JPEG renditions of image files: EXIF orientation applied, the longer side
// reduced to a maximum edge (never enlarged), alpha dropped, JPEG at a given
// quality. Everything here is free of host state and thread-safe, so the
// functions can run on any worker thread (and in any library that links
// QtGui).
namespace vf::host {

// What a rendition produced: the JPEG bytes, or a failure text.
struct RenditionOutcome {
    QByteArray jpeg;  // empty on failure
    QString error;    // empty on success, never empty on failure

    bool ok() const { return error.isEmpty(); }
};

// The text of a step that failed: "<step> failed (0x<code in upper-case hex>)".
QString formatStepFailure(const QString& step, quint32 code);

// The fixed text for a path that cannot name a file.
QString invalidImagePathText();

// EXIF orientation of the file at the path: the value of tag 274 in the
// first EXIF block of a JPEG file (APP1) or in the first directory of a TIFF
// file. A SHORT value is taken as it is, a LONG value by its low 16 bits;
// any other kind, a missing tag, an unreadable file or another format gives 1.
int readExifOrientation(const QString& path);
// The same, over the first bytes of a file.
int exifOrientationOf(const QByteArray& fileStart);

// True for the orientations that turn the picture by 90 or 270 degrees.
inline bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The size of the picture as it is shown: the stored size with width and
// height exchanged for orientations 5 to 8.
QSize orientedSize(QSize stored, int orientation);

// The rendition's size for a picture of the given (oriented) size: when the
// longer side exceeds maxEdge (at least 1), both sides are scaled by
// maxEdge / longer side and rounded half up, each at least 1; otherwise the
// size is kept.
QSize renditionSize(QSize oriented, int maxEdge);

// Applies an EXIF orientation (2 to 8; anything else leaves the picture as
// it is) to a picture in its stored orientation.
QImage applyExifOrientation(const QImage& stored, int orientation);

// Decodes, orients, scales and encodes the file. The decoder is asked for
// the final size directly, so a large photo is never decoded at full size
// when a smaller rendition is wanted. JPEG files go through TurboJPEG;
// other formats, and JPEG files it cannot read, through Qt's reader.
RenditionOutcome createJpegRendition(const QString& path, int maxEdge, int quality);

// The rendition of JPEG file bytes through TurboJPEG: decoded at the
// smallest of its reductions that is not below the target, scaled the rest
// of the way, turned, encoded. Nothing when the bytes are not a JPEG it
// decodes cleanly (other formats, damaged data, CMYK).
std::optional<QByteArray> turboJpegRendition(const QByteArray& file, int maxEdge, int quality);

// The rendition through Qt's image reader and writer, for any format Qt
// reads; a failure names the step.
RenditionOutcome qtJpegRendition(const QString& path, int maxEdge, int quality);

}  // namespace vf::host
