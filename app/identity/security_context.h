#pragma once

#include <QString>

namespace vf {

// This device's TLS identity: the private key and the certificate as PEM
// bodies (base64 without the armour lines) and the certificate's
// fingerprint, the lower-case hex SHA-1 of its DER form (40 characters).
// The key is a secret: no text form of this record shows it.
struct StoredSecurityContext {
    QString privateKey;
    QString certificate;
    QString certificateHash;

    friend bool operator==(const StoredSecurityContext&, const StoredSecurityContext&) = default;
};

}  // namespace vf
