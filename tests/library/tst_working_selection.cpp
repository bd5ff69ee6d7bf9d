#include <QSignalSpy>
#include <QTest>

#include "app/library/gallery_library_notifier.h"
#include "app/library/working_selection.h"
#include "tests/library/library_fakes.h"

using namespace vf;
using vf::test::fileItem;

namespace {

QList<GalleryItem> lettered(const QString& letters) {
    QList<GalleryItem> items;
    for (QChar c : letters) {
        items << fileItem(QStringLiteral("/p/") + c);
    }
    return items;
}

QString lettersOf(const QList<GalleryItem>& items) {
    QString letters;
    for (const GalleryItem& item : items) {
        letters += item.path->back();
    }
    return letters;
}

}  // namespace

class TestWorkingSelection : public QObject {
    Q_OBJECT
  private slots:
    void move_data();
    void move();
    void firstOccurrenceWins();
    void everyCallPublishesAndStampsTheChange();
    void removals();
    void fileTimesAreKeptAsUtc();
};

void TestWorkingSelection::move_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::newRow("0 to 3") << 0 << 3 << QStringLiteral("BCAD");
    QTest::newRow("3 to 0") << 3 << 0 << QStringLiteral("DABC");
    QTest::newRow("1 to 4, the end") << 1 << 4 << QStringLiteral("ACDB");
    QTest::newRow("2 to 2, in place") << 2 << 2 << QStringLiteral("ABCD");
    QTest::newRow("2 to 3, in place") << 2 << 3 << QStringLiteral("ABCD");
}

void TestWorkingSelection::move() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    QCOMPARE(lettersOf(movedItem(lettered(QStringLiteral("ABCD")), from, to)), result);

    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    library.setWorkingSelection(lettered(QStringLiteral("ABCD")));
    library.moveWorkingItem(from, to);
    QCOMPARE(lettersOf(library.state().workingItems), result);
}

void TestWorkingSelection::firstOccurrenceWins() {
    QList<GalleryItem> items = lettered(QStringLiteral("ABAC"));
    items[2].displayName = QStringLiteral("A prime");  // same key as A
    const QList<GalleryItem> kept = uniqueByKey(items);
    QCOMPARE(lettersOf(kept), QStringLiteral("ABC"));
    QCOMPARE(kept.first().displayName, QStringLiteral("A"));
}

void TestWorkingSelection::everyCallPublishesAndStampsTheChange() {
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    QSignalSpy changed(&library, &GalleryLibraryNotifier::changed);
    QList<GalleryItem> items = lettered(QStringLiteral("ABAC"));
    library.setWorkingSelection(items);
    QCOMPARE(lettersOf(library.state().workingItems), QStringLiteral("ABC"));
    QCOMPARE(library.state().modifiedAt, std::optional(f.clock->now()));
    QVERIFY(!library.state().modifiedAt->isUtc);

    f.clock->advance(10);  // within the debounce: no save yet
    library.setWorkingSelection(library.state().workingItems);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(library.state().modifiedAt, std::optional(f.clock->now()));
}

void TestWorkingSelection::removals() {
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    QList<GalleryItem> items = lettered(QStringLiteral("ABCD"));
    library.setWorkingSelection(items);
    library.removeWorkingItemAt(1);
    QCOMPARE(lettersOf(library.state().workingItems), QStringLiteral("ACD"));
    GalleryItem otherC = items.at(2);
    otherC.displayName = QStringLiteral("another name, the same photo");
    library.removeWorkingItem(otherC);
    QCOMPARE(lettersOf(library.state().workingItems), QStringLiteral("AD"));
    library.removeWorkingItem(fileItem(QStringLiteral("/p/Z")));
    QCOMPARE(lettersOf(library.state().workingItems), QStringLiteral("AD"));
}

void TestWorkingSelection::fileTimesAreKeptAsUtc() {
    test::LibraryFixture f;
    GalleryLibraryNotifier& library = f.open();
    GalleryItem local = fileItem(QStringLiteral("/p/a.jpg"));
    local.modifiedAt = local.modifiedAt->toLocal();
    library.setWorkingSelection({local});
    const GalleryItem& kept = library.state().workingItems.first();
    QVERIFY(kept.modifiedAt->isUtc);
    QCOMPARE(galleryItemKey(kept), galleryItemKey(local));
}

QTEST_GUILESS_MAIN(TestWorkingSelection)
#include "tst_working_selection.moc"
