#include <QTest>

#include "app/base/large_pages.h"

using namespace vf;

// Pictures decoded into large pages must be what an ordinary QImage of the
// same size and format is: the same rows, every byte writable, and the
// memory kept while any copy of the picture lives.
class TestLargePages : public QObject {
    Q_OBJECT
  private slots:
    void imageHasTheRowsOfAnOrdinaryImage_data();
    void imageHasTheRowsOfAnOrdinaryImage();
    void emptyRequestsGiveNothing();
};

void TestLargePages::imageHasTheRowsOfAnOrdinaryImage_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("display picture") << QSize(1920, 1280) << QImage::Format_RGB32;
    QTest::newRow("24 MP at 3/8") << QSize(2250, 1500) << QImage::Format_RGB32;
    // Rows of an odd width are padded to 32 bits.
    QTest::newRow("grey, odd width") << QSize(1001, 7) << QImage::Format_Grayscale8;
    QTest::newRow("one pixel") << QSize(1, 1) << QImage::Format_RGB888;
}

void TestLargePages::imageHasTheRowsOfAnOrdinaryImage() {
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    const QImage ordinary(size, format);
    QImage copy;
    {
        QImage image = largePageImage(size, format);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), format);
        QCOMPARE(image.bytesPerLine(), ordinary.bytesPerLine());
        QCOMPARE(image.sizeInBytes(), ordinary.sizeInBytes());
        // Fresh mapped memory reads as zeros (a picture below a huge page is
        // an ordinary one, whose pixels are not cleared), and its last byte
        // is there to write.
        if (image.sizeInBytes() >= qsizetype(kHugePage)) {
            QCOMPARE(image.constBits()[image.sizeInBytes() - 1], uchar(0));
        }
        image.bits()[image.sizeInBytes() - 1] = 0x5a;
        copy = image;
    }
    // The picture's memory outlives the image it was made for.
    QCOMPARE(copy.constBits()[copy.sizeInBytes() - 1], uchar(0x5a));
}

void TestLargePages::emptyRequestsGiveNothing() {
    QVERIFY(largePageImage(QSize(0, 10), QImage::Format_RGB32).isNull());
    QVERIFY(largePageImage(QSize(10, 10), QImage::Format_Invalid).isNull());
    const LargePageBuffer none(0);
    QCOMPARE(none.data(), nullptr);
    // A buffer handed on leaves nothing behind to free twice.
    LargePageBuffer first(100);
    QVERIFY(first.data());
    LargePageBuffer second(std::move(first));
    QCOMPARE(first.data(), nullptr);
    QVERIFY(second.data());
    second.data()[99] = 1;
}

QTEST_GUILESS_MAIN(TestLargePages)
#include "tst_large_pages.moc"
