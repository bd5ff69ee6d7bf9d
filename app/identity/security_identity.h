#pragma once

#include <QString>

#include "app/identity/security_context.h"

namespace vf {

inline constexpr int kIdentityKeyBits = 2048;
inline constexpr int kIdentityValidityDays = 15330;

// A new RSA key pair and self-signed certificate (CN = the product name,
// five empty attributes, serial 1, no extensions). Blocks while the key is
// generated. Throws std::runtime_error when the crypto library fails.
StoredSecurityContext createSecurityIdentity();

// The base64 body of a PEM text: marker lines and line breaks removed. A
// body comes out unchanged.
QString pemBody(const QString& pem);

// Lower-case hex SHA-1 of the DER of a certificate given as PEM or body.
QString certificateFingerprint(const QString& pemOrBody);

// The PEM forms handed to TLS: the certificate's body lines joined with
// CR LF, the key's with LF; no final line break.
QString certificatePem(const QString& body);
QString rsaPrivateKeyPem(const QString& body);

}  // namespace vf
