#include <QDateTime>
#include <QTest>
#include <ctime>

#include "app/library/library_codec.h"
#include "tests/library/library_fakes.h"

using namespace vf;
using nlohmann::json;

Q_DECLARE_METATYPE(vf::GalleryItem)
Q_DECLARE_METATYPE(vf::RecentAlbumTarget)

namespace {

// 2024-05-01T12:03:07.250Z; 14:03:07.250 in the zone the test runs in.
const qint64 kInstant = 1'714'564'987'250'000;

GalleryItem fullItem() {
    GalleryItem item;
    item.kind = GalleryItemKind::desktopFile;
    item.displayName = QStringLiteral("a.jpg");
    item.assetId = QStringLiteral("x");
    item.path = QStringLiteral("/p/a.jpg");
    item.bookmarkData = QStringLiteral("bm");
    item.sourceAlbumName = QStringLiteral("Trip");
    item.takenAt = DateTime{kInstant, false};
    item.size = 1024;
    item.modifiedAt = DateTime{1'700'000'000'123'456, false};  // written as UTC all the same
    return item;
}

GalleryItem minimalItem() {
    GalleryItem item;
    item.kind = GalleryItemKind::mobileLibraryAsset;
    item.displayName = QStringLiteral("Photo");
    return item;
}

RecentAlbum album(const QString& id, std::optional<QString> customTitle, bool pinned) {
    RecentAlbum a;
    a.id = id;
    a.orderedItems = {minimalItem()};
    a.selectionHash = QStringLiteral("h");
    a.generatedTitle = QStringLiteral("Trip");
    a.customTitle = std::move(customTitle);
    a.createdAt = DateTime{kInstant, false};
    a.pinned = pinned;
    a.targets = {RecentAlbumTarget{std::nullopt, QStringLiteral("This Device"),
                                   DeviceType::ThisDevice, DateTime{kInstant + 125, false}, 3},
                 RecentAlbumTarget{QStringLiteral("ab"), QStringLiteral("TV"), DeviceType::Windows,
                                   DateTime{kInstant, true}, 1}};
    return a;
}

const char* const kAlbumTargets =
    R"("targets":[{"alias":"This Device","deviceType":6,"lastUsedAt":"2024-05-01T14:03:07.250125","useCount":3},)"
    R"({"fingerprint":"ab","alias":"TV","deviceType":3,"lastUsedAt":"2024-05-01T12:03:07.250Z","useCount":1}]})";

QByteArray documentWith(const QByteArray& history, const QByteArray& items = "[]") {
    return R"({"version":1,"workingSelection":{"orderedItems":)" + items +
           R"(,"modifiedAt":null},"history":)" + history + "}";
}

QByteArray albumWith(const QByteArray& fields) {
    return R"({"id":"a","orderedItems":[],"selectionHash":"h","generatedTitle":"T",)"
           R"("createdAt":"2024-05-01T14:03:07.250","pinned":false,)" +
           fields + "}";
}

const QByteArray kTarget =
    R"({"alias":"TV","deviceType":3,"lastUsedAt":"2024-05-01T14:03:07.250","useCount":1})";

}  // namespace

class TestLibraryCodec : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void documentIsTheExactFormat();
    void decodesWhatItEncodes();
    void readsItemsLeniently_data();
    void readsItemsLeniently();
    void storedDocumentsReadBackEqual_data();
    void storedDocumentsReadBackEqual();
    void readsTargetsLeniently_data();
    void readsTargetsLeniently();
    void rejectsDocumentsThatBreakTheRules_data();
    void rejectsDocumentsThatBreakTheRules();
    void repeatedKeysTakeTheLast_data();
    void repeatedKeysTakeTheLast();
    void nestingToTheLimitDecodes();
    void otherVersionsAreTheirOwnError_data();
    void otherVersionsAreTheirOwnError();
    void otherVersionNamesTheValue();
};

