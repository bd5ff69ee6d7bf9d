// A photo drawn through rounded corners: the corners it rounds are left
// clear (what is behind shows there), the ones it keeps square and the
// rest of the picture are the photo's, for a covering and a fitted
// picture alike.
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/thumbnails/rounded_image.h"

using namespace vf;

namespace {

constexpr QRgb kPhoto = 0xff3070c0;

QImage drawn(RoundedImage& item) {
    QImage out(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    item.paint(&painter);
    return out;
}

}  // namespace

class TestRoundedImage : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cornersClearWhereRounded_data();
    void cornersClearWhereRounded();
    void missingFileIsAnError();

  private:
    QTemporaryDir dir_;
    QUrl wide_;
};

void TestRoundedImage::initTestCase() {
    QVERIFY(dir_.isValid());
    QImage photo(300, 100, QImage::Format_ARGB32);
    photo.fill(kPhoto);
    const QString path = dir_.filePath(u"wide.png"_qs);
    QVERIFY(photo.save(path));
    wide_ = QUrl::fromLocalFile(path);
}

void TestRoundedImage::cornersClearWhereRounded_data() {
    QTest::addColumn<bool>("cover");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<bool>("bottomRounded");
    // The picture as drawn inside the 120 × 120 item.
    QTest::addColumn<QRect>("picture");
    QTest::newRow("cover, all corners") << true << 16.0 << true << QRect(0, 0, 120, 120);
    QTest::newRow("cover, top corners only") << true << 16.0 << false << QRect(0, 0, 120, 120);
    QTest::newRow("cover, square") << true << 0.0 << true << QRect(0, 0, 120, 120);
    // 300 × 100 fitted: 120 × 40, centred.
    QTest::newRow("fit rounds the picture's own corners")
        << false << 12.0 << true << QRect(0, 40, 120, 40);
    QTest::newRow("radius larger than half the picture")
        << false << 90.0 << true << QRect(0, 40, 120, 40);
}

void TestRoundedImage::cornersClearWhereRounded() {
    QFETCH(bool, cover);
    QFETCH(qreal, radius);
    QFETCH(bool, bottomRounded);
    QFETCH(QRect, picture);
    RoundedImage item;
    item.setSize({120, 120});
    item.setCover(cover);
    item.setRadius(radius);
    item.setBottomLeft(bottomRounded);
    item.setBottomRight(bottomRounded);
    item.setSource(wide_);
    QCOMPARE(item.status(), RoundedImage::Status::Ready);
    QCOMPARE(QSizeF(item.paintedWidth(), item.paintedHeight()), QSizeF(picture.size()));
    const QImage out = drawn(item);
    const auto alpha = [&out](int x, int y) { return qAlpha(out.pixel(x, y)); };
    const bool rounded = radius > 0;
    // The corner pixels of the picture.
    QCOMPARE(alpha(picture.left(), picture.top()) == 0, rounded);
    QCOMPARE(alpha(picture.right(), picture.top()) == 0, rounded);
    QCOMPARE(alpha(picture.left(), picture.bottom()) == 0, rounded && bottomRounded);
    QCOMPARE(alpha(picture.right(), picture.bottom()) == 0, rounded && bottomRounded);
    // The middle is the photo, and nothing is drawn outside the picture.
    QCOMPARE(out.pixel(picture.center()), kPhoto);
    if (picture.top() > 0) {
        QCOMPARE(alpha(60, picture.top() - 2), 0);
        QCOMPARE(alpha(60, picture.bottom() + 2), 0);
    }
}

void TestRoundedImage::missingFileIsAnError() {
    RoundedImage item;
    item.setSize({50, 50});
    item.setSource(QUrl::fromLocalFile(dir_.filePath(u"none.png"_qs)));
    QCOMPARE(item.status(), RoundedImage::Status::Error);
    QCOMPARE(item.paintedWidth(), 0.0);
    item.setSource(QUrl());
    QCOMPARE(item.status(), RoundedImage::Status::Null);
}

QTEST_MAIN(TestRoundedImage)
#include "tst_rounded_image.moc"
