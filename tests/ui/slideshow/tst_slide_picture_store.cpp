#include <QImage>
#include <QTest>

#include "app/ui/slideshow/slide_picture_store.h"

using namespace vf;

namespace {

// A picture of `kib` KiB (32-bit pixels, 256 to a KiB).
QImage pictureOf(int kib) {
    QImage image(256, kib, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* text : list) {
        out << QString::fromLatin1(text);
    }
    return out;
}

}  // namespace

// The slides' decoded pictures stay within the start-up's byte limit and
// within the count of slides around the one shown.
class TestSlidePictureStore : public QObject {
    Q_OBJECT
  private slots:
    void keepsWithinItsLimits_data();
    void keepsWithinItsLimits();
    void clearForgetsTheBytes();
    void aPictureDecodedAcrossAClearIsDropped();
};

void TestSlidePictureStore::keepsWithinItsLimits_data() {
    QTest::addColumn<qint64>("limitKib");
    // Pictures put in order, as "key:KiB".
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("all fit") << qint64(100) << texts({"a:40", "b:40"}) << texts({"a", "b"});
    QTest::newRow("the oldest go once over the bytes")
        << qint64(100) << texts({"a:40", "b:40", "c:40"}) << texts({"b", "c"});
    QTest::newRow("exactly at the limit stays")
        << qint64(100) << texts({"a:50", "b:50"}) << texts({"a", "b"});
    QTest::newRow("a picture larger than the limit stays alone")
        << qint64(100) << texts({"a:10", "b:300"}) << texts({"b"});
    QTest::newRow("a replaced picture counts once and is the newest")
        << qint64(100) << texts({"a:40", "b:40", "a:40", "c:40"}) << texts({"a", "c"});
    QTest::newRow("the count limit holds under a large byte limit") << qint64(1 << 20) <<
        [] {
            QStringList keys;
            for (int i = 0; i < SlidePictureStore::kLimit + 2; ++i) {
                keys << QStringLiteral("k%1:1").arg(i);
            }
            return keys;
        }() <<
        [] {
            QStringList keys;
            for (int i = 2; i < SlidePictureStore::kLimit + 2; ++i) {
                keys << QStringLiteral("k%1").arg(i);
            }
            return keys;
        }();
}

void TestSlidePictureStore::keepsWithinItsLimits() {
    QFETCH(qint64, limitKib);
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, kept);
    SlidePictureStore store(limitKib * 1024);
    QStringList keys;
    for (const QString& entry : inserted) {
        const QString key = entry.section(QLatin1Char(':'), 0, 0);
        store.insert(key, pictureOf(entry.section(QLatin1Char(':'), 1).toInt()));
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    QStringList present;
    for (const QString& key : keys) {
        if (store.contains(key)) {
            present << key;
            QVERIFY(!store.imageOfDigest(SlidePictureStore::digestOf(key)).isNull());
        }
    }
    QCOMPARE(present, kept);
}

void TestSlidePictureStore::clearForgetsTheBytes() {
    SlidePictureStore store(100 * 1024);
    store.insert(QStringLiteral("a"), pictureOf(90));
    store.clear();
    // Nothing of the cleared picture is counted against the next ones.
    store.insert(QStringLiteral("b"), pictureOf(50));
    store.insert(QStringLiteral("c"), pictureOf(50));
    QVERIFY(store.contains(QStringLiteral("b")));
    QVERIFY(store.contains(QStringLiteral("c")));
    QVERIFY(!store.contains(QStringLiteral("a")));
}

// A decode that started before the show's end finishes after it: its
// picture belongs to nothing on screen any more.
void TestSlidePictureStore::aPictureDecodedAcrossAClearIsDropped() {
    SlidePictureStore store;
    const quint64 before = store.generation();
    store.clear();
    store.insertOfGeneration(before, QStringLiteral("late"), pictureOf(1));
    QVERIFY(!store.contains(QStringLiteral("late")));
    store.insertOfGeneration(store.generation(), QStringLiteral("current"), pictureOf(1));
    QVERIFY(store.contains(QStringLiteral("current")));
}

QTEST_GUILESS_MAIN(TestSlidePictureStore)
#include "tst_slide_picture_store.moc"