void TestLibraryCodec::initTestCase() {
    qputenv("TZ", "XXX-2");  // two hours east of UTC, no daylight saving
    tzset();
}

void TestLibraryCodec::documentIsTheExactFormat() {
    const QByteArray encoded =
        encodeGalleryLibrary({fullItem(), minimalItem()}, std::nullopt,
                             {album(QStringLiteral("a1"), std::nullopt, true),
                              album(QStringLiteral("a2"), QStringLiteral("Mine"), false)});
    const QByteArray expected =
        R"({"version":1,"workingSelection":{"orderedItems":[)"
        R"({"kind":"desktopFile","displayName":"a.jpg","assetId":"x","path":"/p/a.jpg",)"
        R"("bookmarkData":"bm","sourceAlbumName":"Trip","takenAt":"2024-05-01T14:03:07.250",)"
        R"("size":1024,"modifiedAt":"2023-11-14T22:13:20.123456Z"},)"
        R"({"kind":"mobileLibraryAsset","displayName":"Photo"}],"modifiedAt":null},"history":[)"
        R"({"id":"a1","orderedItems":[{"kind":"mobileLibraryAsset","displayName":"Photo"}],)"
        R"("selectionHash":"h","generatedTitle":"Trip","createdAt":"2024-05-01T14:03:07.250",)"
        R"("pinned":true,)" +
        QByteArray(kAlbumTargets) +
        R"(,{"id":"a2","orderedItems":[{"kind":"mobileLibraryAsset","displayName":"Photo"}],)"
        R"("selectionHash":"h","generatedTitle":"Trip","customTitle":"Mine",)"
        R"("createdAt":"2024-05-01T14:03:07.250","pinned":false,)" +
        QByteArray(kAlbumTargets) + "]}";
    QCOMPARE(encoded, expected);

    const QByteArray withTime = encodeGalleryLibrary({}, DateTime{kInstant, false}, {});
    QCOMPARE(withTime, QByteArray(R"({"version":1,"workingSelection":{"orderedItems":[],)"
                                  R"("modifiedAt":"2024-05-01T14:03:07.250"},"history":[]})"));
}

void TestLibraryCodec::decodesWhatItEncodes() {
    const QList<GalleryItem> items = {fullItem(), minimalItem()};
    const QList<RecentAlbum> history = {
        album(QStringLiteral("a1"), QStringLiteral("Ünïcode ✓"), true)};
    const DecodedLibrary decoded =
        decodeGalleryLibrary(encodeGalleryLibrary(items, DateTime{kInstant + 1, false}, history));
    QCOMPARE(decoded.workingItems, withUtcModifiedAt(items));
    QCOMPARE(decoded.modifiedAt, std::optional(DateTime{kInstant + 1, false}));
    QCOMPARE(decoded.history, history);
}

void TestLibraryCodec::readsItemsLeniently_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<GalleryItem>("expected");
    GalleryItem photo;  // a desktopFile named "Photo" with nothing else
    QTest::newRow("kind and name missing") << QByteArray("{}") << photo;
    QTest::newRow("unknown kind") << QByteArray(R"({"kind":"video","displayName":"v"})") << [] {
        GalleryItem i;
        i.displayName = QStringLiteral("v");
        return i;
    }();
    QTest::newRow("asset") << QByteArray(R"({"kind":"mobileLibraryAsset","assetId":"42"})") << [] {
        GalleryItem i;
        i.kind = GalleryItemKind::mobileLibraryAsset;
        i.assetId = QStringLiteral("42");
        return i;
    }();
    QTest::newRow("bad takenAt, empty modifiedAt, null path, unknown key")
        << QByteArray(R"({"takenAt":"soon","modifiedAt":"","path":null,"extra":[1]})") << photo;
    QTest::newRow("size with a fraction") << QByteArray(R"({"size":1.9})") << [] {
        GalleryItem i;
        i.size = 1;
        return i;
    }();
    QTest::newRow("negative size with a fraction") << QByteArray(R"({"size":-1.9})") << [] {
        GalleryItem i;
        i.size = -1;
        return i;
    }();
    QTest::newRow("zoned times") << QByteArray(R"({"takenAt":"2024-05-01T12:03:07.250Z",)"
                                               R"("modifiedAt":"2024-05-01T13:03:07.250+01:00"})")
                                 << [] {
                                        GalleryItem i;
                                        i.takenAt = DateTime{kInstant, true};
                                        i.modifiedAt = DateTime{kInstant, true};
                                        return i;
                                    }();
    QTest::newRow("modifiedAt without a zone is that local instant")
        << QByteArray(R"({"modifiedAt":"2024-05-01T14:03:07.250"})") << [] {
               GalleryItem i;
               i.modifiedAt = DateTime{kInstant, true};
               return i;
           }();
}

