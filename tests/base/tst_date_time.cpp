/*
 * Checks DateTime, an instant in microseconds since the Unix epoch with a flag for UTC or local
 * time, and its ISO 8601 text. One table is written and read back, one holds forms that are read
 * but come out differently when written, and one holds texts that must give nullopt. Cases that
 * depend on the time zone set their own through ZoneScope.
 */
#include <QDateTime>
#include <QTest>

#include <ctime>
#include <optional>
#include "tests/support/test_helpers.h"

#include "app/base/date_time.h"

using namespace vf;
using vf::test::ZoneScope;

namespace {

// QTime stops at milliseconds, so microseconds are added afterwards: 250 ms and 125 us end in
// 250125. The date and time must be valid ones.
qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, int ms, int us = 0) {
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    return t.toMSecsSinceEpoch() * 1000 + us;
}

}  // namespace

class TestDateTime : public QObject {
    Q_OBJECT
  private slots:
    void writesAndReadsBack_data();
    void writesAndReadsBack();
    void readsOtherForms_data();
    void readsOtherForms();
    void rejectsWhatIsNoDateTime_data();
    void rejectsWhatIsNoDateTime();
    void localTimesFollowThisMachinesZone();
    void millisecondsRoundTowardMinusInfinity();
};

void TestDateTime::writesAndReadsBack_data() {
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("text");
    // UTC values, so the table does not depend on the zone of the machine.
    QTest::newRow("no microseconds") << utcMicros(2024, 5, 1, 12, 3, 7, 250) << true
                                     << QStringLiteral("2024-05-01T12:03:07.250Z");
    // The fraction gets six digits when there are microseconds below the millisecond and three
    // otherwise; a whole second still writes .000.
    QTest::newRow("microseconds") << utcMicros(2024, 5, 1, 12, 3, 7, 250, 125) << true
                                  << QStringLiteral("2024-05-01T12:03:07.250125Z");
    QTest::newRow("whole second") << utcMicros(2000, 2, 29, 0, 0, 0, 0) << true
                                  << QStringLiteral("2000-02-29T00:00:00.000Z");
    // One microsecond before 1970 has to borrow from the day before: the fraction becomes .999999,
    // not a negative number.
    QTest::newRow("before the epoch")
        << qint64(-1) << true << QStringLiteral("1969-12-31T23:59:59.999999Z");
    QTest::newRow("year 9999") << utcMicros(9999, 12, 31, 23, 59, 59, 999) << true
                               << QStringLiteral("9999-12-31T23:59:59.999Z");
    // From year 10000 on the year is written with a sign and six digits. This instant is one
    // second after 9999-12-31T23:59:59.
    QTest::newRow("year 10000") << qint64(253402300800) * 1'000'000 << true
                                << QStringLiteral("+010000-01-01T00:00:00.000Z");
    // Given in seconds because QDate has no year 0, while ISO 8601 does.
    QTest::newRow("year 0") << qint64(-62167219200) * 1'000'000 << true
                            << QStringLiteral("0000-01-01T00:00:00.000Z");
    // Year -1 has 365 days: 62198755200 - 62167219200 = 31536000 seconds. Four digits are enough
    // here, but a negative year keeps its sign.
    QTest::newRow("year -1") << qint64(-62198755200) * 1'000'000 << true
                             << QStringLiteral("-0001-01-01T00:00:00.000Z");
    QTest::newRow("year -10000") << qint64(-377736739200) * 1'000'000 << true
                                 << QStringLiteral("-010000-01-01T00:00:00.000Z");
}

void TestDateTime::writesAndReadsBack() {
    QFETCH(qint64, micros);
    QFETCH(bool, utc);
    QFETCH(QString, text);
    // Reading has to restore the flag as well as the instant; the Z at the end of the text carries
    // it.
    const DateTime value{micros, utc};
    QCOMPARE(value.toIso8601(), text);
    QCOMPARE(DateTime::parseIso8601(text), std::optional<DateTime>(value));
}

