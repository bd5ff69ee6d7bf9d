// The recent tab's pure rules: the filter chips, the chip in force, the
// order of the shown albums, where an album was shown, the grid's columns,
// the chip labels and the cards' times.
#include <QTest>

#include "app/ui/recent/album_card_format.h"
#include "app/ui/recent/recent_filters.h"
#include "tests/support/test_helpers.h"
#include "tests/ui/recent/recent_builders.h"

using namespace vf;
using test::paired;
using test::recentAlbum;
using test::target;

// addColumn and QFETCH carry table cells as typed variants, so a type used as a column has to be
// known to Qt's meta-type system, also when it only appears inside a QList. The macro specialises
// a Qt template, so it stands outside any namespace and after the header that defines the type.
Q_DECLARE_METATYPE(RememberedFilter)
Q_DECLARE_METATYPE(vf::RecentAlbum)
Q_DECLARE_METATYPE(vf::RecentAlbumTarget)

namespace {

// Handed to the code under test as this device's name and expected back in the results. The "This
// Device + 2" row of sourceText_data spells the text out, so the two change together.
const QString kThisDevice = QStringLiteral("This Device");

QStringList namesOf(const QList<TargetFilter>& filters) {
    QStringList names;
    for (const TargetFilter& filter : filters) {
        names << filter.name;
    }
    return names;
}

// Builds filters from fingerprints alone. The name repeats the fingerprint and the type is fixed,
// so only tests that look at neither can use it.
QList<TargetFilter> filtersOf(const QStringList& fingerprints) {
    QList<TargetFilter> filters;
    for (const QString& fp : fingerprints) {
        // An empty string becomes nullopt, the mark of this device's filter, because a column of
        // plain strings cannot hold a missing value. An optional that holds an empty string would
        // be a different fingerprint.
        filters.append(TargetFilter{fp.isEmpty() ? std::nullopt : std::optional<QString>(fp), fp,
                                    DeviceType::Linux});
    }
    return filters;
}

QStringList idsOf(const QList<RecentAlbum>& albums) {
    QStringList ids;
    for (const RecentAlbum& album : albums) {
        ids << album.id;
    }
    return ids;
}

// Shows on Xavier and here, then on Bob and Yan, then on Bob and Zoe.
QList<RecentAlbum> mixedHistory() {
    // First occurrence gives fp-x, this device, fp-bob, fp-y, fp-z. fp-bob comes twice with
    // different stored names to show which one is taken, and this device comes second to show that
    // its filter moves to the end anyway. The stored name "ignored" must not turn up in a result.
    return {
        recentAlbum(QStringLiteral("a1"), {target(QStringLiteral("fp-x"), QStringLiteral("X")),
                                           target(QString(), QStringLiteral("ignored"))}),
        recentAlbum(QStringLiteral("a2"),
                    {target(QStringLiteral("fp-bob"), QStringLiteral("Bob as stored")),
                     target(QStringLiteral("fp-y"), QStringLiteral("Yan"), 0, 1, DeviceType::Ios)}),
        recentAlbum(QStringLiteral("a3"),
                    {target(QStringLiteral("fp-bob"), QStringLiteral("Bob again")),
                     target(QStringLiteral("fp-z"), QStringLiteral("<i>Zoe</i>"))})};
}

}  // namespace

class TestRecentFilters : public QObject {
    Q_OBJECT
  private slots:
    void filterOrderAndNames_data();
    void filterOrderAndNames();
    void activeFilter_data();
    void activeFilter();
    void shownAlbumsAndTheirOrder_data();
    void shownAlbumsAndTheirOrder();
    void sourceText_data();
    void sourceText();
    void columns_data();
    void columns();
    void truncatedTitle_data();
    void truncatedTitle();
    void cardTimestamp_data();
    void cardTimestamp();
};