void TestLibraryCodec::readsItemsLeniently() {
    QFETCH(QByteArray, object);
    QFETCH(GalleryItem, expected);
    QCOMPARE(galleryItemFromJson(json::parse(object.toStdString())), expected);
}

void TestLibraryCodec::storedDocumentsReadBackEqual_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("item time a bare date") << QByteArray(
        R"({"version":1,"workingSelection":{"orderedItems":[{"modifiedAt":"2024-05-01"}]}})");
    QTest::newRow("local item times in a recent show") << documentWith(
        R"([{"id":"a","orderedItems":[{"modifiedAt":"2024-05-01T14:03:07.250125",)"
        R"("takenAt":"2024-05-01T14:03"}],"selectionHash":"h","generatedTitle":"T",)"
        R"("createdAt":"2024-05-01T14:03:07.250","pinned":false,"targets":[)" +
        kTarget + "]}]");
    QTest::newRow("item time with an offset, taken time in UTC")
        << documentWith("[]", R"([{"modifiedAt":"2024-05-01 13:03:07.250+0100",)"
                              R"("takenAt":"2024-05-01T12:03:07.250Z"}])");
}

// What a start reads is saved again and read by the next start: the records
// and their instants stay as they were.
void TestLibraryCodec::storedDocumentsReadBackEqual() {
    QFETCH(QByteArray, document);
    const DecodedLibrary first = decodeGalleryLibrary(document);
    const QByteArray written =
        encodeGalleryLibrary(first.workingItems, first.modifiedAt, first.history);
    const DecodedLibrary again = decodeGalleryLibrary(written);
    QCOMPARE(again.workingItems, first.workingItems);
    QCOMPARE(again.modifiedAt, first.modifiedAt);
    QCOMPARE(again.history, first.history);
    QCOMPARE(encodeGalleryLibrary(again.workingItems, again.modifiedAt, again.history), written);
}

void TestLibraryCodec::readsTargetsLeniently_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<RecentAlbumTarget>("expected");
    auto target = [](DeviceType type, qint64 count) {
        return RecentAlbumTarget{std::nullopt, QStringLiteral("TV"), type,
                                 DateTime{kInstant, false}, count};
    };
    auto object = [](const char* deviceType, const char* useCount) {
        return QByteArray(R"({"alias":"TV","deviceType":)") + deviceType +
               R"(,"lastUsedAt":"2024-05-01T14:03:07.250","useCount":)" + useCount + "}";
    };
    QTest::newRow("3.7 is windows") << object("3.7", "2.8") << target(DeviceType::Windows, 2);
    QTest::newRow("9 is thisDevice") << object("9", "1") << target(DeviceType::ThisDevice, 1);
    QTest::newRow("-3 is android") << object("-3", "1") << target(DeviceType::Android, 1);
    QTest::newRow("4 is linux") << object("4", "7") << target(DeviceType::Linux, 7);
}

void TestLibraryCodec::readsTargetsLeniently() {
    QFETCH(QByteArray, object);
    QFETCH(RecentAlbumTarget, expected);
    QCOMPARE(recentAlbumTargetFromJson(json::parse(object.toStdString())), expected);
}

