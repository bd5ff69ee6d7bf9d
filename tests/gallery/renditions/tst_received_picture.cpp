#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <thread>

#include "app/gallery/renditions/jpeg_completeness.h"
#include "app/gallery/renditions/received_picture.h"

using namespace vf;

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, format);
}

quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(crc32Of(type + data), crc.data());
    return out + type + data + crc;
}

// The signature and header of a PNG of side × side pixels in one bit per
// pixel, greyscale.
QByteArray pngHead(int side) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(side), header.data());
    qToBigEndian<quint32>(static_cast<quint32>(side), header.data() + 4);
    header[8] = 1;  // bit depth
    header[9] = 0;  // greyscale
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
}

// A complete, valid black PNG of side × side pixels: some ten kilobytes on
// the wire for pixels that take over a gigabyte once decoded for a screen.
QByteArray pixelBomb(int side) {
    const QByteArray row(1 + (side + 7) / 8, '\0');  // filter byte, then the bits
    // qCompress writes zlib data after a four-byte length of its own.
    const QByteArray pixels = qCompress(row.repeated(side), 9).mid(4);
    return pngHead(side) + pngChunk("IDAT", pixels) + pngChunk("IEND", {});
}

// A JPEG whose APP1 segment holds a whole small JPEG (its own end marker
// included), as cameras embed a thumbnail, in front of the picture.
QByteArray withEmbeddedThumbnail(const QByteArray& jpeg) {
    const QByteArray thumbnail = picture(16, 16, "JPEG");
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(thumbnail.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(thumbnail);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace

class TestReceivedPicture : public QObject {
    Q_OBJECT
  private slots:
    void decodedWithinItsEdge_data();
    void decodedWithinItsEdge();
    void replyCapFitsTheLargestRendition();
    void thumbnailsBesideADisplayPictureLeaveItDecodable();
    void preparingTheDecoderLeavesDecodesAsTheyWere();
};

void TestReceivedPicture::decodedWithinItsEdge_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QSize>("decoded");  // invalid: refused
    // The pixel bombs are black; every other picture is dark cyan.
    QTest::addColumn<bool>("black");
    const QByteArray huge = picture(5600, 5600);
    QTest::newRow("5600 x 5600 for 3840: scaled") << huge << 3840 << QSize(3840, 3840) << false;
    QTest::newRow("5600 x 5600 for 2560: refused") << huge << 2560 << QSize() << false;
    QTest::newRow("5600 x 5600 for 1920: refused") << huge << 1920 << QSize() << false;
    QTest::newRow("5600 x 5600 as a thumbnail: refused") << huge << 256 << QSize() << false;
    QTest::newRow("a display picture at its edge")
        << picture(1920, 1280, "JPEG") << 1920 << QSize(1920, 1280) << false;
    QTest::newRow("smaller than the edge: as it is")
        << picture(640, 480, "JPEG") << 1920 << QSize(640, 480) << false;
    QTest::newRow("above the edge, within twice: fitted")
        << picture(3000, 1000, "JPEG") << 1920 << QSize(1920, 640) << false;
    QTest::newRow("twice the edge: fitted") << picture(512, 100) << 256 << QSize(256, 50) << false;
    QTest::newRow("one pixel beyond twice the edge")
        << picture(513, 100) << 256 << QSize() << false;
    QTest::newRow("a thin strip keeps one row")
        << picture(3840, 1) << 1920 << QSize(1920, 1) << false;
    // The same kind of file, small enough: it is a picture.
    QTest::newRow("a black PNG of 4,000 x 4,000 for 3840: scaled")
        << pixelBomb(4000) << 3840 << QSize(3840, 3840) << true;
    QTest::newRow("a pixel bomb of 20,000 x 20,000")
        << pixelBomb(20000) << 3840 << QSize() << false;
    QTest::newRow("a header that claims 100,000 x 100,000")
        << pngHead(100000) << 3840 << QSize() << false;
    QTest::newRow("not a picture")
        << QByteArray("{\"message\":\"no\"}") << 1920 << QSize() << false;
    QTest::newRow("nothing") << QByteArray() << 1920 << QSize() << false;
    // Cut off while it was sent: not shown half decoded.
    const QByteArray jpeg = picture(640, 480, "JPEG");
    QTest::newRow("a JPEG cut in half") << jpeg.left(jpeg.size() / 2) << 1920 << QSize() << false;
    QTest::newRow("a JPEG without its end marker") << jpeg.chopped(2) << 1920 << QSize() << false;
    QTest::newRow("a JPEG cut off, its embedded thumbnail whole")
        << withEmbeddedThumbnail(jpeg).chopped(jpeg.size() / 3) << 1920 << QSize() << false;
    QTest::newRow("a JPEG with an embedded thumbnail")
        << withEmbeddedThumbnail(jpeg) << 1920 << QSize(640, 480) << false;
    QTest::newRow("a JPEG with bytes after its end")
        << jpeg + QByteArray(300, '\x5A') << 1920 << QSize(640, 480) << false;
}

void TestReceivedPicture::decodedWithinItsEdge() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, edge);
    QFETCH(QSize, decoded);
    QFETCH(bool, black);
    const QImage image = decodeReceivedPicture(bytes, edge);
    if (!decoded.isValid()) {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size(), decoded);
    // The picture's own colour (JPEG shifts it a little), or the bomb's black:
    // a picture left unwritten would read as black too.
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor cyan(Qt::darkCyan);
    const bool nearCyan = qAbs(middle.red() - cyan.red()) <= 8 &&
                          qAbs(middle.green() - cyan.green()) <= 8 &&
                          qAbs(middle.blue() - cyan.blue()) <= 8;
    QVERIFY2(black ? middle == QColor(Qt::black) : nearCyan, qPrintable(middle.name()));
}