// Device types travel as ints, so DeviceType needs no metatype declaration and a mismatch prints
// as numbers.
void TestRecentFilters::filterOrderAndNames_data() {
    QTest::addColumn<QList<RecentAlbum>>("history");
    QTest::addColumn<QList<FavoriteDevice>>("pairedDevices");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("types");
    const auto win = int(DeviceType::Windows);
    const auto android = int(DeviceType::Android);
    const auto linuxType = int(DeviceType::Linux);
    // The paired entry wins over the target for both name and type: fp-bob is listed as Bob with
    // the Windows type, not as "Bob as stored" with Android. fp-none is paired but was never shown
    // on, so it gets no filter.
    QTest::newRow("paired in their order, then by first occurrence, this device last")
        << mixedHistory()
        << QList<FavoriteDevice>{paired(QStringLiteral("fp-bob"), QStringLiteral("Bob")),
                                 paired(QStringLiteral("fp-none"), QStringLiteral("Unused")),
                                 paired(QStringLiteral("fp-x"), QStringLiteral("Xavier"))}
        << QStringList{QStringLiteral("Bob"), QStringLiteral("Xavier"), QStringLiteral("Yan"),
                       QStringLiteral("<i>Zoe</i>"), kThisDevice}
        << QList<int>{win, win, int(DeviceType::Ios), android, linuxType};
    // The edited name Den replaces Xavier. fp-bob is unpaired here and falls back to the name
    // stored with its first album, so "Bob again" from the later album is not used.
    QTest::newRow("a renamed paired device")
        << mixedHistory()
        << QList<FavoriteDevice>{paired(QStringLiteral("fp-x"), QStringLiteral("Xavier"),
                                        QStringLiteral("Den"))}
        << QStringList{QStringLiteral("Den"), QStringLiteral("Bob as stored"),
                       QStringLiteral("Yan"), QStringLiteral("<i>Zoe</i>"), kThisDevice}
        << QList<int>{win, android, int(DeviceType::Ios), android, linuxType};
    QTest::newRow("unpaired: the stored names in order of first occurrence")
        << mixedHistory() << QList<FavoriteDevice>{}
        << QStringList{QStringLiteral("X"), QStringLiteral("Bob as stored"), QStringLiteral("Yan"),
                       QStringLiteral("<i>Zoe</i>"), kThisDevice}
        << QList<int>{android, android, int(DeviceType::Ios), android, linuxType};
    // Name and type of this device's filter come from the arguments of buildTargetFilters, never
    // from the stored target, whose "Old name" is dropped.
    QTest::newRow("shows on this device only")
        << QList<RecentAlbum>{recentAlbum(QStringLiteral("a"),
                                          {target(QString(), QStringLiteral("Old name"))})}
        << QList<FavoriteDevice>{} << QStringList{kThisDevice} << QList<int>{linuxType};
    // Without albums there is no filter at all, not even one for this device.
    QTest::newRow("no history") << QList<RecentAlbum>{} << QList<FavoriteDevice>{} << QStringList{}
                                << QList<int>{};
}

void TestRecentFilters::filterOrderAndNames() {
    QFETCH(QList<RecentAlbum>, history);
    QFETCH(QList<FavoriteDevice>, pairedDevices);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, types);
    const QList<TargetFilter> filters =
        buildTargetFilters(history, pairedDevices, kThisDevice, DeviceType::Linux);
    QCOMPARE(namesOf(filters), names);
    QList<int> gotTypes;
    for (const TargetFilter& filter : filters) {
        gotTypes << int(filter.deviceType);
    }
    QCOMPARE(gotTypes, types);
    // The guard keeps last() off an empty list. A failed QCOMPARE leaves the function, so names is
    // as long as filters here. The filter of this device must have no fingerprint, as that is what
    // tells it from a device that happens to have the same name.
    if (!filters.isEmpty()) {
        QCOMPARE(filters.last().fingerprint.has_value(), names.last() != kThisDevice);
    }
}

