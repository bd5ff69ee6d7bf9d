#include "app/session/session_ids.h"

#include <QUuid>

namespace vf {

QString newSessionId() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString newOpaqueItemId() {
    return newSessionId();
}

QString newLocalShowId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString newSessionTokenText(SecureRandom& random) {
    return QString::fromLatin1(
        random.bytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isBase64UrlChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

template <class Pred>
bool allOf(const QString& text, Pred pred) {
    for (const QChar c : text) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Checked by hand rather than by a pattern: a pattern's "$" would also
// accept a trailing line feed.
bool isSessionIdText(const QString& text) {
    return text.size() == 32 && allOf(text, isHexDigit);
}

bool isSessionTokenText(const QString& text) {
    return text.size() >= 40 && text.size() <= 64 && allOf(text, isBase64UrlChar);
}

}  // namespace vf
