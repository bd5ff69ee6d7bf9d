// The directory behind the thumbnails: an item found by its key among the
// remembered items, then the sources in order; a key that differs from
// every item's key, even by a prefix or a tail, finds none.

#include <QTest>

#include "app/ui/thumbnails/gallery_item_directory.h"

using namespace vf;

namespace {

GalleryItem file(const QString& path, std::optional<qint64> size,
                 std::optional<qint64> modifiedMicros, const QString& name = {}) {
    GalleryItem item;
    item.displayName = name.isEmpty() ? path : name;
    item.path = path;
    item.size = size;
    if (modifiedMicros) {
        item.modifiedAt = DateTime{*modifiedMicros, true};
    }
    return item;
}

GalleryItem asset(const QString& id) {
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.assetId = id;
    return item;
}

// Two photos whose keys overlap: "/p/a.jpg:5" without size or time is
// "file:/p/a.jpg:5:-1:-1", and "/p/a.jpg" of 5 bytes at -1 us is
// "file:/p/a.jpg:5:-1".
QList<GalleryItem> selection() {
    return {file(QStringLiteral("/p/a.jpg"), 5, -1), file(QStringLiteral("/p/a.jpg:5"), {}, {}),
            file(QStringLiteral("/p/b.jpg"), 1024, 1'700'000'000'123'456),
            asset(QStringLiteral("42")), file(QString(), {}, {})};
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class TestGalleryItemDirectory : public QObject {
    Q_OBJECT
  private slots:
    void findsByKey_data();
    void findsByKey();
    void remembersBeforeTheSourcesInOrder();
};

void TestGalleryItemDirectory::findsByKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<int>>("index");  // in selection(); none: not found
    QTest::newRow("size and time")
        << QStringLiteral("file:/p/b.jpg:1024:1700000000123") << std::optional<int>(2);
    QTest::newRow("the shorter of two overlapping")
        << QStringLiteral("file:/p/a.jpg:5:-1") << std::optional<int>(0);
    QTest::newRow("the longer of two overlapping")
        << QStringLiteral("file:/p/a.jpg:5:-1:-1") << std::optional<int>(1);
    QTest::newRow("no path") << QStringLiteral("file::-1:-1") << std::optional<int>(4);
    QTest::newRow("an asset") << QStringLiteral("asset:42") << std::optional<int>(3);
    QTest::newRow("another size") << QStringLiteral("file:/p/b.jpg:1025:1700000000123")
                                  << std::optional<int>();
    QTest::newRow("another time") << QStringLiteral("file:/p/b.jpg:1024:1700000000124")
                                  << std::optional<int>();
    QTest::newRow("a tail too many")
        << QStringLiteral("file:/p/a.jpg:5:-1:-1:-1") << std::optional<int>();
    QTest::newRow("a tail too short") << QStringLiteral("file:/p/a.jpg:5:") << std::optional<int>();
    QTest::newRow("only the path") << QStringLiteral("file:/p/b.jpg") << std::optional<int>();
    QTest::newRow("a path as an asset id")
        << QStringLiteral("asset:/p/a.jpg:5:-1") << std::optional<int>();
    QTest::newRow("an asset id as a path") << QStringLiteral("file:42") << std::optional<int>();
    QTest::newRow("a longer asset id") << QStringLiteral("asset:421") << std::optional<int>();
    QTest::newRow("a shorter asset id") << QStringLiteral("asset:4") << std::optional<int>();
    QTest::newRow("empty") << QString() << std::optional<int>();
}

void TestGalleryItemDirectory::findsByKey() {
    QFETCH(QString, key);
    QFETCH(std::optional<int>, index);
    GalleryItemDirectory directory;
    const QList<GalleryItem> items = selection();
    directory.addSource([items] { return items; });
    const std::optional<GalleryItem> found = directory.find(key);
    QCOMPARE(found.has_value(), index.has_value());
    if (index) {
        QCOMPARE(*found, items.at(*index));
        QCOMPARE(galleryItemKey(*found), key);
    }
}

void TestGalleryItemDirectory::remembersBeforeTheSourcesInOrder() {
    const QString path = QStringLiteral("/p/a.jpg");
    const GalleryItem remembered = file(path, 5, -1, QStringLiteral("remembered"));
    const GalleryItem first = file(path, 5, -1, QStringLiteral("first source"));
    const GalleryItem second = file(path, 5, -1, QStringLiteral("second source"));
    const QString key = galleryItemKey(first);

    GalleryItemDirectory directory;
    directory.addSource([first] { return QList<GalleryItem>{first}; });
    directory.addSource([second] { return QList<GalleryItem>{second}; });
    QCOMPARE(directory.find(key)->displayName, first.displayName);
    directory.remember({remembered});
    QCOMPARE(directory.find(key)->displayName, remembered.displayName);

    GalleryItemDirectory later;
    later.addSource([] { return QList<GalleryItem>{}; });
    later.addSource([second] { return QList<GalleryItem>{second}; });
    QCOMPARE(later.find(key)->displayName, second.displayName);
}

QTEST_GUILESS_MAIN(TestGalleryItemDirectory)
#include "tst_gallery_item_directory.moc"
