/*
 * Checks how typed address text becomes a device lookup and then a pairing. The first tables call
 * the two parsing functions directly; the later tests drive an AddressLookupModel built by
 * LookupRig, whose callbacks log requests and pairings instead of carrying them out. Text goes
 * from submit or submitTask through the port range check to the fetch callback, and the answer
 * decides between the failed state and closing followed by pairing. Tests that need to see the
 * busy state set holdFetch before they submit and open the gate afterwards.
 */
#include <QCoroSignal>
#include <QTest>

#include "app/ui/devices/address_entry.h"
#include "app/ui/devices/address_lookup_model.h"
#include "tests/support/gate.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// The address dialog's state over a fetch that waits for the test's gate
// and then answers as scripted.
struct LookupRig {
    test::Gate gate;
    bool holdFetch = false;
    std::optional<Device> answer;
    QStringList fetched;  // "ip|port" of each request
    QStringList paired;   // alias of each pairing started
    int portSetting = 41287;
    // Declared last so that it is destroyed first: its callbacks capture this rig and use the
    // fields above.
    std::unique_ptr<AddressLookupModel> model;

    LookupRig() {
        AddressLookupModel::Parts parts;
        // Copied once here, while currentPort reads portSetting at each call. A test can therefore
        // change the setting after construction and see which of the two a request used.
        parts.defaultPort = portSetting;
        parts.currentPort = [this] { return portSetting; };
        parts.fetch = [this](QString ip, int port) -> QCoro::Task<std::optional<Device>> {
            // Logged before the wait, so a test can check the request while the fetch is still
            // held.
            fetched << ip + QLatin1Char('|') + QString::number(port);
            if (holdFetch) {
                co_await qCoro(&gate, &test::Gate::opened);
            }
            // Read after the wait, so what counts is the answer in place when the gate opens.
            co_return answer;
        };
        parts.requestPairing = [this](Device device) { paired << device.alias; };
        model = std::make_unique<AddressLookupModel>(std::move(parts));
    }
};

Device peer(const QString& alias) {
    Device d;
    d.alias = alias;
    d.ip = u"192.168.0.5"_qs;
    d.port = 41287;
    d.fingerprint = u"fp"_qs;
    return d;
}

}  // namespace

class TestAddressLookup : public QObject {
    Q_OBJECT
  private slots:
    void parse_data();
    void parse();
    void integerText_data();
    void integerText();
    void outOfRangePortsFailWithoutAsking_data();
    void outOfRangePortsFailWithoutAsking();
    void failureKeepsTheLineAndSubmitTriesAgain();
    void foundDeviceClosesThenPairs();
    void cancelDropsTheResult();
};

void TestAddressLookup::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("some");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<qint64>("port");
    QTest::newRow("address only: the port setting")
        << u"192.168.0.5"_qs << true << u"192.168.0.5"_qs << qint64(41287);
    QTest::newRow("with a port") << u"192.168.0.5:50000"_qs << true << u"192.168.0.5"_qs
                                 << qint64(50000);
    // A port that is missing or can't be read falls back to the second argument of
    // parseAddressEntry, so this row, the next one and the bare address all give 41287.
    QTest::newRow("nothing after the colon")
        << u"192.168.0.5:"_qs << true << u"192.168.0.5"_qs << qint64(41287);
    QTest::newRow("not a number") << u"192.168.0.5:abc"_qs << true << u"192.168.0.5"_qs
                                  << qint64(41287);
    QTest::newRow("further parts ignored")
        << u"192.168.0.5:1234:99"_qs << true << u"192.168.0.5"_qs << qint64(1234);
    // 0x1F90 is 4096 + 3840 + 144 = 8080.
    QTest::newRow("hexadecimal") << u"192.168.0.5:0x1F90"_qs << true << u"192.168.0.5"_qs
                                 << qint64(8080);
    QTest::newRow("plus sign") << u"192.168.0.5:+80"_qs << true << u"192.168.0.5"_qs << qint64(80);
    // Parsing doesn't check the range. The model refuses -1 later, as
    // outOfRangePortsFailWithoutAsking shows.
    QTest::newRow("minus one, read as given")
        << u"192.168.0.5:-1"_qs << true << u"192.168.0.5"_qs << qint64(-1);
    QTest::newRow("leading zero is decimal")
        << u"192.168.0.5:010"_qs << true << u"192.168.0.5"_qs << qint64(10);
    QTest::newRow("leading space kept")
        << u" 192.168.0.5"_qs << true << u" 192.168.0.5"_qs << qint64(41287);
    // The ip and port here are fillers: parse() compares them when an entry came back, and empty
    // text gives none.
    QTest::newRow("empty") << QString() << false << QString() << qint64(0);
}

void TestAddressLookup::parse() {
    QFETCH(QString, text);
    QFETCH(bool, some);
    QFETCH(QString, ip);
    QFETCH(qint64, port);
    const std::optional<AddressEntry> entry = parseAddressEntry(text, 41287);
    QCOMPARE(entry.has_value(), some);
    if (entry) {
        QCOMPARE(entry->ip, ip);
        QCOMPARE(entry->port, port);
    }
}

