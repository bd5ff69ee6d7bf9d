#include "app/gallery/renditions/received_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace vf {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Megabytes for a picture of side × side pixels at eight bytes a pixel (the
// widest format a reader decodes into), rounded up.
int allocationLimitMb(int side) {
    const qint64 bytes = qint64(side) * side * 8;
    return static_cast<int>((bytes + kMiB - 1) / kMiB);
}

}  // namespace

qint64 receivedPictureMaxBytes(int edge) {
    const qint64 side = std::max(edge, 1);
    return side * side * 3 + kMiB;
}

int receivedPictureMaxSide(int edge) {
    return 2 * std::max(edge, 1);
}

QImage decodeReceivedPicture(const QByteArray& bytes, int edge) {
    if (edge < 1) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const int maxSide = receivedPictureMaxSide(edge);
    // Refuses in the decoder too, should a format's header and its data
    // disagree about the size.
    reader.setAllocationLimit(allocationLimitMb(maxSide));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || std::max(size.width(), size.height()) > maxSide) {
        return {};
    }
    if (size.width() > edge || size.height() > edge) {
        QSize fitted = size.scaled(edge, edge, Qt::KeepAspectRatio);
        reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

}  // namespace vf
