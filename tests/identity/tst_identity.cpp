#include <openssl/x509.h>

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/identity/security_identity.h"

using namespace vf;

namespace {

QString runOpenssl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

}  // namespace

class TestIdentity : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void certificateAsOpensslReadsIt();
    void subjectFieldsAndStringTypes();
    void validityIs15330Days();
    void privateKeyIsPkcs1();
    void tlsHandshakeWithTheIdentity();
    void pemForms();
    void fingerprintOfBodyAndPem();

  private:
    StoredSecurityContext identity_;
    QTemporaryDir dir_;
    QString certDer_;
};

void TestIdentity::initTestCase() {
    identity_ = createSecurityIdentity();
    certDer_ = dir_.filePath(QStringLiteral("cert.der"));
    QFile f(certDer_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromBase64(identity_.certificate.toLatin1()));
}

void TestIdentity::certificateAsOpensslReadsIt() {
    const QString text = runOpenssl({QStringLiteral("x509"), QStringLiteral("-inform"),
                                     QStringLiteral("DER"), QStringLiteral("-in"), certDer_,
                                     QStringLiteral("-noout"), QStringLiteral("-text")});
    QVERIFY2(text.contains(QStringLiteral("Version: 3 (0x2)")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Serial Number: 1 (0x1)")));
    QVERIFY(text.contains(QStringLiteral("Signature Algorithm: sha256WithRSAEncryption")));
    QVERIFY(text.contains(QStringLiteral("Public-Key: (2048 bit)")));
    QVERIFY(text.contains(QStringLiteral("Exponent: 65537 (0x10001)")));
    QVERIFY(text.contains(QStringLiteral("Subject: CN = Vistafold")));
    QVERIFY(!text.contains(QStringLiteral("X509v3 extensions")));

    const QString sha1 =
        runOpenssl({QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("DER"),
                    QStringLiteral("-in"), certDer_, QStringLiteral("-noout"),
                    QStringLiteral("-fingerprint"), QStringLiteral("-sha1")});
    QString hex = sha1.section(QLatin1Char('='), 1).trimmed().remove(QLatin1Char(':')).toLower();
    QCOMPARE(hex, identity_.certificateHash);
    QCOMPARE(identity_.certificateHash.size(), 40);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                .match(identity_.certificateHash)
                .hasMatch());
}

void TestIdentity::subjectFieldsAndStringTypes() {
    const QByteArray der = QByteArray::fromBase64(identity_.certificate.toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, der.size());
    QVERIFY(cert);
    for (X509_NAME* name : {X509_get_subject_name(cert), X509_get_issuer_name(cert)}) {
        QCOMPARE(X509_NAME_entry_count(name), 6);
        const int nids[] = {NID_commonName,   NID_organizationName,    NID_organizationalUnitName,
                            NID_localityName, NID_stateOrProvinceName, NID_countryName};
        for (int i = 0; i < 6; ++i) {
            X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
            QCOMPARE(OBJ_obj2nid(X509_NAME_ENTRY_get_object(e)), nids[i]);
            QCOMPARE(X509_NAME_ENTRY_set(e), i);  // each in a set of its own
            ASN1_STRING* value = X509_NAME_ENTRY_get_data(e);
            QCOMPARE(ASN1_STRING_type(value), V_ASN1_PRINTABLESTRING);
            QCOMPARE(ASN1_STRING_length(value), i == 0 ? 9 : 0);
        }
    }
    X509_free(cert);
}

void TestIdentity::validityIs15330Days() {
    const QByteArray der = QByteArray::fromBase64(identity_.certificate.toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, der.size());
    int days = 0, secs = 0;
    QVERIFY(ASN1_TIME_diff(&days, &secs, X509_get0_notBefore(cert), X509_get0_notAfter(cert)));
    QCOMPARE(days, 15330);
    QCOMPARE(secs, 0);
    int sinceNow = 0;
    ASN1_TIME_diff(&sinceNow, &secs, nullptr, X509_get0_notBefore(cert));
    QVERIFY(std::abs(sinceNow) <= 1);
    X509_free(cert);
}

void TestIdentity::privateKeyIsPkcs1() {
    const QString keyPath = dir_.filePath(QStringLiteral("key.pem"));
    QFile f(keyPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(rsaPrivateKeyPem(identity_.privateKey).toLatin1());
    f.close();
    QVERIFY(rsaPrivateKeyPem(identity_.privateKey)
                .startsWith(QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n")));
    const QString check = runOpenssl({QStringLiteral("rsa"), QStringLiteral("-in"), keyPath,
                                      QStringLiteral("-check"), QStringLiteral("-noout")});
    QVERIFY2(check.contains(QStringLiteral("RSA key ok")), qPrintable(check));
    const QSslKey key(rsaPrivateKeyPem(identity_.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem);
    QVERIFY(!key.isNull());
    QCOMPARE(key.length(), 2048);
}

void TestIdentity::tlsHandshakeWithTheIdentity() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(
        QSslCertificate(certificatePem(identity_.certificate).toLatin1(), QSsl::Pem));
    config.setPrivateKey(
        QSslKey(rsaPrivateKeyPem(identity_.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem));
    QSslServer server;
    server.setSslConfiguration(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSignalSpy encrypted(&client, &QSslSocket::encrypted);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(encrypted.wait(10000));
    const QByteArray seen = client.peerCertificate().digest(QCryptographicHash::Sha1).toHex();
    QCOMPARE(QString::fromLatin1(seen), identity_.certificateHash);
}

void TestIdentity::pemForms() {
    const QString body = QString(130, QLatin1Char('A'));
    const QString pem = certificatePem(body);
    QCOMPARE(pem, QStringLiteral("-----BEGIN CERTIFICATE-----\n") + QString(64, QLatin1Char('A')) +
                      QStringLiteral("\r\n") + QString(64, QLatin1Char('A')) +
                      QStringLiteral("\r\nAA\n") + QStringLiteral("-----END CERTIFICATE-----"));
    const QString key = rsaPrivateKeyPem(body);
    QCOMPARE(key.count(QStringLiteral("\r")), 0);
    QCOMPARE(key.split(QLatin1Char('\n')).size(), 5);
    QVERIFY(key.endsWith(QStringLiteral("\nAA\n-----END RSA PRIVATE KEY-----")));
    QCOMPARE(pemBody(pem), body);
    QCOMPARE(pemBody(body), body);
    QString lf = pem;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(pemBody(lf), pemBody(pem));
}

void TestIdentity::fingerprintOfBodyAndPem() {
    QCOMPARE(certificateFingerprint(certificatePem(identity_.certificate)),
             identity_.certificateHash);
    QCOMPARE(certificateFingerprint(identity_.certificate), identity_.certificateHash);
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