void TestLibraryCodec::rejectsDocumentsThatBreakTheRules_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");  // a part of the error's text
    const QByteArray targets = R"("targets":[)" + kTarget + "]";
    auto history = [](const QByteArray& album) { return documentWith("[" + album + "]"); };
    QTest::newRow("album without targets")
        << history(albumWith(R"("targets":[])")) << QStringLiteral("Recent album has no targets");
    QTest::newRow("createdAt a word")
        << history(albumWith(targets).replace(R"("createdAt":"2024-05-01T14:03:07.250")",
                                              R"("createdAt":"Tuesday")"))
        << QStringLiteral("\"createdAt\" is no valid date-time");
    QTest::newRow("target without alias")
        << history(albumWith(targets).replace(R"("alias":"TV",)", ""))
        << QStringLiteral("Missing key \"alias\"");
    QTest::newRow("deviceType a text")
        << history(albumWith(targets).replace(R"("deviceType":3)", R"("deviceType":"3")"))
        << QStringLiteral("\"deviceType\" is not a number");
    QTest::newRow("pinned missing") << history(albumWith(targets).replace(R"("pinned":false,)", ""))
                                    << QStringLiteral("Missing key \"pinned\"");
    QTest::newRow("size a text") << documentWith("[]", R"([{"size":"12"}])")
                                 << QStringLiteral("\"size\" is not a number");
    QTest::newRow("item no object")
        << documentWith("[]", "[1]")
        << QStringLiteral("\"orderedItems\" holds a value that is no object");
    QTest::newRow("history an object")
        << documentWith("{}") << QStringLiteral("\"history\" is not an array");
    QTest::newRow("top level an array") << QByteArray("[]") << QStringLiteral("not a JSON object");
    QTest::newRow("invalid JSON") << QByteArray(R"({"version":1,)")
                                  << QStringLiteral("parse error");
    // The first rule broken in the rules' order, wherever it stands in the text.
    QTest::newRow("invalid JSON after a broken item")
        << QByteArray(R"({"version":1,"workingSelection":{"orderedItems":[{"size":"1"}]},)")
        << QStringLiteral("parse error");
    QTest::newRow("a broken show before a broken selection written first")
        << R"({"version":1,"workingSelection":{"orderedItems":[{"size":"1"}]},"history":[)" +
               albumWith(R"("targets":[])") + "]}"
        << QStringLiteral("Recent album has no targets");
    QTest::newRow("an element that is no object after a broken item")
        << documentWith("[]", R"([{"size":"1"},2])")
        << QStringLiteral("\"orderedItems\" holds a value that is no object");
    QTest::newRow("a broken target before a missing id")
        << history(albumWith(R"("targets":[{"alias":1}])").replace(R"("id":"a",)", ""))
        << QStringLiteral("\"alias\" is not a text");
    QTest::newRow("a missing id before a broken item of the show")
        << history(albumWith(targets)
                       .replace(R"("id":"a",)", "")
                       .replace(R"("orderedItems":[])", R"("orderedItems":[{"path":7}])"))
        << QStringLiteral("Missing key \"id\"");
    QTest::newRow("the second of two items broken")
        << documentWith("[]", R"([{"takenAt":"x"},{"takenAt":[]},{"size":true}])")
        << QStringLiteral("\"takenAt\" is not a text");
    QTest::newRow("selection modifiedAt a number")
        << QByteArray(R"({"version":1,"workingSelection":{"modifiedAt":5}})")
        << QStringLiteral("\"modifiedAt\" is not a text");
    QTest::newRow("items nested 66 deep")
        << documentWith("[]", QByteArray("[").repeated(64) + QByteArray("]").repeated(64))
        << QStringLiteral("nests deeper than 64 levels");
    QTest::newRow("version 60,000 deep") << R"({"version":)" + QByteArray("[").repeated(60000) +
                                                QByteArray("]").repeated(60000) + "}"
                                         << QStringLiteral("nests deeper than 64 levels");
}

