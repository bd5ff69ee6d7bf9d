#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "host/rendition.h"
#include "tests/support/exif_jpeg.h"
#include "tests/support/rendition_photos.h"

using namespace vf::host;

namespace {

QByteArray encode(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage gradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::darkCyan);
    g.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), g);
    return image;
}

enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

QColor colourNear(const QImage& image, Corner corner) {
    const int inset = 10;
    const int x = (corner == TopLeft || corner == BottomLeft) ? inset : image.width() - 1 - inset;
    const int y = (corner == TopLeft || corner == TopRight) ? inset : image.height() - 1 - inset;
    return image.pixelColor(x, y);
}

bool isRed(const QColor& c) {
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}
bool isBlue(const QColor& c) {
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}

// White with a red marker in the top-left and a blue one in the top-right
// corner, each a quarter of the sides.
QImage markers(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int w = std::max(1, size.width() / 4);
    const int h = std::max(1, size.height() / 4);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(size.width() - w, 0, w, h, Qt::blue);
    painter.end();
    return image.convertToFormat(format);
}

// "red", "blue" or "other" for each corner, in the order of `Corner`.
QStringList cornerColours(const QImage& image) {
    QStringList colours;
    for (const Corner corner : {TopLeft, TopRight, BottomLeft, BottomRight}) {
        const QColor c = colourNear(image, corner);
        colours << QString::fromLatin1(isRed(c) ? "red" : isBlue(c) ? "blue" : "other");
    }
    return colours;
}

}  // namespace

class TestRendition : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
    void cornerMarkersFollowTheOrientation_data();
    void cornerMarkersFollowTheOrientation();
    void exifOrientation_data();
    void exifOrientation();
    void failures_data();
    void failures();
    void alphaIsDroppedAndQualityApplies();
    void turboJpegAndQtGiveTheSameRendition_data();
    void turboJpegAndQtGiveTheSameRendition();
    void jpegFilesTurboJpegDeclinesGoThroughQt_data();
    void jpegFilesTurboJpegDeclinesGoThroughQt();

  private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    QTemporaryDir dir_;
};

QString TestRendition::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void TestRendition::initTestCase() {
    // Damaged JPEG files are read on purpose; the reader's complaints about
    // them are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg.warning=false"));
    QVERIFY(dir_.isValid());
    const QByteArray photo = encode(gradient({4000, 3000}), "JPEG");
    writeFile(QStringLiteral("4000x3000.jpg"), photo);
    writeFile(QStringLiteral("4000x3000-o6.jpg"), vf::test::withExifOrientation(photo, 6));
    writeFile(QStringLiteral("3000x4.jpg"), encode(gradient({3000, 4}), "JPEG"));
    writeFile(QStringLiteral("200x100.jpg"), encode(gradient({200, 100}), "JPEG"));
    writeFile(QStringLiteral("1000x1000.png"), encode(gradient({1000, 1000}), "PNG"));
    writeFile(QStringLiteral("notes.jpg"), QByteArrayLiteral("a text file, not a picture\n"));
}

void TestRendition::sizes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("maxEdge");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("4000x3000 at 1280") << "4000x3000.jpg" << 1280 << QSize(1280, 960);
    QTest::newRow("4000x3000 at 256") << "4000x3000.jpg" << 256 << QSize(256, 192);
    QTest::newRow("orientation 6 at 1000") << "4000x3000-o6.jpg" << 1000 << QSize(750, 1000);
    QTest::newRow("3000x4 at 300: height stays 1") << "3000x4.jpg" << 300 << QSize(300, 1);
    QTest::newRow("small picture not enlarged") << "200x100.jpg" << 256 << QSize(200, 100);
    QTest::newRow("longer side equal to the edge") << "1000x1000.png" << 1000 << QSize(1000, 1000);
}

void TestRendition::sizes() {
    QFETCH(QString, file);
    QFETCH(int, maxEdge);
    QFETCH(QSize, expected);
    const RenditionOutcome outcome = createJpegRendition(dir_.filePath(file), maxEdge, 85);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    QVERIFY(outcome.jpeg.startsWith("\xFF\xD8"));
    const QImage decoded = QImage::fromData(outcome.jpeg, "JPEG");
    QCOMPARE(decoded.size(), expected);
}

void TestRendition::cornerMarkersFollowTheOrientation_data() {
    QTest::addColumn<int>("orientation");  // 0: no EXIF block
    QTest::addColumn<int>("redCorner");    // where the stored top-left marker ends up
    QTest::addColumn<int>("blueCorner");   // where the stored top-right marker ends up
    QTest::newRow("none") << 0 << int(TopLeft) << int(TopRight);
    QTest::newRow("1") << 1 << int(TopLeft) << int(TopRight);
    QTest::newRow("2 flip horizontally") << 2 << int(TopRight) << int(TopLeft);
    QTest::newRow("3 rotate 180") << 3 << int(BottomRight) << int(BottomLeft);
    QTest::newRow("4 flip vertically") << 4 << int(BottomLeft) << int(BottomRight);
    QTest::newRow("5 rotate 90, flip") << 5 << int(TopLeft) << int(BottomLeft);
    QTest::newRow("6 rotate 90") << 6 << int(TopRight) << int(BottomRight);
    QTest::newRow("7 rotate 270, flip") << 7 << int(BottomRight) << int(TopRight);
    QTest::newRow("8 rotate 270") << 8 << int(BottomLeft) << int(TopLeft);
    QTest::newRow("9 is not turned") << 9 << int(TopLeft) << int(TopRight);
}

