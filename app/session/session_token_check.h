#pragma once

#include <QString>
#include <optional>

#include "app/net/http/http_types.h"
#include "app/session/session_records.h"

namespace vf {

// The token of an "authorization" header that starts with exactly "Bearer "
// (this letter case, one blank): the rest of the value; none otherwise.
std::optional<QString> bearerToken(const HttpRequest& request);

// The path's session id and the bearer token are those of the outgoing show.
bool isOutgoingSessionAuthorized(const GallerySessionState& state, const QString& sessionId,
                                 const std::optional<QString>& token);
// The same for the incoming show.
bool isIncomingSessionAuthorized(const GallerySessionState& state, const QString& sessionId,
                                 const std::optional<QString>& token);

}  // namespace vf