void TestLibraryCodec::rejectsDocumentsThatBreakTheRules() {
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    try {
        decodeGalleryLibrary(document);
        QFAIL("decoded");
    } catch (const LibraryVersionError&) {
        QFAIL("taken for another version");
    } catch (const LibraryFormatError& e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.contains(message), qPrintable(text));
    }
}

void TestLibraryCodec::repeatedKeysTakeTheLast_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<GalleryItem>>("items");
    QTest::addColumn<int>("albums");
    const auto named = [](const char* name) {
        GalleryItem item;
        item.displayName = QString::fromLatin1(name);
        return item;
    };
    QTest::newRow("an item's key")
        << documentWith("[]", R"([{"displayName":"a","displayName":"b"}])")
        << QList<GalleryItem>{named("b")} << 0;
    QTest::newRow("a broken value repeated right")
        << documentWith("[]", R"([{"displayName":7,"displayName":"b"}])")
        << QList<GalleryItem>{named("b")} << 0;
    QTest::newRow("the selection")
        << QByteArray(R"({"version":1,"workingSelection":{"orderedItems":[1]},)"
                      R"("workingSelection":{"orderedItems":[{"displayName":"c"}]}})")
        << QList<GalleryItem>{named("c")} << 0;
    QTest::newRow("the selection's items")
        << QByteArray(R"({"version":1,"workingSelection":{"orderedItems":[{},{}],)"
                      R"("orderedItems":[{"displayName":"d"}]}})")
        << QList<GalleryItem>{named("d")} << 0;
    QTest::newRow("the history, broken first")
        << QByteArray(R"({"version":1,"history":{},"history":[)" +
                      albumWith(R"("targets":[)" + kTarget + "]") + "]}")
        << QList<GalleryItem>{} << 1;
    QTest::newRow("the version") << QByteArray(R"({"version":2,"history":[],"version":1})")
                                 << QList<GalleryItem>{} << 0;
}

void TestLibraryCodec::repeatedKeysTakeTheLast() {
    QFETCH(QByteArray, document);
    QFETCH(QList<GalleryItem>, items);
    QFETCH(int, albums);
    const DecodedLibrary decoded = decodeGalleryLibrary(document);
    QCOMPARE(decoded.workingItems, items);
    QCOMPARE(decoded.history.size(), albums);
}

void TestLibraryCodec::nestingToTheLimitDecodes() {
    // The document, its selection and 62 arrays under an unknown key: 64 levels.
    const QByteArray document = documentWith("[]").replace(
        R"("modifiedAt":null)", R"("modifiedAt":null,"deep":)" + QByteArray("[").repeated(62) +
                                    QByteArray("]").repeated(62));
    QVERIFY(decodeGalleryLibrary(document).history.isEmpty());
}

void TestLibraryCodec::otherVersionsAreTheirOwnError_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("version 2") << QByteArray(R"({"version":2,"history":"whatever"})");
    QTest::newRow("version missing") << QByteArray(R"({"history":[]})");
    QTest::newRow("version a text") << QByteArray(R"({"version":"1"})");
    QTest::newRow("version an object") << QByteArray(R"({"version":{"b":[1,{"c":null}],"a":1}})");
}

void TestLibraryCodec::otherVersionsAreTheirOwnError() {
    QFETCH(QByteArray, document);
    QVERIFY_THROWS_EXCEPTION(LibraryVersionError, decodeGalleryLibrary(document));
}

void TestLibraryCodec::otherVersionNamesTheValue() {
    try {
        decodeGalleryLibrary(R"({"version":{"b":[1.5,{"c":null}],"a":"x"},"history":5})");
        QFAIL("decoded");
    } catch (const LibraryVersionError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral(
                     R"(Unsupported gallery library version {"a":"x","b":[1.5,{"c":null}]})"));
    }
}

QTEST_GUILESS_MAIN(TestLibraryCodec)
#include "tst_library_codec.moc"
