// The pure parts of DNS-SD discovery: the advertised name and attributes,
// the ranking of a peer's addresses, the classification of stream errors
// and Avahi's alternative-name rule.
#include <QTest>

#include "app/net/discovery/mdns/avahi_backend.h"
#include "app/net/discovery/mdns/mdns_records.h"

using namespace vf;

namespace {

// Builds `count` addresses whose last part counts up from 100. With a pattern that ends in the
// last octet, each has the same length and stays a valid IPv4 address up to a count of 156 (100 +
// 155 = 255).
QStringList addresses(int count, const QString& pattern) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << pattern.arg(100 + i);
    }
    return list;
}

}  // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the one of the same
// name plus `_data`, which fills the table and is not run as a test itself. Renaming one of a pair
// without the other leaves its QFETCH calls without data.
class TestMdnsRecords : public QObject {
    Q_OBJECT
  private slots:
    void ip4Budget();
    void textAttributes();
    void serviceName_data();
    void serviceName();
    void endpointScores_data();
    void endpointScores();
    void rankingCollectsAndSorts();
    void resolveFailureClassification_data();
    void resolveFailureClassification();
    void alternativeNames_data();
    void alternativeNames();
};

// Pins the length limit of the joined list from both sides. The limit of 251 leaves room for the
// four characters of "ip4=" within the 255 bytes that one DNS TXT string can hold.
void TestMdnsRecords::ip4Budget() {
    // 40 addresses of 15 characters: 15 take 239 characters, 16 would take 255.
    const QStringList forty = addresses(40, QStringLiteral("192.168.100.%1"));
    // The sums below rest on this length: 15 addresses give 15 * 15 digits and dots plus 14
    // commas, which is 239.
    QCOMPARE(forty.first().size(), 15);
    const QString joined = joinTxtAddresses(forty);
    QCOMPARE(joined.size(), 239);
    QCOMPARE(joined, forty.mid(0, 15).join(QLatin1Char(',')));

    // The first address that does not fit ends the list; a shorter one
    // after it is not tried.
    QCOMPARE(joinTxtAddresses(forty.mid(0, 16) + QStringList{QStringLiteral("10.0.0.2")}), joined);

    // Up to exactly 251 characters fit; names that are not IPv4 addresses
    // are skipped, not counted.
    QCOMPARE(joinTxtAddresses(forty.mid(0, 15) +
                              QStringList{QStringLiteral("1.2"), QStringLiteral("10.0.0.22")})
                 .size(),
             249);
    // Each of these cases adds a comma and one address to the 239: ten characters here give 239 +
    // 1 + 10 = 250.
    QCOMPARE(joinTxtAddresses(forty.mid(0, 15) + QStringList{QStringLiteral("10.0.0.222")}).size(),
             250);
    QCOMPARE(joinTxtAddresses(forty.mid(0, 15) + QStringList{QStringLiteral("10.10.10.22")}).size(),
             251);
    // Twelve characters would make 252, one over the limit, so the address is dropped whole and
    // the length falls back to 239.
    QCOMPARE(
        joinTxtAddresses(forty.mid(0, 15) + QStringList{QStringLiteral("10.10.10.222")}).size(),
        239);

    // Only IPv4 addresses, in order, without blanks.
    QCOMPARE(joinTxtAddresses({QStringLiteral("fe80::1"), QStringLiteral("10.1.2.3"),
                               QStringLiteral("host"), QStringLiteral("192.168.1.20")}),
             QStringLiteral("10.1.2.3,192.168.1.20"));
    // An empty input gives an empty string, which lets the caller tell that there is nothing to
    // advertise.
    QCOMPARE(joinTxtAddresses({}), QString());
}