void TestAddressLookup::integerText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::newRow("digits") << u"41287"_qs << std::optional<qint64>(41287);
    // The sign comes before the 0x prefix: 0x10 is 16, negated to -16.
    QTest::newRow("negative hex") << u"-0x10"_qs << std::optional<qint64>(-16);
    QTest::newRow("lower-case hex digits") << u"0xff"_qs << std::optional<qint64>(255);
    QTest::newRow("zero") << u"0"_qs << std::optional<qint64>(0);
    QTest::newRow("sign alone") << u"-"_qs << std::optional<qint64>();
    QTest::newRow("0x alone") << u"0x"_qs << std::optional<qint64>();
    QTest::newRow("hex digits without 0x") << u"1F"_qs << std::optional<qint64>();
    QTest::newRow("white space") << u" 80"_qs << std::optional<qint64>();
    QTest::newRow("two signs") << u"+-1"_qs << std::optional<qint64>();
    // Twenty digits, above the qint64 maximum of 9223372036854775807. Overflow gives no value
    // rather than a wrapped or clamped one.
    QTest::newRow("past 64 bits") << u"99999999999999999999"_qs << std::optional<qint64>();
}

void TestAddressLookup::integerText() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, value);
    QCOMPARE(readIntegerText(text), value);
}

void TestAddressLookup::outOfRangePortsFailWithoutAsking_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << u"192.168.0.5:-1"_qs;
    QTest::newRow("0") << u"192.168.0.5:0"_qs;
    QTest::newRow("65536") << u"192.168.0.5:65536"_qs;
    // 4294967377 is 2^32 + 81, so narrowing it to a 32-bit int before the range check would turn
    // it into the valid port 81.
    QTest::newRow("past int") << u"192.168.0.5:4294967377"_qs;
}

void TestAddressLookup::outOfRangePortsFailWithoutAsking() {
    QFETCH(QString, text);
    LookupRig rig;
    // A device is ready to be found, so a request that slipped through would end in a pairing and
    // fail the checks below.
    rig.answer = peer(u"Eve"_qs);
    test::runTask(rig.model->submitTask(text));
    QVERIFY(rig.fetched.isEmpty());
    QVERIFY(rig.model->failed());
    QVERIFY(!rig.model->busy());
    QVERIFY(rig.paired.isEmpty());
}

void TestAddressLookup::failureKeepsTheLineAndSubmitTriesAgain() {
    LookupRig rig;
    rig.holdFetch = true;
    rig.model->submit(QString());  // empty: nothing happens
    QVERIFY(rig.fetched.isEmpty());
    QVERIFY(!rig.model->busy());

    rig.model->submit(u" 192.168.0.5"_qs);
    QVERIFY(rig.model->busy());
    QCOMPARE(rig.fetched, QStringList{u" 192.168.0.5|41287"_qs});
    rig.model->submit(u"10.0.0.1"_qs);  // disabled while busy
    QCOMPARE(rig.fetched.size(), 1);
    // The answer is still empty, so the released fetch reports no device, which the model shows as
    // a failure.
    rig.gate.open();
    QTRY_VERIFY(!rig.model->busy());
    QVERIFY(rig.model->failed());
    QVERIFY(!rig.model->closed());

    // Again, with the line still shown while busy, and the port setting of now.
    rig.portSetting = 50000;
    rig.answer = peer(u"Eve"_qs);
    rig.model->submit(u"192.168.0.5"_qs);
    QVERIFY(rig.model->busy());
    QVERIFY(rig.model->failed());
    QCOMPARE(rig.fetched.last(), u"192.168.0.5|50000"_qs);
    // The gate has to open a second time because the new fetch waits for the next opened signal;
    // the earlier one doesn't carry over.
    rig.gate.open();
    QTRY_VERIFY(rig.model->closed());
    QCOMPARE(rig.paired, QStringList{u"Eve"_qs});
}

void TestAddressLookup::foundDeviceClosesThenPairs() {
    LookupRig rig;
    rig.answer = peer(u"Eve"_qs);
    bool closedFirst = false;
    connect(rig.model.get(), &AddressLookupModel::closedChanged, rig.model.get(), [&] {
        if (rig.model->closed()) {
            // Sampled inside the signal, since both lists of events look the same once the task is
            // done. The flag starts false, so a signal that never comes fails the test too.
            closedFirst = rig.paired.isEmpty();
        }
    });
    test::runTask(rig.model->submitTask(u"192.168.0.5:0x1F90"_qs));
    QCOMPARE(rig.fetched, QStringList{u"192.168.0.5|8080"_qs});
    QVERIFY(closedFirst);
    QCOMPARE(rig.paired, QStringList{u"Eve"_qs});
}

void TestAddressLookup::cancelDropsTheResult() {
    LookupRig rig;
    rig.holdFetch = true;
    rig.answer = peer(u"Eve"_qs);
    rig.model->submit(u"192.168.0.5"_qs);
    rig.model->cancel();
    rig.gate.open();
    // Nothing is expected to happen, so there is no condition to wait for. These two lines give
    // the released fetch its chance to resume before the checks; without them the test could pass
    // too early.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(rig.paired.isEmpty());
    QVERIFY(!rig.model->failed());
}

QTEST_GUILESS_MAIN(TestAddressLookup)
#include "tst_address_lookup.moc"