// A RememberedFilter in these rows reads as the chosen index, the number of filters at that time
// and the fingerprint. Index -1 stands for all albums, both as a result and in the memory.
void TestRecentFilters::activeFilter_data() {
    QTest::addColumn<RememberedFilter>("before");
    QTest::addColumn<QStringList>("fingerprints");  // "" is this device's filter
    QTest::addColumn<int>("index");
    QTest::addColumn<RememberedFilter>("after");
    const auto fp = [](const char* text) {
        return std::optional<QString>(QString::fromLatin1(text));
    };
    QTest::newRow("a sole filter is chosen by itself")
        << RememberedFilter{} << QStringList{QStringLiteral("a")} << 0
        << RememberedFilter{0, 1, fp("a")};
    // Device a is still there at index 0, yet the choice is dropped: a memory with a count of 1
    // comes from the automatic choice, which holds only while there is a single filter.
    QTest::newRow("a sole filter is given up when a second device appears")
        << RememberedFilter{0, 1, fp("a")} << QStringList{QStringLiteral("a"), QStringLiteral("b")}
        << -1 << RememberedFilter{};
    // The fingerprint decides, not the position: b moves from index 0 of 2 to index 1 of 3, and
    // both numbers in the memory are brought up to date.
    QTest::newRow("the remembered device found at its new place")
        << RememberedFilter{0, 2, fp("b")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << 1
        << RememberedFilter{1, 3, fp("b")};
    // Index 1 would still be valid but now belongs to c, so going by the index would switch to
    // another device without a word.
    QTest::newRow("the remembered device gone: all")
        << RememberedFilter{1, 2, fp("b")} << QStringList{QStringLiteral("a"), QStringLiteral("c")}
        << -1 << RememberedFilter{};
    // A missing fingerprint has two meanings, told apart by the index: with 1 it is this device's
    // filter, with -1 in the next row it is all albums.
    QTest::newRow("this device's filter remembered")
        << RememberedFilter{1, 2, std::nullopt} << QStringList{QStringLiteral("a"), QString()} << 1
        << RememberedFilter{1, 2, std::nullopt};
    QTest::newRow("all remembered stays all")
        << RememberedFilter{-1, 2, std::nullopt} << QStringList{QStringLiteral("a"), QString()}
        << -1 << RememberedFilter{};
    QTest::newRow("no filters") << RememberedFilter{0, 1, fp("a")} << QStringList{} << -1
                                << RememberedFilter{};
}

void TestRecentFilters::activeFilter() {
    QFETCH(RememberedFilter, before);
    QFETCH(QStringList, fingerprints);
    QFETCH(int, index);
    QFETCH(RememberedFilter, after);
    // activeRecentFilter updates the memory it is given, so it works on a copy, and both the
    // returned index and the changed memory are checked.
    RememberedFilter remembered = before;
    QCOMPARE(activeRecentFilter(filtersOf(fingerprints), remembered), index);
    QCOMPARE(remembered, after);
}

void TestRecentFilters::shownAlbumsAndTheirOrder_data() {
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QStringList>("ids");
    // Over all devices: "old-pin" first (pinned), then the latest use, equal
    // uses by id. On "fp-a" its own uses count.
    QTest::newRow("all albums") << -1
                                << QStringList{QStringLiteral("old-pin"), QStringLiteral("newest"),
                                               QStringLiteral("m-tie"), QStringLiteral("z-tie"),
                                               QStringLiteral("only-b")};
    // Only albums shown on fp-a are left, so only-b drops out. The uses on fp-a are 20 for m-tie
    // and z-tie and 1 for newest, which puts newest last although it leads the list of all albums.
    // The pin still beats every time.
    QTest::newRow("one device, by its own last use")
        << 0
        << QStringList{QStringLiteral("old-pin"), QStringLiteral("m-tie"), QStringLiteral("z-tie"),
                       QStringLiteral("newest")};
    // There are two filters, so 7 points past the end. It must give the whole list instead of
    // reading outside the filters.
    QTest::newRow("an index out of range is all")
        << 7
        << QStringList{QStringLiteral("old-pin"), QStringLiteral("newest"), QStringLiteral("m-tie"),
                       QStringLiteral("z-tie"), QStringLiteral("only-b")};
}

void TestRecentFilters::shownAlbumsAndTheirOrder() {
    QFETCH(int, filterIndex);
    QFETCH(QStringList, ids);
    const QString a = QStringLiteral("fp-a");
    const QString b = QStringLiteral("fp-b");
    // The latest use over all devices is 90 for newest, 40 for both ties, 5 for only-b and 0 for
    // old-pin. The input stands in none of the expected orders, and z-tie comes before m-tie, so a
    // sort that merely kept equal albums in place would fail.
    const QList<RecentAlbum> history{
        recentAlbum(QStringLiteral("only-b"), {target(b, QStringLiteral("B"), 5)}),
        recentAlbum(QStringLiteral("z-tie"),
                    {target(a, QStringLiteral("A"), 20), target(b, QStringLiteral("B"), 40)}),
        recentAlbum(QStringLiteral("newest"),
                    {target(b, QStringLiteral("B"), 90), target(a, QStringLiteral("A"), 1)}),
        recentAlbum(QStringLiteral("m-tie"),
                    {target(b, QStringLiteral("B"), 40), target(a, QStringLiteral("A"), 20)}),
        recentAlbum(QStringLiteral("old-pin"), {target(a, QStringLiteral("A"), 0)}, true)};
    const QList<TargetFilter> filters = filtersOf({a, b});
    QCOMPARE(idsOf(shownRecentAlbums(history, filters, filterIndex)), ids);
}

void TestRecentFilters::sourceText_data() {
    QTest::addColumn<QList<RecentAlbumTarget>>("targets");
    QTest::addColumn<QString>("text");
    // The edited name Den wins over both the paired name Xavier and the name stored with the
    // album.
    QTest::newRow("one paired target, by its edited name")
        << QList<RecentAlbumTarget>{target(QStringLiteral("fp-x"), QStringLiteral("stored"))}
        << QStringLiteral("Den");
    // Only the first target is named and the others are counted: three targets give "+ 2". This
    // device's name is the one passed in, not the stored one.
    QTest::newRow("this device, then two more")
        << QList<RecentAlbumTarget>{target(QString(), QStringLiteral("stored")),
                                    target(QStringLiteral("fp-y"), QStringLiteral("Yan")),
                                    target(QStringLiteral("fp-x"), QStringLiteral("stored"))}
        << QStringLiteral("This Device + 2");
    // The name keeps its tags as they are, neither removed nor escaped, so whatever displays the
    // text has to treat it as plain text.
    QTest::newRow("an unpaired target keeps its stored name")
        << QList<RecentAlbumTarget>{target(QStringLiteral("fp-y"), QStringLiteral("<i>Bob</i>")),
                                    target(QString(), QStringLiteral("stored"))}
        << QStringLiteral("<i>Bob</i> + 1");
}

void TestRecentFilters::sourceText() {
    QFETCH(QList<RecentAlbumTarget>, targets);
    QFETCH(QString, text);
    const QList<FavoriteDevice> pairedDevices{
        paired(QStringLiteral("fp-x"), QStringLiteral("Xavier"), QStringLiteral("Den"))};
    QCOMPARE(
        recentSourceText(recentAlbum(QStringLiteral("a"), targets), pairedDevices, kThisDevice),
        text);
}

void TestRecentFilters::columns_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("count");
    // By the same sum as noted below for 1200, this is (480 + 141) / 280 = 2.2, cut to 2. In these
    // rows each zoom step takes one column away, and the result stays at 1 or more.
    QTest::newRow("500 wide, zoom 0") << 500.0 << 0 << 2;
    QTest::newRow("500 wide, zoom 1") << 500.0 << 1 << 1;
    // (100 + 141) / 280 is 0.9 and would leave no column, but zoom 0 never shows fewer than two.
    QTest::newRow("narrow still two") << 120.0 << 0 << 2;
    QTest::newRow("nothing wide, zoom 3") << 0.0 << 3 << 1;
    // (1180 + 141) / 280 = 4.7
    QTest::newRow("1200 wide, zoom 0") << 1200.0 << 0 << 4;
    QTest::newRow("1200 wide, zoom 1") << 1200.0 << 1 << 3;
    // (839 + 141) / 280 = 3.5; one pixel less gives 3 still, 160 less 2.
    QTest::newRow("859 wide") << 859.0 << 0 << 3;
    // (678 + 141) / 280 = 2.9, still 2: the quotient is cut, not rounded.
    QTest::newRow("698 wide") << 698.0 << 0 << 2;
}

