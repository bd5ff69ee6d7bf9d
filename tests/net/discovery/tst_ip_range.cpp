#include <QTest>

#include "app/net/discovery/ip_range.h"

using namespace vf;

Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {
quint32 ip(const char* text) {
    return *ipv4ToInt(QString::fromLatin1(text));
}
}  // namespace

class TestIpRange : public QObject {
    Q_OBJECT
  private slots:
    void ipv4ToInt_data();
    void ipv4ToInt();
    void parseIpRange_data();
    void parseIpRange();
    void rangeLimitIsConfigurable();
    void usableHostAddresses();
    void firstAddressPerSubnet();
};

void TestIpRange::ipv4ToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<quint32>>("value");
    const std::optional<quint32> none;
    QTest::newRow("plain") << QStringLiteral("192.168.0.1") << std::optional<quint32>(0xC0A80001);
    QTest::newRow("zeros") << QStringLiteral("0.0.0.0") << std::optional<quint32>(0);
    QTest::newRow("all ones") << QStringLiteral("255.255.255.255")
                              << std::optional<quint32>(0xFFFFFFFF);
    QTest::newRow("leading zeros")
        << QStringLiteral("010.001.000.0255") << std::optional<quint32>(0x0A0100FF);
    // Extra parts after the fourth are not read.
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5")
                                << std::optional<quint32>(0x01020304);
    QTest::newRow("three parts") << QStringLiteral("1.2.3") << none;
    // An octet above 255 no longer spills into the next one.
    QTest::newRow("octet 256") << QStringLiteral("192.168.0.256") << none;
    QTest::newRow("octet 300 in the middle") << QStringLiteral("10.300.0.1") << none;
    QTest::newRow("negative") << QStringLiteral("10.-1.0.1") << none;
    QTest::newRow("sign") << QStringLiteral("10.+1.0.1") << none;
    QTest::newRow("blank inside") << QStringLiteral("10. 1.0.1") << none;
    QTest::newRow("empty part") << QStringLiteral("10..0.1") << none;
    QTest::newRow("letters") << QStringLiteral("a.b.c.d") << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("huge octet") << QStringLiteral("1.2.3.99999999999999999999") << none;
}

void TestIpRange::ipv4ToInt() {
    QFETCH(QString, text);
    QFETCH(std::optional<quint32>, value);
    QCOMPARE(vf::ipv4ToInt(text), value);
    if (value) {
        QCOMPARE(vf::ipv4ToInt(intToIpv4(*value)), value);
    }
}

void TestIpRange::parseIpRange_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    auto ok = [](const char* name, const char* text, const char* start, const char* end) {
        QTest::newRow(name) << QString::fromLatin1(text) << true << QString::fromLatin1(start)
                            << QString::fromLatin1(end);
    };
    auto bad = [](const char* name, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(text) << false << QString() << QString();
    };
    ok("short form", "192.168.0.1-99", "192.168.0.1", "192.168.0.99");
    ok("full end", "192.168.0.10-192.168.1.20", "192.168.0.10", "192.168.1.20");
    ok("blanks around", " 10.0.0.5 - 10.0.0.9 ", "10.0.0.5", "10.0.0.9");
    ok("one address", "10.0.0.5-5", "10.0.0.5", "10.0.0.5");
    // The short form keeps its rule: the low 8 bits of N.
    ok("short form 300", "192.168.0.1-300", "192.168.0.1", "192.168.0.44");
    ok("short form 256 + 7", "10.0.0.1-263", "10.0.0.1", "10.0.0.7");
    bad("short form wraps below start", "192.168.0.10-256");
    bad("end below start", "192.168.0.10-5");
    bad("full end below start", "192.168.1.10-192.168.0.200");
    bad("no hyphen", "192.168.0.1");
    bad("three parts before the hyphen", "192.168.0-5");
    bad("two hyphens", "10.0.0.1-5-9");
    bad("empty end", "10.0.0.1-");
    bad("word end", "10.0.0.1-ten");
    bad("empty", "");
    // Octets out of range are refused, in the start and in a full end.
    bad("start octet 256", "10.0.0.256-10.0.1.5");
    bad("start octet 999", "10.0.999.1-9");
    bad("end octet 256", "10.0.0.1-10.0.0.256");
    bad("end octet spilling", "10.0.0.1-10.0.1.300");
    // At most 65,536 addresses.
    ok("exactly 65536", "10.0.0.0-10.0.255.255", "10.0.0.0", "10.0.255.255");
    bad("65537", "10.0.0.0-10.1.0.0");
    bad("whole space", "0.0.0.0-255.255.255.255");
    bad("a /8", "10.0.0.0-10.255.255.255");
}

void TestIpRange::parseIpRange() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const std::optional<IpRange> range = vf::parseIpRange(text);
    QCOMPARE(range.has_value(), valid);
    if (valid) {
        QCOMPARE(intToIpv4(range->start), start);
        QCOMPARE(intToIpv4(range->end), end);
    }
}

void TestIpRange::rangeLimitIsConfigurable() {
    QVERIFY(vf::parseIpRange(QStringLiteral("10.0.0.1-10"), 10).has_value());
    QVERIFY(!vf::parseIpRange(QStringLiteral("10.0.0.1-11"), 10).has_value());
    QCOMPARE(vf::parseIpRange(QStringLiteral("10.0.0.0-10.0.1.255"))->size(), quint64(512));
}

void TestIpRange::usableHostAddresses() {
    QVERIFY(isUsableHostAddress(QStringLiteral("10.0.0.1")));
    QVERIFY(isUsableHostAddress(QStringLiteral("10.0.0.254")));
    QVERIFY(!isUsableHostAddress(QStringLiteral("10.0.0.0")));
    QVERIFY(!isUsableHostAddress(QStringLiteral("10.0.0.255")));
    QVERIFY(!isUsableHostAddress(QStringLiteral("10.0.0")));
    QVERIFY(!isUsableHostAddress(QStringLiteral("10.0.0.256")));
}

void TestIpRange::firstAddressPerSubnet() {
    const QStringList addresses{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.20"),
                                QStringLiteral("10.0.0.9"), QStringLiteral("bad"),
                                QStringLiteral("10.0.1.9"), QStringLiteral("192.168.1.1")};
    QCOMPARE(vf::firstAddressPerSubnet(addresses),
             (QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.20"),
                          QStringLiteral("10.0.1.9")}));
    QCOMPARE(subnetOf(ip("192.168.1.20")), ip("192.168.1.0"));
}

QTEST_GUILESS_MAIN(TestIpRange)
#include "tst_ip_range.moc"