void TestRendition::cornerMarkersFollowTheOrientation() {
    QFETCH(int, orientation);
    QFETCH(int, redCorner);
    QFETCH(int, blueCorner);
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::white);
    QPainter painter(&stored);
    painter.fillRect(0, 0, 40, 40, Qt::red);
    painter.fillRect(360, 0, 40, 40, Qt::blue);
    painter.end();
    QByteArray jpeg = encode(stored, "JPEG", 95);
    if (orientation != 0) {
        jpeg = vf::test::withExifOrientation(jpeg, quint32(orientation));
    }
    const QString path = writeFile(QStringLiteral("markers-%1.jpg").arg(orientation), jpeg);

    // An edge of 200 halves the picture, so the scaled decode is covered too.
    const RenditionOutcome outcome = createJpegRendition(path, 200, 95);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    const QImage out = QImage::fromData(outcome.jpeg, "JPEG");
    const bool turned = orientation >= 5 && orientation <= 8;
    QCOMPARE(out.size(), turned ? QSize(100, 200) : QSize(200, 100));
    QVERIFY2(isRed(colourNear(out, Corner(redCorner))),
             qPrintable(colourNear(out, Corner(redCorner)).name()));
    QVERIFY2(isBlue(colourNear(out, Corner(blueCorner))),
             qPrintable(colourNear(out, Corner(blueCorner)).name()));
}

void TestRendition::exifOrientation_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    const QByteArray jpeg = encode(gradient({16, 16}), "JPEG");  // starts with a JFIF block
    using vf::test::withExifOrientation;
    QTest::newRow("no EXIF block") << jpeg << 1;
    QTest::newRow("SHORT, big-endian") << withExifOrientation(jpeg, 6) << 6;
    QTest::newRow("SHORT, little-endian") << withExifOrientation(jpeg, 3, 3, false) << 3;
    QTest::newRow("LONG: low 16 bits") << withExifOrientation(jpeg, 0x00010006, 4) << 6;
    QTest::newRow("LONG, little-endian") << withExifOrientation(jpeg, 8, 4, false) << 8;
    QTest::newRow("signed SHORT counts as 1") << withExifOrientation(jpeg, 6, 8) << 1;
    QTest::newRow("two values count as 1") << withExifOrientation(jpeg, 6, 3, true, 2) << 1;
    QTest::newRow("9 is read as it is") << withExifOrientation(jpeg, 9) << 9;

    // The EXIF block after the JFIF block and an XMP block, as cameras write it.
    const QByteArray xmpPayload = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/");
    QByteArray xmp = QByteArrayLiteral("\xFF\xE1");
    vf::test::appendU16(xmp, quint16(xmpPayload.size() + 2), true);
    xmp += xmpPayload;
    const QByteArray exifSegment = withExifOrientation(QByteArrayLiteral("\xFF\xD8"), 5).mid(2);
    const int afterJfif = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    QTest::newRow("after JFIF and XMP blocks")
        << jpeg.left(afterJfif) + xmp + exifSegment + jpeg.mid(afterJfif) << 5;
    // An EXIF block after the image data starts is not looked at.
    QTest::newRow("nothing after the image data")
        << QByteArrayLiteral("\xFF\xD8\xFF\xDA\x00\x02") + exifSegment << 1;
    QTest::newRow("TIFF file") << vf::test::tiffWithOrientation(8, 3, false) << 8;
    QTest::newRow("truncated EXIF block") << withExifOrientation(jpeg, 6).left(30) << 1;
    QTest::newRow("PNG") << encode(gradient({8, 8}), "PNG") << 1;
}

void TestRendition::exifOrientation() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QCOMPARE(exifOrientationOf(bytes), expected);
    QCOMPARE(readExifOrientation(writeFile(QStringLiteral("exif.bin"), bytes)), expected);
}

void TestRendition::failures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty path") << QString() << "The image path is not valid UTF-8.";
    // Qt's reader errors: 1 file not found, 3 unsupported format.
    QTest::newRow("text file") << "notes.jpg"
                               << "Image decode failed (0x3)";
    QTest::newRow("missing file") << "missing.jpg"
                                  << "Image decode failed (0x1)";
}

void TestRendition::failures() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const RenditionOutcome outcome =
        createJpegRendition(path.isEmpty() ? path : dir_.filePath(path), 256, 75);
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.jpeg.isEmpty());
    QCOMPARE(outcome.error, expected);
}