void TestRecentFilters::columns() {
    QFETCH(double, width);
    QFETCH(int, zoom);
    QFETCH(int, count);
    QCOMPARE(recentGridColumns(width, zoom), count);
}

// The limit is 32 code points. A longer title keeps 29 and gets three dots, so the result is 32
// long again.
void TestRecentFilters::truncatedTitle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
    QTest::newRow("32 kept") << QString(32, QLatin1Char('a')) << QString(32, QLatin1Char('a'));
    QTest::newRow("33 cut to 29 and three dots")
        << QString(33, QLatin1Char('a')) << QString(29, QLatin1Char('a')) + QStringLiteral("...");
    // This title has 33 code points in 34 UTF-16 units. A cut after 29 units would fall between
    // the two halves of the emoji and leave a broken character; a cut after 29 code points keeps
    // it.
    QTest::newRow("an emoji as the 29th is kept whole")
        << QString(28, QLatin1Char('a')) + face + QStringLiteral("bbbb")
        << QString(28, QLatin1Char('a')) + face + QStringLiteral("...");
    // Counting units would give 33 and shorten a title that is within the limit.
    QTest::newRow("32 code points in 33 units kept")
        << QString(31, QLatin1Char('a')) + face << QString(31, QLatin1Char('a')) + face;
    QTest::newRow("markup is text")
        << QStringLiteral("<b>Trip</b>") << QStringLiteral("<b>Trip</b>");
}