// The cap on a picture reply takes the largest JPEG of a picture of that
// edge: one of noise at the highest quality.
void TestReceivedPicture::replyCapFitsTheLargestRendition() {
    for (const int edge : {256, 1280}) {
        QImage noise(edge, edge, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < edge; ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < edge; ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (seed >> 8);
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&buffer, "JPEG", 100));
        QVERIFY2(jpeg.size() <= receivedPictureMaxBytes(edge), qPrintable(QString::number(edge)));
    }
}

// Thumbnails and display pictures are decoded on several workers at once:
// the small limit of a thumbnail never refuses the display picture beside it.
void TestReceivedPicture::thumbnailsBesideADisplayPictureLeaveItDecodable() {
    const QByteArray display = picture(1920, 1280, "JPEG");
    const QByteArray thumbnail = picture(256, 171, "JPEG");
    std::atomic<bool> done = false;
    std::thread thumbnails([&] {
        while (!done) {
            decodeReceivedPicture(thumbnail, 256);
        }
    });
    int failed = 0;
    for (int i = 0; i < 60; ++i) {
        failed += decodeReceivedPicture(display, 1920).isNull() ? 1 : 0;
    }
    done = true;
    thumbnails.join();
    QCOMPARE(failed, 0);
}

// The decoder's preparation runs once for the process, on a worker, beside
// the first downloads: the pictures decoded meanwhile decode, and the
// readers' allocation limit is Qt's own again once it is done.
void TestReceivedPicture::preparingTheDecoderLeavesDecodesAsTheyWere() {
    const int limit = QImageReader::allocationLimit();
    const QByteArray display = picture(1920, 1280, "JPEG");
    QFuture<BackgroundOutcome<bool>> prepared = prepareReceivedPictureDecoder();
    int failed = 0;
    for (int i = 0; i < 20; ++i) {
        failed += decodeReceivedPicture(display, 1920).isNull() ? 1 : 0;
    }
    prepared.waitForFinished();
    QVERIFY(prepared.result().take());
    QCOMPARE(failed, 0);
    QCOMPARE(QImageReader::allocationLimit(), limit);
}

QTEST_GUILESS_MAIN(TestReceivedPicture)
#include "tst_received_picture.moc"