void TestRendition::alphaIsDroppedAndQualityApplies() {
    QImage withAlpha(300, 300, QImage::Format_ARGB32);
    withAlpha.fill(QColor(0, 0, 255, 40));
    QPainter painter(&withAlpha);
    painter.fillRect(0, 0, 150, 300, QColor(255, 0, 0, 255));
    painter.end();
    const QString path = writeFile(QStringLiteral("alpha.png"), encode(withAlpha, "PNG"));

    const RenditionOutcome fine = createJpegRendition(path, 300, 95);
    const RenditionOutcome coarse = createJpegRendition(path, 300, 5);
    QVERIFY2(fine.ok() && coarse.ok(), qPrintable(fine.error + coarse.error));
    const QImage out = QImage::fromData(fine.jpeg, "JPEG");
    QVERIFY(!out.hasAlphaChannel());
    QVERIFY(isRed(colourNear(out, TopLeft)));
    // The colour of the translucent half is kept, without its alpha.
    QVERIFY(isBlue(colourNear(out, TopRight)));
    QVERIFY(coarse.jpeg.size() < fine.jpeg.size());
}

void TestRendition::turboJpegAndQtGiveTheSameRendition_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");  // 0: no EXIF block
    QTest::addColumn<int>("maxEdge");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("grey");
    QTest::newRow("4000x3000 at 1280") << QSize(4000, 3000) << 0 << 1280 << 85 << false;
    QTest::newRow("4000x3000 at 256") << QSize(4000, 3000) << 0 << 256 << 75 << false;
    QTest::newRow("orientation 6 at 1000") << QSize(4000, 3000) << 6 << 1000 << 85 << false;
    QTest::newRow("3000x4 at 300") << QSize(3000, 4) << 0 << 300 << 85 << false;
    QTest::newRow("no exact reduction: 400x200 at 130")
        << QSize(400, 200) << 0 << 130 << 85 << false;
    QTest::newRow("kept: 200x100 at 256") << QSize(200, 100) << 0 << 256 << 85 << false;
    QTest::newRow("kept: 1000x1000 at 1000") << QSize(1000, 1000) << 0 << 1000 << 40 << false;
    QTest::newRow("grey, orientation 3") << QSize(800, 600) << 3 << 256 << 85 << true;
    QTest::newRow("orientation 9 is not turned") << QSize(400, 200) << 9 << 200 << 85 << false;
    for (int orientation = 2; orientation <= 8; ++orientation) {
        QTest::addRow("orientation %d at 200", orientation)
            << QSize(400, 200) << orientation << 200 << 95 << false;
    }
}

void TestRendition::turboJpegAndQtGiveTheSameRendition() {
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(int, maxEdge);
    QFETCH(int, quality);
    QFETCH(bool, grey);
    QByteArray jpeg = encode(
        markers(stored, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32), "JPEG", 95);
    if (orientation != 0) {
        jpeg = vf::test::withExifOrientation(jpeg, quint32(orientation));
    }
    const QString path = writeFile(QStringLiteral("compare.jpg"), jpeg);

    const std::optional<QByteArray> turbo = turboJpegRendition(jpeg, maxEdge, quality);
    const RenditionOutcome qt = qtJpegRendition(path, maxEdge, quality);
    QVERIFY(turbo);
    QVERIFY2(qt.ok(), qPrintable(qt.error));
    const QImage fromTurbo = QImage::fromData(*turbo, "JPEG");
    const QImage fromQt = QImage::fromData(qt.jpeg, "JPEG");
    QCOMPARE(fromTurbo.size(), fromQt.size());
    QCOMPARE(vf::test::jpegQuality(*turbo), std::optional<int>(quality));
    if (std::min(fromQt.width(), fromQt.height()) >= 100) {
        QCOMPARE(cornerColours(fromTurbo), cornerColours(fromQt));
        QVERIFY(cornerColours(fromQt).contains(QStringLiteral("red")) || grey);
    }
    // JPEG files take the TurboJPEG road.
    const RenditionOutcome chosen = createJpegRendition(path, maxEdge, quality);
    QVERIFY2(chosen.ok(), qPrintable(chosen.error));
    QCOMPARE(chosen.jpeg, *turbo);
}

void TestRendition::jpegFilesTurboJpegDeclinesGoThroughQt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PNG") << encode(gradient({300, 200}), "PNG");
    QTest::newRow("text") << QByteArrayLiteral("a text file, not a picture\n");
    QTest::newRow("JPEG start, then nothing") << QByteArrayLiteral("\xFF\xD8\xFF\xD9");
    QTest::newRow("JPEG header only") << encode(gradient({300, 200}), "JPEG").left(400);
}

void TestRendition::jpegFilesTurboJpegDeclinesGoThroughQt() {
    QFETCH(QByteArray, bytes);
    QCOMPARE(turboJpegRendition(bytes, 100, 85), std::nullopt);
    const QString path = writeFile(QStringLiteral("declined.bin"), bytes);
    const RenditionOutcome chosen = createJpegRendition(path, 100, 85);
    const RenditionOutcome qt = qtJpegRendition(path, 100, 85);
    QCOMPARE(chosen.error, qt.error);
    QCOMPARE(chosen.jpeg, qt.jpeg);
}

QTEST_GUILESS_MAIN(TestRendition)
#include "tst_rendition.moc"
