/*
 * Makes the device's TLS identity and converts between PEM texts and their bare base64 bodies.
 * Creation runs in a fixed order: key, certificate fields, signature, then encoding, since the
 * signature covers the fields set before it. OpenSSL objects sit in owning pointers, so a step
 * that throws through fail() still frees them. The stored form is the bare body; wrapPem adds the
 * armour back and pemBody takes it off.
 */
#include "app/identity/security_identity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "build_constants.h"

namespace vf {

namespace {

// The free function is a template argument, so the owning pointer is no larger than a raw one.
template <class T, void (*Free)(T*)>
struct OsslDeleter {
    void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509, X509_free>>;
using NameEntryPtr =
    std::unique_ptr<X509_NAME_ENTRY, OsslDeleter<X509_NAME_ENTRY, X509_NAME_ENTRY_free>>;

[[noreturn]] void fail(const char* step) {
    throw std::runtime_error(std::string("Could not create the TLS identity: ") + step);
}

// Adds one attribute in a relative distinguished name of its own. ASCII
// values are PrintableStrings. The value bytes are set directly, because
// OpenSSL's text route refuses empty values (and a country shorter than two).
void addNameEntry(X509_NAME* name, int nid, const QByteArray& value) {
    // X509_NAME_add_entry stores a copy, so the entry stays owned here. Position -1 appends, and
    // set 0 starts a new relative distinguished name.
    NameEntryPtr entry(X509_NAME_ENTRY_create_by_NID(
        nullptr, nid, V_ASN1_PRINTABLESTRING,
        reinterpret_cast<const unsigned char*>(value.constData()), static_cast<int>(value.size())));
    if (!entry || X509_NAME_add_entry(name, entry.get(), -1, 0) != 1) {
        fail("subject");
    }
}

// The DER bytes an OpenSSL encoder writes for the object.
template <class T>
QByteArray derOf(const T* object, int (*encode)(const T*, unsigned char**), const char* step) {
    // The first call, with no buffer, just measures. The second writes and moves p past the end,
    // which is why p is separate from the array's own pointer.
    const int len = encode(object, nullptr);
    if (len <= 0) {
        fail(step);
    }
    QByteArray der(len, Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    encode(object, &p);
    return der;
}

// A body of 130 characters becomes lines of 64, 64 and 2. The separator goes between body lines
// alone; the marker lines are set off by LF in either case.
QString wrapPem(const QString& body, const QString& label, const QString& separator) {
    QStringList lines;
    for (qsizetype i = 0; i < body.size(); i += 64) {
        lines << body.mid(i, 64);
    }
    return QStringLiteral("-----BEGIN ") + label + QStringLiteral("-----\n") +
           lines.join(separator) + QStringLiteral("\n-----END ") + label + QStringLiteral("-----");
}

}  // namespace

StoredSecurityContext createSecurityIdentity() {
    // OpenSSL's generator is seeded from the operating system's secure source.
    PKeyPtr key(EVP_RSA_gen(kIdentityKeyBits));
    if (!key) {
        fail("key generation");
    }
    X509Ptr cert(X509_new());
    // X.509 counts versions from zero, so 2 means version 3.
    if (!cert || X509_set_version(cert.get(), 2) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) != 1) {
        fail("certificate");
    }
    // The name belongs to the certificate: entries added here change the certificate directly, and
    // it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    addNameEntry(name, NID_commonName, QByteArrayLiteral(VF_PRODUCT_NAME));
    for (int nid : {NID_organizationName, NID_organizationalUnitName, NID_localityName,
                    NID_stateOrProvinceName, NID_countryName}) {
        addNameEntry(name, nid, QByteArray());
    }
    // Issuer equal to subject makes the certificate self-signed. The issuer is a copy, so it has
    // to be set after all subject entries are in.
    if (X509_set_issuer_name(cert.get(), name) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
        !X509_time_adj_ex(X509_getm_notAfter(cert.get()), kIdentityValidityDays, 0, nullptr) ||
        X509_set_pubkey(cert.get(), key.get()) != 1) {
        fail("certificate fields");
    }
    // Returns the signature's length, so zero also means failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        fail("signature");
    }
    StoredSecurityContext context;
    context.certificate =
        QString::fromLatin1(derOf<X509>(cert.get(), &i2d_X509, "certificate encoding").toBase64());
    // i2d_PrivateKey writes an RSA key in its traditional PKCS#1 form.
    context.privateKey =
        QString::fromLatin1(derOf<EVP_PKEY>(key.get(), &i2d_PrivateKey, "key encoding").toBase64());
    context.certificateHash = certificateFingerprint(context.certificate);
    return context;
}

QString pemBody(const QString& pem) {
    QString normalised = pem;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString body;
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("-----"))) {
            body += line;
        }
    }
    return body;
}

// Goes through pemBody first, so a body and its certificatePem form give the same fingerprint
// despite the different line breaks.
QString certificateFingerprint(const QString& pemOrBody) {
    const QByteArray der = QByteArray::fromBase64(pemBody(pemOrBody).toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex());
}

QString certificatePem(const QString& body) {
    return wrapPem(body, QStringLiteral("CERTIFICATE"), QStringLiteral("\r\n"));
}

// The label names the PKCS#1 form that createSecurityIdentity stores; a PKCS#8 key would need
// another one.
QString rsaPrivateKeyPem(const QString& body) {
    return wrapPem(body, QStringLiteral("RSA PRIVATE KEY"), QStringLiteral("\n"));
}

}  // namespace vf