void TestRecentFilters::truncatedTitle() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(truncateTitle(text), shown);
}

void TestRecentFilters::cardTimestamp_data() {
    QTest::addColumn<qint64>("minutesFromNow");
    // 355 minutes are 5 h 55 min, and 15:00 less that is 9:05 on the same day.
    QTest::addColumn<QString>("text");
    // "Now" is 15:00 in Berlin on 16 December 2026; the card's time is 09:05 there.
    QTest::newRow("today: the time alone") << qint64(-355) << QStringLiteral("9:05 AM");
    QTest::newRow("yesterday: the date and the time")
        << qint64(-355 - 24 * 60) << QStringLiteral("12/15/26 9:05 AM");
    // 901 minutes before 15:00 is 23:59 of the day before. That is only 15 hours ago, so the date
    // is shown by calendar day and not by 24 hours passed.
    QTest::newRow("just before midnight yesterday")
        << qint64(-15 * 60 - 1) << QStringLiteral("12/15/26 11:59 PM");
}

void TestRecentFilters::cardTimestamp() {
    QFETCH(qint64, minutesFromNow);
    QFETCH(QString, text);
    // Has to come before toLocalTime() and the formatting, and to live until the end of the
    // function, since both work in the process's local zone.
    test::ZoneScope zone("Europe/Berlin");
    // 14:00Z is 15:00 in Berlin.
    const DateTime now = test::recentTime(6 * 60);
    const QDateTime nowLocal =
        QDateTime::fromMSecsSinceEpoch(now.millisSinceEpochFloor()).toLocalTime();
    // recentTime counts minutes from 08:00Z, so the first row gives 360 - 355 = 5, which is 08:05Z
    // or 9:05 in Berlin.
    const DateTime time = test::recentTime(6 * 60 + minutesFromNow);
    // The locale is passed explicitly, so the expected texts do not depend on the machine's
    // settings.
    QCOMPARE(formatCardTimestamp(time, nowLocal, QLocale(QLocale::English, QLocale::UnitedStates)),
             text);
}

// The functions tested need no window system, so a main without GUI is enough. A Q_OBJECT class
// defined in a .cpp file needs its generated .moc included at the end, or the test does not link.
QTEST_GUILESS_MAIN(TestRecentFilters)
#include "tst_recent_filters.moc"
