/*
 * Checks the text that the session log produces, from single values up to whole lines. Byte sizes,
 * photo names and summary parts come from plain functions and are tested from tables. The last two
 * tests build a SessionLog on a lambda that collects its lines, so they can compare both the
 * wording and the number of lines. The log remembers started ids and counters between calls, which
 * makes the order of calls in those two tests significant.
 */
#include <QTest>

#include "app/base/network_log.h"
#include "app/session/session_log.h"
#include "tests/session/display_fixture.h"

using namespace vf;

// Lets SessionCounters travel through QVariant, which the test table uses for its columns. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vf::SessionCounters)

using test::texts;

class TestSessionLog : public QObject {
    Q_OBJECT
  private slots:
    void byteSizes_data();
    void byteSizes();
    void photoNames_data();
    void photoNames();
    void summaryPartsInOrder_data();
    void summaryPartsInOrder();
    void startAndStopOncePerStartedId();
    void summaryWrittenOnceThenCountersZero();
};

void TestSessionLog::byteSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
    QTest::newRow("one kilobyte") << qint64(1024) << "1 KB";
    // 1536 / 1024 is 1.5, and kilobytes are rounded to a whole number, here 2.
    QTest::newRow("kilobytes rounded") << qint64(1536) << "2 KB";
    // The unit is chosen from the raw byte count before rounding. One byte short of a megabyte
    // therefore stays in kilobytes and rounds up to 1024 KB. The same happens below a gigabyte.
    QTest::newRow("below a megabyte") << qint64(1048575) << "1024 KB";
    QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
    QTest::newRow("megabytes, one decimal") << qint64(1572864) << "1.5 MB";
    QTest::newRow("below a gigabyte") << qint64(1073741823) << "1024.0 MB";
    // The LL suffix keeps the multiplication by 5 in 64 bits, as the product does not fit in 32.
    QTest::newRow("gigabytes") << qint64(1073741824LL * 5 / 2) << "2.5 GB";
}

void TestSessionLog::byteSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatByteSize(bytes), text);
}

void TestSessionLog::photoNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << "beach.jpg"
                           << "beach.jpg";
    QTest::newRow("a run of line breaks is one space") << "a\r\n\r\nb.jpg"
                                                       << "a b.jpg";
    // Outside line breaks the replacement is one for one: the tab and the escape character each
    // leave a space.
    QTest::newRow("other control characters become spaces") << "a\tb\x1b.jpg"
                                                            << "a b .jpg";
    QTest::newRow("60 characters stay") << QString(60, u'x') << QString(60, u'x');
    // 57 characters and three dots make 60 again, so a shortened name is as long as the longest
    // uncut one.
    QTest::newRow("61 characters are cut to 57 and dots")
        << QString(61, u'x') << QString(57, u'x') + QStringLiteral("...");
    // The raw name has 30 + 4 + 29 = 63 characters. Once the line breaks shrink to one space it
    // has 60 and is kept whole.
    QTest::newRow("the length counts after the line breaks went")
        << QString(30, u'x') + QStringLiteral("\r\n\r\n") + QString(29, u'y')
        << QString(30, u'x') + QStringLiteral(" ") + QString(29, u'y');
}

void TestSessionLog::photoNames() {
    QFETCH(QString, name);
    QFETCH(QString, logged);
    GalleryItem item;
    item.displayName = name;
    QCOMPARE(galleryItemLogName(item), logged);
}

void TestSessionLog::summaryPartsInOrder_data() {
    QTest::addColumn<SessionCounters>("counters");
    QTest::addColumn<QStringList>("parts");
    // The second number of each cache part is hits plus misses: 1 + 3 gives 1/4, 2 + 1 gives 2/3
    // and 5 + 5 gives 5/10.
    SessionCounters all;
    all.photosSent = 3;
    all.bytesSent = 1572864;
    all.photosReceived = 2;
    all.bytesReceived = 2048;
    all.sourceMemoryHits = 1;
    all.sourceMemoryMisses = 3;
    all.sourceDiskHits = 2;
    all.sourceDiskMisses = 1;
    all.displayMemoryHits = 5;
    all.displayMemoryMisses = 5;
    QTest::newRow("everything") << all
                                << texts({"sent=3/1.5 MB", "received=2/2 KB",
                                          "source-cache=1/4 memory hits", "disk-cache=2/3 hits",
                                          "receiver-cache=5/10 memory hits"});
    // With both source memory counters at zero, four disk hits produce no part at all.
    SessionCounters diskOnly;
    diskOnly.sourceDiskHits = 4;
    QTest::newRow("the disk cache only beside the memory cache") << diskOnly << QStringList{};
    SessionCounters misses;
    // Lookups that all missed are still reported, as 0 of 0 + 2.
    misses.displayMemoryMisses = 2;
    QTest::newRow("misses only") << misses << texts({"receiver-cache=0/2 memory hits"});
    QTest::newRow("nothing") << SessionCounters{} << QStringList{};
}

void TestSessionLog::summaryPartsInOrder() {
    QFETCH(SessionCounters, counters);
    QFETCH(QStringList, parts);
    QCOMPARE(sessionSummaryParts(counters), parts);
}

void TestSessionLog::startAndStopOncePerStartedId() {
    QStringList lines;
    // The lambda writes to lines by reference, so lines is declared first and outlives the log.
    SessionLog log([&lines](const QString& line) { lines << line; });
    // Stopping an id that was never started writes nothing, which is why the expected list begins
    // with START.
    log.logSessionStop(QStringLiteral("never-started"), QStringLiteral("x"));
    // In an alias the carriage return and line feed become one space each, not one for the pair as
    // in photo names. The alias therefore cannot begin a log line of its own.
    log.logSessionStart(QStringLiteral("a"), QStringLiteral("incoming device=") +
                                                 quotedAliasForLog(QStringLiteral("Evil\r\nSTOP")));
    log.logSessionStop(QStringLiteral("a"), QStringLiteral("incoming device=\"x\""));
    // The first stop ended the id, so this repeat adds no line.
    log.logSessionStop(QStringLiteral("a"), QStringLiteral("incoming device=\"x\""));
    QCOMPARE(lines, texts({"[Gallery] START incoming device=\"Evil  STOP\"",
                           "[Gallery] STOP incoming device=\"x\""}));
}

void TestSessionLog::summaryWrittenOnceThenCountersZero() {
    QStringList lines;
    SessionLog log([&lines](const QString& line) { lines << line; });
    log.counters().photosReceived = 1;
    log.counters().bytesReceived = 10;
    log.logSessionSummary();
    // The first call wrote the line and reset the counters, so this one has nothing to report and
    // stays silent.
    log.logSessionSummary();
    QCOMPARE(lines, texts({"[Gallery] SUMMARY received=1/10 B"}));
    QCOMPARE(log.counters(), SessionCounters{});
}

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_session_log.moc"
