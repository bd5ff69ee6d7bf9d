#include <QSet>
#include <QTest>
#include <algorithm>
#include <numeric>

#include "app/base/app_container.h"
#include "app/session/gallery_session_notifier.h"
#include "app/session/shuffle_order.h"
#include "tests/support/session_builders.h"
#include "tests/support/session_fakes.h"

using namespace vf;

namespace {

QList<int> identity(int n) {
    QList<int> out(n);
    std::iota(out.begin(), out.end(), 0);
    return out;
}

bool isPermutation(QList<int> order, int n) {
    std::sort(order.begin(), order.end());
    return order == identity(n);
}

}  // namespace

class TestShuffleOrder : public QObject {
    Q_OBJECT
  private slots:
    void twoItemsNeverStartInOrderThenAlternate();
    void longerOrdersNeverRepeat_data();
    void longerOrdersNeverRepeat();
    void everyOtherOrderCanComeUp();
    void drawsFromTheGivenSource();
    void tooFewItemsGiveTheIdentity();
    void initialShuffle();
    void applicationNotifierUsesTheSecureSource();
};

void TestShuffleOrder::twoItemsNeverStartInOrderThenAlternate() {
    for (quint64 seed = 0; seed < 64; ++seed) {
        test::SeededRandom random(seed);
        const QList<int> first = newShuffleOrder(2, random, std::nullopt);
        QCOMPARE(first, (QList<int>{1, 0}));
        QList<int> last = first;
        for (int i = 0; i < 4; ++i) {
            const QList<int> next = newShuffleOrder(2, random, last);
            QVERIFY(next != last);
            last = next;
        }
    }
}

void TestShuffleOrder::longerOrdersNeverRepeat_data() {
    QTest::addColumn<int>("n");
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
    QTest::newRow("10") << 10;
}

void TestShuffleOrder::longerOrdersNeverRepeat() {
    QFETCH(int, n);
    for (quint64 seed = 0; seed < 40; ++seed) {
        test::SeededRandom random(seed);
        std::optional<QList<int>> last;
        for (int i = 0; i < 25; ++i) {
            const QList<int> order = newShuffleOrder(n, random, last);
            QVERIFY(isPermutation(order, n));
            QVERIFY(order != identity(n));
            QVERIFY(!last || order != *last);
            last = order;
        }
    }
}

void TestShuffleOrder::everyOtherOrderCanComeUp() {
    // Three items have five orders besides the identity; a real shuffle
    // reaches all of them.
    QSet<QList<int>> seen;
    test::SeededRandom random(5);
    for (int i = 0; i < 300; ++i) {
        seen.insert(newShuffleOrder(3, random, std::nullopt));
    }
    QCOMPARE(seen.size(), 5);
    QVERIFY(!seen.contains(identity(3)));
}

void TestShuffleOrder::drawsFromTheGivenSource() {
    test::SeededRandom a(99), b(99), c(100);
    const QList<int> fromA = newShuffleOrder(20, a, std::nullopt);
    QCOMPARE(newShuffleOrder(20, b, std::nullopt), fromA);
    QVERIFY(a.bytesDrawn() > 0);
    QVERIFY(newShuffleOrder(20, c, std::nullopt) != fromA);
}

void TestShuffleOrder::tooFewItemsGiveTheIdentity() {
    test::SeededRandom random(1);
    QCOMPARE(newShuffleOrder(1, random, std::nullopt), QList<int>{0});
    QCOMPARE(newShuffleOrder(1, random, QList<int>{0}), QList<int>{0});
    QVERIFY(newShuffleOrder(0, random, std::nullopt).isEmpty());
}

void TestShuffleOrder::initialShuffle() {
    GallerySessionNotifier notifier(std::make_shared<test::SeededRandom>(4),
                                    std::make_shared<test::FakeClock>());
    GalleryDisplayState start;
    start.currentIndex = 3;
    start.revision = 2;
    start.orderRevision = 5;

    const GalleryDisplayState s = notifier.applyInitialShuffle(start, 8, true);
    QVERIFY(s.shuffle);
    QCOMPARE(s.currentIndex, 0);
    QCOMPARE(s.revision, qint64(3));
    QCOMPARE(s.orderRevision, qint64(6));
    QVERIFY(isPermutation(s.shuffleOrder, 8));
    QVERIFY(s.shuffleOrder != identity(8));
    QCOMPARE(notifier.lastShuffleOrder(), std::optional<QList<int>>(s.shuffleOrder));

    // A second show's order differs from the one before.
    QVERIFY(notifier.applyInitialShuffle(start, 8, true).shuffleOrder != s.shuffleOrder);

    QCOMPARE(notifier.applyInitialShuffle(start, 8, false), start);
    QCOMPARE(notifier.applyInitialShuffle(start, 1, true), start);
}

void TestShuffleOrder::applicationNotifierUsesTheSecureSource() {
    AppContainer container;
    GallerySessionNotifier& notifier = container.read(gallerySessionProvider);
    QVERIFY(!notifier.state().hasAnyShow());
    const QList<int> first = notifier.newShuffleOrder(6);
    QVERIFY(isPermutation(first, 6));
    QVERIFY(notifier.newShuffleOrder(6) != first);
    QCOMPARE(notifier.displayEdge(), 1920);
    notifier.setDisplayEdge(2000);
    QCOMPARE(notifier.displayEdge(), 2560);
}

QTEST_GUILESS_MAIN(TestShuffleOrder)
#include "tst_shuffle_order.moc"
