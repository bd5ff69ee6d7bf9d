/*
 * Takes the bearer token out of a request and compares it, together with a session id, to the
 * outgoing or incoming record in the session state.
 */
#include "app/session/session_token_check.h"

namespace vf {

std::optional<QString> bearerToken(const HttpRequest& request) {
    static const QByteArray kScheme = QByteArrayLiteral("Bearer ");
    const std::optional<QByteArray> value = request.headers.value("authorization");
    if (!value || !value->startsWith(kScheme)) {
        return std::nullopt;
    }
    // Nothing is trimmed, and a bare "Bearer " gives an empty text rather than none.
    return QString::fromUtf8(value->mid(kScheme.size()));
}

bool isOutgoingSessionAuthorized(const GallerySessionState& state, const QString& sessionId,
                                 const std::optional<QString>& token) {
    // A stored token that is empty is refused before the comparison, so a record without one never
    // authorizes an empty bearer text.
    return state.outgoing && token && !state.outgoing->token.isEmpty() &&
           state.outgoing->sessionId == sessionId && state.outgoing->token.matches(*token);
}

bool isIncomingSessionAuthorized(const GallerySessionState& state, const QString& sessionId,
                                 const std::optional<QString>& token) {
    return state.incoming && token && !state.incoming->token.isEmpty() &&
           state.incoming->sessionId == sessionId && state.incoming->token.matches(*token);
}

}  // namespace vf
