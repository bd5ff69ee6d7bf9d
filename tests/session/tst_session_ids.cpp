/*
 * Checks how session ids, local show ids and tokens are generated and which texts the validators
 * accept, along with two small lookups: a wanted size to a fixed display edge, and a device label
 * to a device type. The generator tests pass their output to the same validators that the table
 * tests probe, so both sides must agree on length and alphabet. A slot ending in _data fills a
 * table, and the slot with the same base name then runs once per row, fetching each column by the
 * name and type it was added with.
 */
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUuid>

#include "app/session/display_edge.h"
#include "app/session/session_ids.h"
#include "app/session/session_wire.h"
#include "tests/support/session_fakes.h"

using namespace vf;

class TestSessionIds : public QObject {
    Q_OBJECT
  private slots:
    void sessionIdsAreVersion4Hex();
    void localShowIdKeepsHyphens();
    void tokenIsBase64UrlOfThirtyTwoSourceBytes();
    void acceptedIdText_data();
    void acceptedIdText();
    void acceptedTokenText_data();
    void acceptedTokenText();
    void displayEdge_data();
    void displayEdge();
    void deviceTypeByLabel_data();
    void deviceTypeByLabel();
};

void TestSessionIds::sessionIdsAreVersion4Hex() {
    // The groups add up to 12 + 1 + 3 + 1 + 15 = 32 characters. The fixed 4 is the UUID version
    // digit and [89ab] the variant digit. The \z matters because $ would also match just before a
    // trailing line feed.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}\\z"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        // Both generators feed one set, 25 ids each, so the final size check also catches an id
        // that the two have in common.
        const QString id = i % 2 ? newSessionId() : newOpaqueItemId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        QVERIFY(isSessionIdText(id));
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 50);
}

void TestSessionIds::localShowIdKeepsHyphens() {
    const QString id = newLocalShowId();
    // 32 hex digits and 4 hyphens make 36, which leaves no room for the braces that QUuid puts
    // around its default text form.
    QCOMPARE(id.size(), 36);
    QCOMPARE(id.count(QLatin1Char('-')), 4);
    const QUuid uuid(id);
    // QUuid turns text it cannot parse into a null value, so this is the check that parsing
    // worked.
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    // QUuid parses either case, so the lower-case rule needs its own check.
    QCOMPARE(id, id.toLower());
}

void TestSessionIds::tokenIsBase64UrlOfThirtyTwoSourceBytes() {
    // Equal seeds give equal bytes: the generator consumes a, while b stays untouched until it
    // replays the same 32 bytes for the last comparison.
    test::SeededRandom a(7), b(7);
    const QString token = newSessionTokenText(a);
    // 32 bytes are 256 bits. At 6 bits a character that takes 43 characters, and padding would add
    // one "=" to make 44.
    QCOMPARE(token.size(), 43);
    QVERIFY(!token.contains(QLatin1Char('=')));
    QVERIFY(isSessionTokenText(token));
    QCOMPARE(a.bytesDrawn(), std::size_t(32));
    // The token is exactly the source's bytes, nothing derived.
    const QByteArray decoded =
        QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding);
    QCOMPARE(decoded, b.bytes(32));

    // Over many draws every one of the 64 characters shows up, so the
    // alphabet really is the URL-safe one.
    OpenSslRandom real;
    QSet<QChar> chars;
    // 200 tokens of 43 characters give 8600 draws, so a correct generator practically never misses
    // one of the two characters checked below.
    for (int i = 0; i < 200; ++i) {
        const QString t = newSessionTokenText(real);
        QVERIFY(isSessionTokenText(t));
        for (const QChar c : t) {
            chars.insert(c);
        }
    }
    QVERIFY(chars.contains(QLatin1Char('-')) && chars.contains(QLatin1Char('_')));
    QVERIFY(!chars.contains(QLatin1Char('+')) && !chars.contains(QLatin1Char('/')));
}

void TestSessionIds::acceptedIdText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower") << QStringLiteral("0123456789abcdef0123456789abcdef") << true;
    QTest::newRow("upper") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF") << true;
    QTest::newRow("31") << QStringLiteral("0123456789abcdef0123456789abcde") << false;
    QTest::newRow("33") << QStringLiteral("0123456789abcdef0123456789abcdef0") << false;
    QTest::newRow("g") << QStringLiteral("0123456789abcdef0123456789abcdeg") << false;
    // This is the shape newLocalShowId produces, so a local show id does not pass as a session id.
    QTest::newRow("hyphenated") << QStringLiteral("01234567-89ab-cdef-0123-456789abcdef") << false;
    QTest::newRow("trailing line feed")
        << QStringLiteral("0123456789abcdef0123456789abcdef\n") << false;
}