void TestMdnsRecords::textAttributes() {
    const QString fp = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    const MdnsTextAttributes with =
        mdnsTextAttributes(fp, {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")});
    // The order counts in this comparison, and "ip4" has to stay last because the cases below use
    // `mid(0, 2)` to get the list without it.
    const MdnsTextAttributes expected{
        {QStringLiteral("v"), QStringLiteral("K10")},
        {QStringLiteral("fp"), fp},
        {QStringLiteral("ip4"), QStringLiteral("192.168.1.20,10.0.0.5")}};
    QCOMPARE(with, expected);
    // Without an IPv4 address the attribute is left out.
    QCOMPARE(mdnsTextAttributes(fp, {QStringLiteral("fe80::1")}), expected.mid(0, 2));
    QCOMPARE(mdnsTextAttributes(fp, {}), expected.mid(0, 2));
}

// Rows hold the device name and the name expected on the network. The limit applies to UTF-8
// bytes, so the rows mix one-, two- and four-byte characters around byte 63.
void TestMdnsRecords::serviceName_data() {
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("advertised");
    const QString a62(62, QLatin1Char('a'));
    QTest::newRow("plain") << QStringLiteral("Kitchen PC") << QStringLiteral("Kitchen PC");
    // A name of nothing but blanks counts as empty and gets the fallback, although blanks around
    // real text are kept, as a later row shows.
    QTest::newRow("blanks") << QStringLiteral(" \t ") << QStringLiteral("Vistafold");
    QTest::newRow("empty") << QString() << QStringLiteral("Vistafold");
    QTest::newRow("surrounding blanks kept")
        << QStringLiteral("  Den  ") << QStringLiteral("  Den  ");
    QTest::newRow("63 bytes") << QString(63, QLatin1Char('b')) << QString(63, QLatin1Char('b'));
    QTest::newRow("64 bytes") << QString(64, QLatin1Char('b')) << QString(63, QLatin1Char('b'));
    // A two-byte character that would end at byte 64 is left out whole.
    QTest::newRow("cut before é") << a62 + QStringLiteral("é") << a62;
    // A four-byte character (a surrogate pair in UTF-16) is never split.
    QTest::newRow("cut before emoji")
        << QString(60, QLatin1Char('c')) + QStringLiteral("😀x") << QString(60, QLatin1Char('c'));
    // 59 + 4 bytes fill the 63 exactly, so the emoji stays and only the "x" goes. In the row
    // before, 60 + 4 is too long, and the "x" is dropped too although it alone would fit: the cut
    // ends the name.
    QTest::newRow("emoji fits") << QString(59, QLatin1Char('c')) + QStringLiteral("😀x")
                                << QString(59, QLatin1Char('c')) + QStringLiteral("😀");
}

void TestMdnsRecords::serviceName() {
    QFETCH(QString, deviceName);
    QFETCH(QString, advertised);
    const QString name = mdnsServiceName(deviceName);
    QCOMPARE(name, advertised);
    // Counted in UTF-8, since `QString::size()` counts UTF-16 units: the "emoji fits" name has 61
    // units but 63 bytes.
    QVERIFY(name.toUtf8().size() <= kMdnsMaxNameBytes);
}

// The expected scores form tiers: 1000 for the known address, 900 for a shared /24, 700 for a
// shared /16, 300 for private, 100 for link-local and 0 for the rest. In the two subnet tiers the
// index of the matching local address is subtracted, so earlier local addresses win.
void TestMdnsRecords::endpointScores_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("localIps");
    QTest::addColumn<QString>("known");
    QTest::addColumn<int>("score");
    const QStringList locals{QStringLiteral("192.168.1.20"), QStringLiteral("10.1.9.9")};
    QTest::newRow("same /24 as local 0")
        << QStringLiteral("192.168.1.7") << locals << QString() << 900;
    // Shares only 10.1 with the local address at index 1, hence 700 - 1 = 699.
    QTest::newRow("same /16 as local 1")
        << QStringLiteral("10.1.2.3") << locals << QString() << 699;
    QTest::newRow("same /24 as local 1")
        << QStringLiteral("10.1.9.3") << locals << QString() << 899;
    // Local 0 shares the /16 and would give 700, but local 1 shares the /24 and gives 900 - 1 =
    // 899. The best match over the whole list counts, not the first.
    QTest::newRow("/24 beats /16")
        << QStringLiteral("10.1.9.1")
        << QStringList{QStringLiteral("10.1.5.5"), QStringLiteral("10.1.9.9")} << QString() << 899;
    QTest::newRow("private") << QStringLiteral("172.20.0.5") << locals << QString() << 300;
    QTest::newRow("link-local") << QStringLiteral("169.254.3.4") << locals << QString() << 100;
    QTest::newRow("public") << QStringLiteral("8.8.8.8") << locals << QString() << 0;
    QTest::newRow("known, public")
        << QStringLiteral("8.8.8.8") << locals << QStringLiteral("8.8.8.8") << 1000;
    QTest::newRow("known, local /24")
        << QStringLiteral("192.168.1.7") << locals << QStringLiteral("192.168.1.7") << 1000;
    QTest::newRow("not an address") << QStringLiteral("192.168.1") << locals << QString() << 0;
    QTest::newRow("octet too big") << QStringLiteral("192.168.1.256") << locals << QString() << 0;
    // Read as 7, this address would share the /24 of local 0 and score 900; the 0 shows that the
    // strict dotted-decimal form is required.
    QTest::newRow("leading zero") << QStringLiteral("192.168.1.07") << locals << QString() << 0;
    // The unreadable entry matches nothing but keeps its place in the list, so the valid one still
    // has index 1 and scores 899 rather than 900.
    QTest::newRow("bad local ignored")
        << QStringLiteral("192.168.1.7")
        << QStringList{QStringLiteral("junk"), QStringLiteral("192.168.1.1")} << QString() << 899;
}

void TestMdnsRecords::endpointScores() {
    QFETCH(QString, address);
    QFETCH(QStringList, localIps);
    QFETCH(QString, known);
    QFETCH(int, score);
    // An empty table cell stands for "no known address" and is passed as an empty optional, not as
    // an empty string.
    std::optional<QString> knownIp;
    if (!known.isEmpty()) {
        knownIp = known;
    }
    QCOMPARE(endpointScore(address, localIps, knownIp), score);
}

void TestMdnsRecords::rankingCollectsAndSorts() {
    MdnsService service;
    service.name = QStringLiteral("Den");
    // The value mixes blanks around entries, an empty entry, an IPv6 address and an octet with a
    // leading zero, so one string covers both trimming and filtering.
    service.attributes = {
        {QStringLiteral("ip4"),
         QStringLiteral(" 172.20.0.5, 192.168.1.7,fe80::1,,010.1.2.3,10.1.2.3 ")}};
    service.hostAddresses = {QStringLiteral("192.168.1.7"), QStringLiteral("10.200.0.1"),
                             QStringLiteral("169.254.3.4")};
    const QStringList locals{QStringLiteral("192.168.1.20"), QStringLiteral("10.1.9.9")};
    // 900, 699, then the two private ones at 300 in collected order, then
    // link-local; what is not a dotted-decimal IPv4 address is dropped.
    QCOMPARE(rankMdnsEndpoints(service, locals, std::nullopt),
             (QStringList{QStringLiteral("192.168.1.7"), QStringLiteral("10.1.2.3"),
                          QStringLiteral("172.20.0.5"), QStringLiteral("10.200.0.1"),
                          QStringLiteral("169.254.3.4")}));
    // The known address goes first whatever its network.
    QCOMPARE(rankMdnsEndpoints(service, locals, QStringLiteral("169.254.3.4")).first(),
             QStringLiteral("169.254.3.4"));

    // With no attribute and only an IPv6 host address nothing usable remains, and the result is an
    // empty list.
    MdnsService none;
    none.hostAddresses = {QStringLiteral("fe80::2")};
    QVERIFY(rankMdnsEndpoints(none, locals, std::nullopt).isEmpty());
}

// A resolve failure is recognised by the error code together with the message, which may be a
// symbolic name or a readable text. The readable ones are mostly built from the shared constants,
// so the rows follow a change of wording.
void TestMdnsRecords::resolveFailureClassification_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("resolveFailure");
    const QString d = kMdnsDiscoveryErrorCode;
    QTest::newRow("name") << d << QStringLiteral("discoveryServiceResolveFailed") << true;
    QTest::newRow("undiscovered name")
        << d << QStringLiteral("discoveryUndiscoveredServiceResolveFailed") << true;
    QTest::newRow("txt name") << d << QStringLiteral("discoveryTxtResolveFailed") << true;
    QTest::newRow("resolve message")
        << d
        << kMdnsServiceResolveFailedMessage.arg(QStringLiteral("Den"),
                                                QStringLiteral("Timeout reached"))
        << true;
    QTest::newRow("undiscovered message")
        << d << kMdnsUndiscoveredServiceResolveFailedMessage.arg(QStringLiteral("Den")) << true;
    QTest::newRow("txt message") << d
                                 << kMdnsTxtResolveFailedMessage.arg(QStringLiteral("Den"),
                                                                     QStringLiteral("x"))
                                 << true;
    QTest::newRow("callback") << d
                              << QStringLiteral(
                                     "Failed to register service info callback (error -65540)")
                              << true;
    // Carries the same "Timeout reached" reason as the resolve message above but must give false:
    // the reason text alone does not decide.
    QTest::newRow("browser failed")
        << d << QStringLiteral("Service browser failed: Timeout reached") << false;
    QTest::newRow("daemon gone") << d
                                 << QStringLiteral(
                                        "Avahi daemon connection failed: Daemon connection failed")
                                 << false;
    // The message would match, so this row fails if the code is no longer checked.
    QTest::newRow("other code") << kMdnsAdvertiseErrorCode
                                << QStringLiteral("discoveryServiceResolveFailed") << false;
}

