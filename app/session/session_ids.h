#pragma once

#include <QString>

#include "app/session/secure_random.h"

namespace vf {

// A random (version 4) UUID as 32 lower-case hex digits: the id of a show
// on another device, and the opaque id of each of its photos.
QString newSessionId();
QString newOpaqueItemId();

// A random (version 4) UUID in its hyphenated lower-case form: the id of a
// show on this device's own screen.
QString newLocalShowId();

// 32 bytes of the source in URL-safe Base64 without "=" padding: 43
// characters of A-Z, a-z, 0-9, "-" and "_".
QString newSessionTokenText(SecureRandom& random);

// Exactly 32 hex digits in either letter case: what a display accepts as a
// session id or an item id.
bool isSessionIdText(const QString& text);

// 40 to 64 characters of the URL-safe Base64 alphabet: what a display
// accepts as a session token.
bool isSessionTokenText(const QString& text);

}  // namespace vf