void TestDateTime::readsOtherForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("micros");
    const qint64 base = utcMicros(2024, 5, 1, 12, 3, 7, 250);
    // An offset is subtracted to reach UTC: 14:03 at +02:00 is 12:03, the same instant as base.
    QTest::newRow("offset +02:00") << QStringLiteral("2024-05-01T14:03:07.250+02:00") << base;
    QTest::newRow("offset +0200") << QStringLiteral("2024-05-01T14:03:07.250+0200") << base;
    QTest::newRow("offset +02") << QStringLiteral("2024-05-01T14:03:07.250+02") << base;
    // A negative offset is added, minutes included: 06:33 + 5:30 = 12:03.
    QTest::newRow("offset -05:30") << QStringLiteral("2024-05-01T06:33:07.250-05:30") << base;
    QTest::newRow("lower-case z, space") << QStringLiteral("2024-05-01 12:03:07.250z") << base;
    // Fraction digits count by place, so .5 is 500 ms and not 5.
    QTest::newRow("one fraction digit")
        << QStringLiteral("2024-05-01T12:03:07.5Z") << utcMicros(2024, 5, 1, 12, 3, 7, 500);
    // Digits past the sixth are cut, not rounded: .123456789 gives 123456, where rounding would
    // give 123457.
    QTest::newRow("nine fraction digits cut") << QStringLiteral("2024-05-01T12:03:07.123456789Z")
                                              << utcMicros(2024, 5, 1, 12, 3, 7, 123, 456);
    QTest::newRow("no fraction") << QStringLiteral("2024-05-01T12:03:07Z")
                                 << utcMicros(2024, 5, 1, 12, 3, 7, 0);
    QTest::newRow("no seconds") << QStringLiteral("2024-05-01T12:03Z")
                                << utcMicros(2024, 5, 1, 12, 3, 0, 0);
    QTest::newRow("six-digit year with plus")
        << QStringLiteral("+002024-05-01T12:03:07.250Z") << base;
}

void TestDateTime::readsOtherForms() {
    QFETCH(QString, text);
    QFETCH(qint64, micros);
    const std::optional<DateTime> value = DateTime::parseIso8601(text);
    QVERIFY(value);
    QCOMPARE(value->microsSinceEpoch, micros);
    // Text with an offset also comes back as UTC; the offset itself is used up in the conversion.
    QVERIFY(value->isUtc);
}

void TestDateTime::rejectsWhatIsNoDateTime_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("a word") << QStringLiteral("yesterday");
    QTest::newRow("month 13") << QStringLiteral("2024-13-01T00:00:00.000");
    // Days that do not exist are refused rather than carried over into March.
    QTest::newRow("30 February") << QStringLiteral("2024-02-30T00:00:00.000");
    QTest::newRow("29 February of 2023") << QStringLiteral("2023-02-29T00:00:00.000");
    QTest::newRow("hour 24") << QStringLiteral("2024-05-01T24:00:00.000");
    QTest::newRow("trailing text") << QStringLiteral("2024-05-01T14:03:07.250 UTC");
    QTest::newRow("dangling T") << QStringLiteral("2024-05-01T");
    QTest::newRow("dangling point") << QStringLiteral("2024-05-01T14:03:07.");
    QTest::newRow("short year") << QStringLiteral("24-05-01T14:03:07");
    // A signed 64-bit count of microseconds reaches about 292,000 years from 1970, so this
    // well-formed text must be refused instead of overflowing.
    QTest::newRow("beyond the microsecond range") << QStringLiteral("+999999-01-01T00:00:00.000Z");
}

void TestDateTime::rejectsWhatIsNoDateTime() {
    QFETCH(QString, text);
    QCOMPARE(DateTime::parseIso8601(text), std::nullopt);
}

void TestDateTime::localTimesFollowThisMachinesZone() {
    const qint64 instant = utcMicros(2024, 5, 1, 12, 3, 7, 250);
    {
        // The sign in a POSIX zone string is the reverse of the ISO one: it tells what to add to
        // local time to get UTC.
        ZoneScope zone("XXX-2");  // two hours east of UTC
        const DateTime local{instant, false};
        // Local text carries no Z or offset, so reading it back gives the same instant only in the
        // same zone.
        QCOMPARE(local.toIso8601(), QStringLiteral("2024-05-01T14:03:07.250"));
        const std::optional<DateTime> read = DateTime::parseIso8601(local.toIso8601());
        QCOMPARE(read, std::optional<DateTime>(local));
    }
    {
        // The same wall-clock text read in another zone names another instant.
        ZoneScope zone("YYY5");  // five hours west of UTC
        const std::optional<DateTime> read =
            DateTime::parseIso8601(QStringLiteral("2024-05-01T14:03:07.250"));
        QVERIFY(read);
        QVERIFY(!read->isUtc);
        // 14:03:07 five hours west is 19:03:07 UTC, and instant is 12:03:07 UTC, hence the 7
        // hours.
        QCOMPARE(read->microsSinceEpoch, instant + qint64(7) * 3600 * 1'000'000);
    }
}

void TestDateTime::millisecondsRoundTowardMinusInfinity() {
    QCOMPARE(DateTime::fromMicros(1'700'000'000'123'456, true).millisSinceEpochFloor(),
             qint64(1'700'000'000'123));
    // Plain integer division would turn -1 / 1000 into 0. Rounding down gives -1; -1000 is exactly
    // -1, and -1001 already belongs to -2.
    QCOMPARE(DateTime::fromMicros(-1, true).millisSinceEpochFloor(), qint64(-1));
    QCOMPARE(DateTime::fromMicros(-1000, true).millisSinceEpochFloor(), qint64(-1));
    QCOMPARE(DateTime::fromMicros(-1001, true).millisSinceEpochFloor(), qint64(-2));
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
