#include "app/gallery/renditions/received_picture.h"

#include "app/base/large_pages.h"
#include "app/gallery/renditions/jpeg_completeness.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QThreadPool>
#include <algorithm>
#include <mutex>
#include <set>

namespace vf {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Megabytes for a picture of side × side pixels at eight bytes a pixel (the
// widest format a reader decodes into), rounded up.
int allocationLimitMb(int side) {
    const qint64 bytes = qint64(side) * side * 8;
    return static_cast<int>((bytes + kMiB - 1) / kMiB);
}

// The image readers' allocation limit is one for the whole process, and
// pictures are decoded on several workers at once: while decodes run, the
// limit is the largest of theirs, so a thumbnail's small limit never fails
// a display picture decoded beside it; after the last one Qt's own limit is
// back.
class AllocationLimitScope {
  public:
    explicit AllocationLimitScope(int mb) : mb_(mb) {
        const std::lock_guard lock(mutex());
        if (running().empty()) {
            outside() = QImageReader::allocationLimit();
        }
        running().insert(mb_);
        QImageReader::setAllocationLimit(*running().rbegin());
    }
    ~AllocationLimitScope() {
        const std::lock_guard lock(mutex());
        running().erase(running().find(mb_));
        QImageReader::setAllocationLimit(running().empty() ? outside() : *running().rbegin());
    }
    AllocationLimitScope(const AllocationLimitScope&) = delete;
    AllocationLimitScope& operator=(const AllocationLimitScope&) = delete;

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::multiset<int>& running() {
        static std::multiset<int> limits;
        return limits;
    }
    static int& outside() {
        static int limit = 0;
        return limit;
    }
    int mb_;
};

}  // namespace

qint64 receivedPictureMaxBytes(int edge) {
    const qint64 side = std::max(edge, 1);
    return side * side * 3 + kMiB;
}

int receivedPictureMaxSide(int edge) {
    return 2 * std::max(edge, 1);
}

QImage decodeReceivedPicture(const QByteArray& bytes, int edge) {
    // A picture cut off is not shown half.
    if (edge < 1 || isTruncatedJpeg(bytes)) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const int maxSide = receivedPictureMaxSide(edge);
    // Refuses in the decoder too, should a format's header and its data
    // disagree about the size.
    const AllocationLimitScope limit(allocationLimitMb(maxSide));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || std::max(size.width(), size.height()) > maxSide) {
        return {};
    }
    if (size.width() > edge || size.height() > edge) {
        QSize fitted = size.scaled(edge, edge, Qt::KeepAspectRatio);
        reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
        return reader.read();
    }
    // Decoded into large pages, which the reader fills when the picture has
    // the size and format its header gives (else it makes its own).
    QImage image = largePageImage(size, reader.imageFormat());
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

QFuture<BackgroundOutcome<bool>> prepareReceivedPictureDecoder() {
    static const QFuture<BackgroundOutcome<bool>> prepared =
        startInBackground(*QThreadPool::globalInstance(), [] {
            // A small JPEG made and read back loads the plugin; the pictures
            // are dropped. A plain reader: the readers' shared allocation
            // limit stays as it is for the decodes running beside it.
            QImage tiny(8, 8, QImage::Format_RGB32);
            tiny.fill(Qt::gray);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, QByteArrayLiteral("jpeg")).write(tiny);
            buffer.close();
            buffer.open(QIODevice::ReadOnly);
            return !QImageReader(&buffer, QByteArrayLiteral("jpeg")).read().isNull();
        });
    return prepared;
}

}  // namespace vf
