#include <QSignalSpy>
#include <QTest>

#include "app/net/peers/peer_certificate_pins.h"

using namespace vf;

namespace {

const QString A = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString B = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString Host = QStringLiteral("10.0.0.5");
constexpr int Port = 41287;

struct Fixture {
    qint64 now = 1'700'000'000'000;
    QStringList log;
    PeerCertificatePins pins{[this](const QString& line) { log << line; }, [this] { return now; }};
};

}  // namespace

class TestPeerPins : public QObject {
    Q_OBJECT
  private slots:
    void anyCertificateWithoutExpectation();
    void expectationRefusesOthersAcceptsAnyCase();
    void expectationExpiresAfter120Seconds();
    void severalExpectationsForOneAddress();
    void checkObservedFingerprint_data();
    void checkObservedFingerprint();
    void pinKeyAndHex();
};

void TestPeerPins::anyCertificateWithoutExpectation() {
    Fixture f;
    QVERIFY(f.pins.verifyObservedFingerprint(B, Host, Port));
    QVERIFY(!f.pins.hasExpectation(Host, Port));
}

void TestPeerPins::expectationRefusesOthersAcceptsAnyCase() {
    Fixture f;
    QSignalSpy set(&f.pins, &PeerCertificatePins::expectationSet);
    f.pins.expectPeerFingerprint(A.toUpper(), Host, Port);
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.first().at(1).toString(), A);  // kept in lower case
    QVERIFY(!f.pins.verifyObservedFingerprint(B, Host, Port));
    QVERIFY(f.pins.verifyObservedFingerprint(A, Host, Port));
    QVERIFY(f.pins.verifyObservedFingerprint(A.toUpper(), Host, Port));
    // Another port of the same host is another address.
    QVERIFY(f.pins.verifyObservedFingerprint(B, Host, Port + 1));
    // The host is compared without regard to case.
    f.pins.expectPeerFingerprint(A, QStringLiteral("Peer.Local"), 1);
    QVERIFY(!f.pins.verifyObservedFingerprint(B, QStringLiteral("peer.local"), 1));
}

void TestPeerPins::expectationExpiresAfter120Seconds() {
    Fixture f;
    f.pins.expectPeerFingerprint(A, Host, Port);
    f.now += 120'000;
    QVERIFY(!f.pins.verifyObservedFingerprint(B, Host, Port));  // still within 120 s
    f.now += 1'000;
    QVERIFY(f.pins.verifyObservedFingerprint(B, Host, Port));
    QVERIFY(!f.pins.hasExpectation(Host, Port));
    // A new expectation purges expired ones elsewhere.
    f.pins.expectPeerFingerprint(A, QStringLiteral("10.0.0.6"), Port);
    f.now += 121'000;
    f.pins.expectPeerFingerprint(A, Host, Port);
    QVERIFY(!f.pins.hasExpectation(QStringLiteral("10.0.0.6"), Port));
    // Expecting the same fingerprint again renews it.
    f.now += 100'000;
    f.pins.expectPeerFingerprint(A, Host, Port);
    f.now += 100'000;
    QVERIFY(!f.pins.verifyObservedFingerprint(B, Host, Port));
}

void TestPeerPins::severalExpectationsForOneAddress() {
    Fixture f;
    f.pins.expectPeerFingerprint(A, Host, Port);
    f.now += 60'000;
    f.pins.expectPeerFingerprint(B, Host, Port);
    QVERIFY(f.pins.verifyObservedFingerprint(A, Host, Port));
    QVERIFY(f.pins.verifyObservedFingerprint(B, Host, Port));
    QVERIFY(!f.pins.verifyObservedFingerprint(QString(40, QLatin1Char('c')), Host, Port));
    // A expires first; B stays expected.
    f.now += 61'000;
    QVERIFY(!f.pins.verifyObservedFingerprint(A, Host, Port));
    QVERIFY(f.pins.verifyObservedFingerprint(B, Host, Port));
}

void TestPeerPins::checkObservedFingerprint_data() {
    QTest::addColumn<QString>("observed");  // the reply's own connection's certificate
    QTest::addColumn<QString>("described");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << A << A << true;
    QTest::newRow("differs only in case") << A << A.toUpper() << true;
    QTest::newRow("another certificate") << A << B.toUpper() << false;
    QTest::newRow("no certificate") << QString() << B << false;
}

// Only the certificate of the connection that brought the description
// counts: a handshake recorded at the address, or none, decides nothing.
void TestPeerPins::checkObservedFingerprint() {
    QFETCH(QString, observed);
    QFETCH(QString, described);
    QFETCH(bool, accepted);
    Fixture f;
    f.pins.verifyObservedFingerprint(described, Host, Port);
    QCOMPARE(f.pins.checkObservedFingerprint(Host, observed, described), accepted);
    QCOMPARE(f.log, accepted
                        ? QStringList()
                        : QStringList{QStringLiteral("[TCP] Certificate fingerprint mismatch "
                                                     "from 10.0.0.5: expected DTO ") +
                                      described + QStringLiteral(", observed TLS ") + observed});
}

void TestPeerPins::pinKeyAndHex() {
    QCOMPARE(peerPinKey(QStringLiteral("Host.LAN"), 41287), QStringLiteral("host.lan:41287"));
    QCOMPARE(hexOfBytes(QByteArray("\x00\xab\xFF", 3)), QStringLiteral("00abff"));
}

QTEST_GUILESS_MAIN(TestPeerPins)
#include "tst_peer_pins.moc"