void TestMdnsRecords::resolveFailureClassification() {
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, resolveFailure);
    QCOMPARE(isMdnsResolveFailure(MdnsPlatformError(code, message)), resolveFailure);
}

void TestMdnsRecords::alternativeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("next");
    QTest::newRow("first") << QStringLiteral("Kitchen PC") << QStringLiteral("Kitchen PC #2");
    QTest::newRow("second") << QStringLiteral("Kitchen PC #2") << QStringLiteral("Kitchen PC #3");
    // The number is read as a whole and increased, so the suffix grows by a digit instead of a
    // second one being appended.
    QTest::newRow("tenth") << QStringLiteral("Den #9") << QStringLiteral("Den #10");
    // The suffix " #2" takes three bytes, so the base is cut to 60 to keep the total at 63.
    QTest::newRow("63 bytes") << QString(63, QLatin1Char('a'))
                              << QString(60, QLatin1Char('a')) + QStringLiteral(" #2");
    // The name is 59 + 2 + 2 = 63 bytes long and 60 are left for the base. The first "é" would end
    // at byte 61, so it is dropped whole and the result has 62 bytes.
    QTest::newRow("multibyte at the cut") << QString(59, QLatin1Char('a')) + QStringLiteral("éé")
                                          << QString(59, QLatin1Char('a')) + QStringLiteral(" #2");
}

void TestMdnsRecords::alternativeNames() {
    QFETCH(QString, name);
    QFETCH(QString, next);
    QCOMPARE(alternativeServiceName(name), next);
    QVERIFY(alternativeServiceName(name).toUtf8().size() <= kMdnsMaxNameBytes);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMdnsRecords)
#include "tst_mdns_records.moc"