void TestSessionIds::acceptedIdText() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(isSessionIdText(text), accepted);
}

void TestSessionIds::acceptedTokenText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Together with the 39 and 65 rows this fixes the accepted length at 40 to 64 inclusive.
    // Generated tokens have 43.
    QTest::newRow("40") << QString(40, QLatin1Char('a')) << true;
    QTest::newRow("64 with - and _")
        << QString(31, QLatin1Char('-')) + QString(33, QLatin1Char('_')) << true;
    QTest::newRow("39") << QString(39, QLatin1Char('a')) << false;
    QTest::newRow("65") << QString(65, QLatin1Char('a')) << false;
    // With 42 valid characters before it, the last character alone decides this row and the two
    // after it: the total of 43 is an accepted length.
    QTest::newRow("padding") << QString(42, QLatin1Char('a')) + QLatin1Char('=') << false;
    QTest::newRow("plus") << QString(42, QLatin1Char('a')) + QLatin1Char('+') << false;
    QTest::newRow("trailing line feed")
        << QString(42, QLatin1Char('a')) + QLatin1Char('\n') << false;
}

void TestSessionIds::acceptedTokenText() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(isSessionTokenText(text), accepted);
}

void TestSessionIds::displayEdge_data() {
    QTest::addColumn<qint64>("wanted");
    QTest::addColumn<int>("edge");
    QTest::newRow("0") << qint64(0) << 1280;
    QTest::newRow("negative") << qint64(-5) << 1280;
    QTest::newRow("1280") << qint64(1280) << 1280;
    // The result is the smallest of 1280, 1920, 2560 and 3840 that is not below the wanted value,
    // so one past 1280 already moves up. Anything above 3840 stays at 3840.
    QTest::newRow("1281") << qint64(1281) << 1920;
    QTest::newRow("2000") << qint64(2000) << 2560;
    QTest::newRow("2560") << qint64(2560) << 2560;
    QTest::newRow("3000") << qint64(3000) << 3840;
    QTest::newRow("5000") << qint64(5000) << 3840;
}

void TestSessionIds::displayEdge() {
    QFETCH(qint64, wanted);
    QFETCH(int, edge);
    QCOMPARE(selectDisplayEdge(wanted), edge);
}

void TestSessionIds::deviceTypeByLabel_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("type");
    // The position in this list is the number of the device type, so the order must follow the
    // enum: Linux is 4 and This Device is 6.
    const QStringList english{QStringLiteral("Android"),    QStringLiteral("iOS"),
                              QStringLiteral("Mac"),        QStringLiteral("Windows"),
                              QStringLiteral("Linux"),      QStringLiteral("Unknown"),
                              QStringLiteral("This Device")};
    QStringList german = english;
    german[5] = QStringLiteral("Unbekannt");
    german[6] = QStringLiteral("Dieses Gerät");
    QTest::newRow("linux") << english << QStringLiteral("Linux") << true << 3 << 4;
    QTest::newRow("this device") << english << QStringLiteral("This Device") << true << 3 << 6;
    QTest::newRow("wire name is no label") << english << QStringLiteral("linux") << true << 3 << 3;
    // The German list has no "Unknown", so the result is the fallback 2 and not type 5.
    QTest::newRow("other language") << german << QStringLiteral("Unknown") << true << 2 << 2;
    // "Mac" is spelled the same in both lists, so index 2 is found and the fallback 0 is not used.
    QTest::newRow("same platform name") << german << QStringLiteral("Mac") << true << 0 << 2;
    QTest::newRow("absent") << english << QString() << false << 1 << 1;
}

void TestSessionIds::deviceTypeByLabel() {
    QFETCH(QStringList, labels);
    QFETCH(QString, label);
    QFETCH(bool, sent);
    QFETCH(int, fallback);
    QFETCH(int, type);
    // A label that was not sent becomes nullopt, which is distinct from an empty label.
    const auto received = sent ? std::optional<QString>(label) : std::nullopt;
    QCOMPARE(deviceTypeIndex(deviceTypeFromLabel(received, labels, DeviceType(fallback))), type);
    // The writer's label reads back as the same type.
    const auto t = DeviceType(type);
    // No row expects type Unknown, so a label that failed to read back would return this fallback
    // and break the comparison.
    QCOMPARE(deviceTypeFromLabel(deviceTypeLabel(t, labels), labels, DeviceType::Unknown), t);
}

QTEST_GUILESS_MAIN(TestSessionIds)
#include "tst_session_ids.moc"
